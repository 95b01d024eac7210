#pragma once
// The investigation window's table: a model over a TRecordStore, one row a record, that
// reads only the rows in sight. A filter keeps the numbers of the matching records (four
// bytes each); one on text reads the spool, each record printed as TSV, on a thread of its
// own, so that the window goes on while it runs, and records that come in meanwhile are
// filtered as they arrive.
#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>

class QTableView;

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "RecordFilter.h"
#include "RecordStore.h"

namespace varn {

class TRecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns, left to right, with the record field each shows.
    static constexpr int kColumnFields[] = {field::Date,   field::Time,     field::Char,  field::CharInfo,
                                           field::ActionText, field::ItemType, field::Amount, field::ItemId,
                                           field::Peer,   field::PeerInfo, field::File,  field::Line,
                                           field::Warning};
    static constexpr int kColumns = static_cast<int>(std::size(kColumnFields));

    explicit TRecordTableModel(QObject* parent = nullptr);

    // Shows the model in view as the window does: whole rows selected, rows of one height
    // and no row header, so that millions of rows cost the view nothing per row.
    void ShowIn(QTableView& view);
    // One line a row, at the height of a line of the view's font (the partners table too).
    static void UseOneLineRows(QTableView& view);
    ~TRecordTableModel() override;

    // A new search's records: the table empties and follows this store (kept by the caller).
    void SetStore(const TRecordStore* store);
    // After the store took a batch of records (packed, with their lengths): firstRow is the
    // first new record's number. They become rows at the next ShowNewRows, so that a
    // search's many batches cost the view a few inserts and repaints.
    void RecordsAppended(qint64 firstRow, const TLineBatch& records);
    void ShowNewRows();

    void SetFilter(const TRecordFilter& filter);
    const TRecordFilter& Filter() const { return FFilter; }
    bool Filtering() const { return FFilterThread.joinable() && FPending; }  // a text filter is being worked out

    qint64 RecordOfRow(int row) const;  // the store's record number of a table row
    int RowOfRecord(qint64 record) const;  // -1 when the filter hides it
    // The TSV records of the rows, in table order, each with its "\n".
    QByteArray RowsAsTsv(QList<int> rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void FilterApplied();  // the rows of the filter are all in the table

private:
    const QStringList& Fields(qint64 record) const;
    void FilterDone(unsigned generation, std::vector<std::uint32_t> rows);
    void StopFilterThread();

    const TRecordStore* FStore = nullptr;
    TRecordFilter FFilter;
    TTextMatcher FMatcher;  // the filter's text
    bool FFiltered = false;            // FRows holds the table rows
    bool FPending = false;             // the thread is working out FRows
    std::vector<std::uint32_t> FRows;  // the record numbers of the rows, while filtered
    std::vector<std::uint32_t> FNew;   // of matching records not yet shown, while filtered
    qint64 FShown = 0;                 // the records shown, while not filtered
    std::vector<std::uint32_t> FTail;  // of records that came in while the thread ran
    unsigned FGeneration = 0;
    std::jthread FFilterThread;
    mutable QCache<qint64, QStringList> FCache{2048};
};

}  // namespace varn
