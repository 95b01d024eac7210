/*
 * A Qt table model over a TRecordStore. Unfiltered, table row n is record n and FShown limits the
 * rows. Filtered, FRows lists the matching record numbers in ascending order. A text filter runs
 * on a jthread over copies of the flags, the context and the spool's byte size. Its result comes
 * back through a queued call to FilterDone, which checks the generation. Records that match while
 * it runs wait in FTail and are appended after its rows. Cell text comes from a cache of 2048
 * records' fields.
 */
#include "RecordTableModel.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableView>

#include "RecordPrinters.h"

namespace varn {

namespace {

constexpr std::size_t kMatchSlice = 1 << 20;  // the TSV a text filter prints before it looks in it

// field::Action and field::Count get an empty title. Action is not among kColumnFields.
QString ColumnTitle(int field) {
    switch (field) {
        case field::Date: return QStringLiteral("Date");
        case field::Time: return QStringLiteral("Time");
        case field::Char: return QStringLiteral("Character");
        case field::CharInfo: return QStringLiteral("Its info");
        case field::ActionText: return QStringLiteral("Action");
        case field::ItemType: return QStringLiteral("Item type");
        case field::Amount: return QStringLiteral("Amount");
        case field::ItemId: return QStringLiteral("Item id");
        case field::Peer: return QStringLiteral("Partner");
        case field::PeerInfo: return QStringLiteral("Partner's info");
        case field::File: return QStringLiteral("File");
        case field::Line: return QStringLiteral("Line");
        case field::Warning: return QStringLiteral("Warning");
    }
    return {};
}

// These fields are right-aligned by data().
bool Numeric(int field) {
    return field == field::ItemType || field == field::Amount || field == field::ItemId || field == field::Line;
}

// The records among lines (TSV records, each ended by "\n"; the first is record first) that
// pass the filter, appended to rows; the lines are folded at once for the text.
void MatchLines(const TRecordFilter& filter, const TTextMatcher& matcher, QByteArrayView lines, std::size_t first,
                const std::vector<std::uint8_t>& flags, std::string& folded, std::vector<std::uint32_t>& rows) {
    // Each line's byte offsets in lines are used as they stand in text, so Prepare's folded text
    // must keep the same offsets.
    const std::string_view text =
        matcher.IsEmpty() ? std::string_view() : matcher.Prepare({lines.data(), static_cast<std::size_t>(lines.size())}, folded);
    std::size_t record = first;
    // Stops at the last "\n" or at the end of flags. With first = 10 and three lines, the records
    // are 10, 11 and 12.
    for (qsizetype start = 0, end; record < flags.size() && (end = lines.indexOf('\n', start)) >= 0; start = end + 1, ++record)
        if (filter.MatchesFlags(flags[record]) &&
            (matcher.IsEmpty() || matcher.FindIn(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), 0) >= 0))
            rows.push_back(static_cast<std::uint32_t>(record));
}

// The records [first, first + count) that pass the filter on their flags alone.
void MatchFlags(const TRecordFilter& filter, std::size_t first, std::size_t count, const std::vector<std::uint8_t>& flags,
                std::vector<std::uint32_t>& rows) {
    // Records beyond flags are skipped.
    for (std::size_t i = first; i < first + count && i < flags.size(); ++i)
        if (filter.MatchesFlags(flags[i])) rows.push_back(static_cast<std::uint32_t>(i));
}

// The records of [0, flags.size()) in the spool that pass the filter: the text is looked for
// in their TSV, printed a slice at a time; stops early (with what it has) when asked.
std::vector<std::uint32_t> MatchingRecords(const TRecordFilter& filter, const std::vector<std::uint8_t>& flags,
                                           const TRecordContext& context, const TSpoolFile& spool, qint64 bytes,
                                           std::stop_token stop) {
    std::vector<std::uint32_t> rows;
    // With no text, only the flags are checked and the spool is not read.
    if (filter.Text.isEmpty()) {
        MatchFlags(filter, 0, flags.size(), flags, rows);
        return rows;
    }
    const TTextMatcher matcher = filter.Matcher();
    std::string tsv, folded;
    std::size_t record = 0, first = 0;  // the records printed, the first of tsv
    // Matches the TSV gathered so far and starts a new slice at the next record, which keeps the
    // buffered text near kMatchSlice.
    const auto match = [&] {
        MatchLines(filter, matcher, QByteArrayView(tsv.data(), static_cast<qsizetype>(tsv.size())), first, flags, folded, rows);
        tsv.clear();
        first = record;
    };
    QString error;
    ForEachPackedRecord(spool, bytes, [&](std::string_view packed) {
        // Records beyond the copied flags are not matched. Returning false ends the pass.
        if (record >= flags.size()) return false;
        context.AppendTsv(tsv, packed);
        ++record;
        if (tsv.size() >= kMatchSlice) match();
        return true;
    }, error, stop);
    // Matches the rest, also after a stop or a read error, whose message is dropped.
    match();
    return rows;
}
}  // namespace

