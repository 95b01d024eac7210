#pragma once
// The records of one search in the investigation window: on disk, packed as the search
// hands them out (PackedRecord.h), as the result box keeps its lines, with the search's
// parameters and file listing; in memory only a byte a record (its warning and kind of
// action), so millions of records cost a few MiB. Their text (TSV, the report, JSON Lines)
// is printed when a view or an export asks for it.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "SearchResult.h"

namespace varn {

QString ActionKindName(TActionKind kind);

// The fields of a record by name (RecordPrinters.h kRecordFields order).
namespace field {
enum : int { Date, Time, Char, CharInfo, Peer, PeerInfo, Action, ActionText, ItemType, Amount, ItemId,
             File, Line, Warning, Count };
}

// A file of a search's listing: its name as listed (file-system text), and how many records
// came before it (where the text report lists it).
struct TListedFile {
    qint64 RecordsBefore = 0;
    std::string Name;
};

// What the store's records are printed with: the search's code page and file listing (a
// record's file name). A copy of it can go to another thread.
struct TRecordContext {
    TCodePage CodePage = TCodePage::Default();
    std::vector<TListedFile> Listing;
    // A packed record as a TSV line (RecordPrinters.h), its "\n" included.
    void AppendTsv(std::string& out, std::string_view packed) const;
    std::string_view FileName(std::uint32_t file) const {
        return file < Listing.size() ? std::string_view(Listing[file].Name) : std::string_view();
    }
};

class TRecordStore final : public IRecordSource {
public:
    // The search that fills the store starts (its parameters, for the records' views).
    void BeginSearch(TSearchRequest parameters);

    // A batch of records (SearchWorker's RecordsReady). False on a write failure, with Failure.
    bool Append(const TRecordBatch& batch);

    // The records, as the table reads them.
    qint64 Count() const override { return static_cast<qint64>(FFlags.size()); }
    qint64 Warnings() const { return FWarnings; }
    std::uint8_t Flags(qint64 row) const { return FFlags[static_cast<std::size_t>(row)]; }
    const std::vector<std::uint8_t>& AllFlags() const { return FFlags; }
    QByteArray Record(qint64 row) const override;  // TSV, UTF-8
    QByteArray Packed(qint64 row) const { return Records().Line(row); }
    std::vector<std::string> Fields(qint64 row) const;
    std::optional<TStoredOrigin> Origin(qint64 row) const override;
    // The drop line a warning refers to, as the search found it; nullopt when it gave none.
    std::optional<TStoredOrigin> DropOrigin(qint64 row) const;
    const TSearchRequest* Parameters(qint64 row) const override { return FResult.ParametersOf(Origin(row)); }
    const TSearchResult& Result() const { return FResult; }
    const TLineStore& Records() const { return FResult.Records(); }
    // The search's file listing and code page.
    const TRecordContext& Context() const { return FContext; }
    const std::vector<TListedFile>& Listing() const { return FContext.Listing; }
    // Why the store took no more records (a full disk), or null.
    const ELogError* Failure() const { return FResult.Failure(); }

private:
    TSearchResult FResult;
    TRecordContext FContext;
    std::vector<std::uint8_t> FFlags;
    // The warnings' drop lines, by record number in order; counted in the listing of the
    // store's one search.
    std::vector<std::pair<qint64, TLineOrigin>> FDrops;
    qint64 FWarnings = 0;
};

// Hands each packed record of the first `bytes` bytes of a store's spool to take, in order,
// read in slices; false (with the reason) when reading fails or stop is asked, or when take
// returns false (the reason is take's to give).
bool ForEachPackedRecord(const TSpoolFile& spool, qint64 bytes, const std::function<bool(std::string_view)>& take,
                         QString& error, std::stop_token stop = {});

}  // namespace varn
