#pragma once
// The records' table. While a search runs, its rows grow at the end four times a second,
// and Qt then lays the view out again and draws every row in sight anew (thirteen columns of
// text laid out a row), though none of them changed: work the window's thread takes from the
// search on a busy machine. When the rows added all lie below the last row in sight, this
// view only brings its scroll bar up to date.
#include <QList>
#include <QTableView>

namespace varn {

class TRecordTableView : public QTableView {
public:
    using QTableView::QTableView;
    void setModel(QAbstractItemModel* model) override;

protected:
    void doItemsLayout() override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What changed since the view was last laid out.
    enum class TChange { None, RowsOutOfSight, Other };
    void RowsInserted(int first);
    TChange FChange = TChange::Other;
    QList<QMetaObject::Connection> FConnections;  // to the model
};

}  // namespace varn