TRecordTableModel::TRecordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The thread uses this model, so it is stopped before the members go.
TRecordTableModel::~TRecordTableModel() { StopFilterThread(); }

void TRecordTableModel::ShowIn(QTableView& view) {
    view.setModel(this);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    UseOneLineRows(view);
}

void TRecordTableModel::UseOneLineRows(QTableView& view) {
    view.setWordWrap(false);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.verticalHeader()->hide();
}

void TRecordTableModel::StopFilterThread() {
    // Raising the generation first makes any FilterDone already queued ignore its rows.
    ++FGeneration;
    if (FFilterThread.joinable()) {
        // join waits until the pass sees the stop, which it checks once per read slice.
        FFilterThread.request_stop();
        FFilterThread.join();
    }
    FPending = false;
}

void TRecordTableModel::SetStore(const TRecordStore* store) {
    beginResetModel();
    StopFilterThread();
    FStore = store;
    FRows.clear();
    FNew.clear();
    FTail.clear();
    // Records already in the store show at once. With a filter active, FRows starts empty and rows
    // come only from RecordsAppended.
    FShown = store ? store->Count() : 0;
    FCache.clear();
    FFiltered = FFilter.Active();
    endResetModel();
}

void TRecordTableModel::RecordsAppended(qint64 firstRow, const TLineBatch& records) {
    if (!FStore || !FFiltered) return;  // unfiltered, the store's count tells the new rows
    // While the thread runs, matches go to FTail, which FilterDone puts after the thread's rows.
    // Those rows cover only the records before these, so the order stays ascending.
    std::vector<std::uint32_t>& rows = FPending ? FTail : FNew;
    const auto first = static_cast<std::size_t>(firstRow);
    // The store's flags must already include this batch.
    if (FMatcher.IsEmpty()) return MatchFlags(FFilter, first, records.Lengths.size(), FStore->AllFlags(), rows);
    std::string tsv, folded;
    // The packed lines are one byte apart: lengths {4, 6} put the records at 0 and 5.
    for (qsizetype at = 0; const std::uint32_t length : records.Lengths) {
        FStore->Context().AppendTsv(tsv, {records.Lines.data() + at, length});
        at += length + 1;
    }
    MatchLines(FFilter, FMatcher, QByteArrayView(tsv.data(), static_cast<qsizetype>(tsv.size())), first, FStore->AllFlags(),
               folded, rows);
}

void TRecordTableModel::ShowNewRows() {
    if (!FStore) return;
    if (!FFiltered) {
        const qint64 count = FStore->Count();
        if (count <= FShown) return;
        // With 100 rows shown and 150 records, rows 100 to 149 are inserted.
        beginInsertRows({}, static_cast<int>(FShown), static_cast<int>(count - 1));
        FShown = count;
        endInsertRows();
        return;
    }
    // While a text filter runs, FNew stays empty, because RecordsAppended sends its matches to
    // FTail.
    if (FNew.empty()) return;
    const int first = static_cast<int>(FRows.size());
    beginInsertRows({}, first, first + static_cast<int>(FNew.size()) - 1);
    FRows.insert(FRows.end(), FNew.begin(), FNew.end());
    FNew.clear();
    endInsertRows();
}

