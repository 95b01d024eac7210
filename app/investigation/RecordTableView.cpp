#include "RecordTableView.h"

#include <QHeaderView>
#include <QScrollBar>

#include <utility>

namespace varn {

void TRecordTableView::setModel(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& connection : FConnections) disconnect(connection);
    FConnections.clear();
    FChange = TChange::Other;
    QTableView::setModel(model);
    if (!model) return;
    FConnections.append(connect(model, &QAbstractItemModel::rowsInserted, this,
                                [this](const QModelIndex&, int first) { RowsInserted(first); }));
    // Any other change is drawn as Qt draws it.
    const auto changed = [this] { FChange = TChange::Other; };
    FConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, changed)
                 << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, changed)
                 << connect(model, &QAbstractItemModel::dataChanged, this, changed)
                 << connect(model, &QAbstractItemModel::headerDataChanged, this, changed)
                 << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, changed)
                 << connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, changed)
                 << connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, changed)
                 << connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, changed)
                 << connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, changed);
}

void TRecordTableView::RowsInserted(int first) {
    // The row at the viewport's last pixel; -1 when the rows end above it (the new rows may
    // then come into sight). A view scrolled to its end shows its last row at the bottom:
    // once rows follow it, the rows shift to the top row's edge, so it is drawn again.
    const int lastInSight = rowAt(viewport()->height() - 1);
    const QScrollBar* bar = verticalScrollBar();
    const bool outOfSight = lastInSight >= 0 && first > lastInSight && bar->value() < bar->maximum();
    FChange = outOfSight && FChange != TChange::Other ? TChange::RowsOutOfSight : TChange::Other;
}

void TRecordTableView::doItemsLayout() {
    if (std::exchange(FChange, TChange::None) == TChange::RowsOutOfSight) {
        const int offset = verticalHeader()->offset();
        updateGeometries();  // the scroll bar's range; the rows in sight stay as drawn
        if (verticalHeader()->offset() == offset) return;
    }
    QTableView::doItemsLayout();
}

void TRecordTableView::changeEvent(QEvent* event) {
    FChange = TChange::Other;
    QTableView::changeEvent(event);
}

void TRecordTableView::hideEvent(QHideEvent* event) {
    FChange = TChange::Other;
    QTableView::hideEvent(event);
}

}  // namespace varn
