/*
 * Keeps the records of one search: their packed lines go to the search result's line store, while
 * this store keeps one flag byte per record, the warning count, the file listing with its code
 * page, and the drop lines of warnings. BeginSearch comes before any Append. Count is the size of
 * the flag vector, which Append fills last. Text is printed only when asked, by unpacking a record
 * and formatting it through TRecordContext. ForEachPackedRecord streams a spool's records back in
 * order.
 */
#include "RecordStore.h"

#include <QFile>

#include <algorithm>

#include "PackedRecord.h"
#include "RecordPrinters.h"

namespace varn {

namespace {

constexpr qint64 kReadSlice = 1 << 20;  // what a pass over the records reads at a time

}  // namespace

// Any kind the switch does not list also falls through to "other".
QString ActionKindName(TActionKind kind) {
    switch (kind) {
        case TActionKind::DropGet: return QStringLiteral("drop/get");
        case TActionKind::DeletedDeposit: return QStringLiteral("deleted/deposit");
        case TActionKind::BuySell: return QStringLiteral("buy/sell");
        case TActionKind::TradeStore: return QStringLiteral("trade/prv.store");
        case TActionKind::Related: return QStringLiteral("related");
        case TActionKind::GetAdena: return QStringLiteral("get adena");
        case TActionKind::Other: break;
    }
    return QStringLiteral("other");
}

// A file index beyond the listing prints an empty file name, through FileName.
void TRecordContext::AppendTsv(std::string& out, std::string_view packed) const {
    const TReportRecord record = UnpackRecord(packed);
    AppendRecord(out, TRecordFormat::Tsv, record, FileName(record.Origin.FileIndex), CodePage);
}

void TRecordStore::BeginSearch(TSearchRequest parameters) {
    FContext.CodePage = parameters.Options.CodePage;
    FResult.BeginSearch(std::move(parameters));
}

// Count() is still the number of records before this batch until the flags are inserted, so
// batch-relative positions become store record numbers: with 100 records stored, NamesAt[0] = 3
// gives RecordsBefore 103.
bool TRecordStore::Append(const TRecordBatch& batch) {
    // The names first: a record's file is listed before it.
    for (std::size_t i = 0; i < batch.Names.size(); ++i)
        FContext.Listing.push_back({Count() + batch.NamesAt[i], batch.Names[i]});
    if (!FResult.AppendRecords(batch.Records)) return false;
    // DropOrigin searches FDrops by binary search, so the entries must stay in ascending record
    // order.
    for (const TPackedDrop& drop : batch.Drops) FDrops.emplace_back(Count() + drop.Record, drop.Origin);
    FFlags.insert(FFlags.end(), batch.Flags.begin(), batch.Flags.end());
    FWarnings += std::count_if(batch.Flags.begin(), batch.Flags.end(), TRecordFlags::Warning);
    return true;
}

std::optional<TStoredOrigin> TRecordStore::Origin(qint64 row) const {
    const QByteArray packed = Packed(row);
    if (packed.isEmpty()) return std::nullopt;
    return Records().Resolve(UnpackRecord({packed.constData(), static_cast<std::size_t>(packed.size())}).Origin);
}

// Only an exact match counts. With drops at records 5 and 9, row 7 finds 9 and gets nullopt.
std::optional<TStoredOrigin> TRecordStore::DropOrigin(qint64 row) const {
    const auto drop = std::lower_bound(FDrops.begin(), FDrops.end(), row,
                                       [](const auto& entry, qint64 record) { return entry.first < record; });
    if (drop == FDrops.end() || drop->first != row) return std::nullopt;
    return Records().Resolve(drop->second);
}

QByteArray TRecordStore::Record(qint64 row) const {
    const QByteArray packed = Packed(row);
    if (packed.isEmpty()) return {};
    std::string tsv;
    FContext.AppendTsv(tsv, {packed.constData(), static_cast<std::size_t>(packed.size())});
    tsv.pop_back();  // its "\n"
    return QByteArray::fromStdString(tsv);
}

std::vector<std::string> TRecordStore::Fields(qint64 row) const {
    const QByteArray line = Record(row);
    std::vector<std::string> fields = SplitTsvRecord({line.constData(), static_cast<std::size_t>(line.size())});
    // Pads with empty strings or cuts extra fields, so callers can index by the field enum.
    fields.resize(field::Count);
    return fields;
}

bool ForEachPackedRecord(const TSpoolFile& spool, qint64 bytes, const std::function<bool(std::string_view)>& take,
                         QString& error, std::stop_token stop) {
    QFile in(spool.Path());
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    std::string slice;
    std::size_t at = 0;  // the first record of slice not taken
    for (qint64 done = 0; done < bytes;) {
        if (stop.stop_requested()) {
            error = QStringLiteral("Stopped.");
            return false;
        }
        // Moves the untaken tail, a record cut off at the slice's end, to the front before the
        // next read is added after it.
        slice.erase(0, at);
        at = 0;
        const std::size_t kept = slice.size();
        const qint64 size = std::min(kReadSlice, bytes - done);
        slice.resize(kept + static_cast<std::size_t>(size));
        if (in.read(slice.data() + kept, size) != size) {
            error = in.errorString();
            return false;
        }
        done += size;
        // Each record is followed by its "\n".
        for (std::size_t record; (record = PackedRecordSize(std::string_view(slice).substr(at))) != 0 &&
                                 at + record < slice.size();
             at += record + 1)
            if (!take(std::string_view(slice).substr(at, record))) return false;
    }
    return true;
}

}  // namespace varn