void TRecordTableModel::SetFilter(const TRecordFilter& filter) {
    beginResetModel();
    StopFilterThread();
    FFilter = filter;
    FMatcher = filter.Matcher();
    FRows.clear();
    FNew.clear();
    FTail.clear();
    FShown = FStore ? FStore->Count() : 0;
    FFiltered = filter.Active();
    const auto spool = FStore ? FStore->Records().Spool() : nullptr;
    // Without records or a spool, the filter ends at once with no rows and FilterApplied is
    // emitted.
    if (FFiltered && FStore && FStore->Count() > 0 && spool) {
        FPending = true;
        const unsigned generation = FGeneration;
        // The thread reads its own copies: the store goes on growing meanwhile.
        FFilterThread = std::jthread([this, generation, filter, flags = FStore->AllFlags(), context = FStore->Context(), spool,
                                      bytes = FStore->Records().ByteSize()](std::stop_token stop) {
            std::vector<std::uint32_t> rows = MatchingRecords(filter, flags, context, *spool, bytes, stop);
            // A stopped pass drops its partial rows.
            if (stop.stop_requested()) return;
            // The queued call runs FilterDone on the model's own thread.
            QMetaObject::invokeMethod(this, [this, generation, rows = std::move(rows)]() mutable {
                FilterDone(generation, std::move(rows));
            }, Qt::QueuedConnection);
        });
    }
    endResetModel();
    if (!FPending) emit FilterApplied();
}

void TRecordTableModel::FilterDone(unsigned generation, std::vector<std::uint32_t> rows) {
    if (generation != FGeneration) return;  // a later filter or search took its place
    // Makes the thread unjoinable, so Filtering() turns false.
    FFilterThread.join();
    beginResetModel();
    FPending = false;
    FRows = std::move(rows);
    FRows.insert(FRows.end(), FTail.begin(), FTail.end());
    FTail.clear();
    endResetModel();
    emit FilterApplied();
}

// Precondition: row is within rowCount(). FRows is not checked.
qint64 TRecordTableModel::RecordOfRow(int row) const { return FFiltered ? FRows[static_cast<std::size_t>(row)] : row; }

int TRecordTableModel::RowOfRecord(qint64 record) const {
    if (!FFiltered) return record < FShown ? static_cast<int>(record) : -1;
    // Relies on FRows being ascending. With FRows {2, 7, 9}, record 7 gives row 1 and record 8
    // gives -1.
    const auto it = std::lower_bound(FRows.begin(), FRows.end(), static_cast<std::uint32_t>(record));
    return it != FRows.end() && *it == record ? static_cast<int>(it - FRows.begin()) : -1;
}

QByteArray TRecordTableModel::RowsAsTsv(QList<int> rows) const {
    // Sorting gives table order, whatever order the rows were selected in.
    std::sort(rows.begin(), rows.end());
    QByteArray tsv;
    for (const int row : rows) tsv.append(FStore->Record(RecordOfRow(row))).append('\n');
    return tsv;
}

int TRecordTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !FStore) return 0;
    return FFiltered ? static_cast<int>(FRows.size()) : static_cast<int>(FShown);
}

int TRecordTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

const QStringList& TRecordTableModel::Fields(qint64 record) const {
    // QCache owns each list and may delete it on a later insert, so the reference is used at once.
    if (QStringList* cached = FCache.object(record)) return *cached;
    auto* fields = new QStringList;
    for (const std::string& field : FStore->Fields(record)) fields->append(QString::fromStdString(field));
    FCache.insert(record, fields);
    return *fields;
}

QVariant TRecordTableModel::data(const QModelIndex& index, int role) const {
    if (!FStore || !index.isValid()) return {};
    const qint64 record = RecordOfRow(index.row());
    const int field = kColumnFields[index.column()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const QStringList& fields = Fields(record);
            // A record with fewer fields than the column needs shows an empty cell.
            return field < fields.size() ? fields[field] : QString();
        }
        case Qt::TextAlignmentRole:
            return Numeric(field) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::BackgroundRole:
            // Warning rows get a pale red background, and their Warning cell gets dark red text
            // below.
            return TRecordFlags::Warning(FStore->Flags(record)) ? QBrush(QColor(255, 224, 224)) : QVariant();
        case Qt::ForegroundRole:
            return TRecordFlags::Warning(FStore->Flags(record)) && field == field::Warning ? QBrush(QColor(160, 0, 0))
                                                                                           : QVariant();
    }
    return {};
}

QVariant TRecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The table shows no vertical header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
    return ColumnTitle(kColumnFields[section]);
}

}  // namespace varn
