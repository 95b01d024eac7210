#pragma once
// The records of one search in the investigation window: its search result (the records as
// TSV, as RecordPrinters.h writes them, and the text report, on disk as the result box keeps
// its lines, with the search's parameters), and in memory only a byte a record (its warning
// and kind of action), so millions of records cost a few MiB.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "SearchResult.h"

namespace varn {

// The kinds of action the filter offers: the six report options, and "other" for a
// history's lines whose code has no report case.
enum class TActionKind : std::uint8_t { DropGet, DeletedDeposit, BuySell, TradeStore, Related, GetAdena, Other };
inline constexpr int kActionKinds = 7;
QString ActionKindName(TActionKind kind);

// A record's byte in memory.
struct TRecordFlags {
    static constexpr std::uint8_t kWarning = 0x80;
    static constexpr std::uint8_t kKindMask = 0x0f;
    static bool Warning(std::uint8_t flags) { return flags & kWarning; }
    static TActionKind Kind(std::uint8_t flags) { return static_cast<TActionKind>(flags & kKindMask); }
};

// The fields of a record by name (RecordPrinters.h kRecordFields order).
namespace field {
enum : int { Date, Time, Char, CharInfo, Peer, PeerInfo, Action, ActionText, ItemType, Amount, ItemId,
             File, Line, Warning, Count };
}

class TRecordStore final : public IRecordSource {
public:
    // The search that fills the store starts (its parameters, for the records' views).
    void BeginSearch(TSearchRequest parameters) { FResult.BeginSearch(std::move(parameters)); }

    // A batch of TSV records with a mark each (SearchWorker's RecordsReady) and of report
    // text lines (LinesReady). False on a write failure, with ErrorString.
    bool AppendRecords(const TLineBatch& batch, std::span<const TRecordMark> marks);
    bool AppendReport(const TLineBatch& batch);

    // The records, as the table reads them.
    qint64 Count() const override { return static_cast<qint64>(FFlags.size()); }
    qint64 Warnings() const { return FWarnings; }
    std::uint8_t Flags(qint64 row) const { return FFlags[static_cast<std::size_t>(row)]; }
    const std::vector<std::uint8_t>& AllFlags() const { return FFlags; }
    QByteArray Record(qint64 row) const override { return Records().Line(row); }  // TSV, UTF-8
    std::vector<std::string> Fields(qint64 row) const;
    std::optional<TStoredOrigin> Origin(qint64 row) const override { return Records().Origin(row); }
    // The drop line a warning refers to, as the search found it; nullopt when it gave none.
    std::optional<TStoredOrigin> DropOrigin(qint64 row) const;
    const TSearchRequest* Parameters(qint64 row) const override { return FResult.ParametersOf(Origin(row)); }
    const TSearchResult& Result() const { return FResult; }
    const TLineStore& Records() const { return FResult.Records(); }
    const TLineStore& Report() const { return FResult.Lines(); }
    QString ErrorString() const { return FResult.ErrorString(); }

    // The flags of a record of this mark.
    static std::uint8_t FlagsOf(const TRecordMark& mark);

private:
    TSearchResult FResult;
    std::vector<std::uint8_t> FFlags;
    // The warnings' drop lines, by record number in order; counted in the listing of the
    // store's one search.
    std::vector<std::pair<qint64, TLineOrigin>> FDrops;
    qint64 FWarnings = 0;
};

}  // namespace varn
