#pragma once
// The records of one search in the investigation window. The records (TSV, as
// RecordPrinters.h writes them) and the text report sit in spool files on disk as the result
// box keeps its lines; in memory only a byte a record (its warning and kind of action), so
// millions of records cost a few MiB.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LineStore.h"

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

class TRecordStore {
public:
    // A batch of TSV records (SearchWorker's RecordsReady) and of report text lines
    // (LinesReady). False on a write failure, with ErrorString.
    bool AppendRecords(const TLineBatch& batch);
    bool AppendReport(const TLineBatch& batch);

    qint64 Count() const { return static_cast<qint64>(FFlags.size()); }
    qint64 Warnings() const { return FWarnings; }
    std::uint8_t Flags(qint64 row) const { return FFlags[static_cast<std::size_t>(row)]; }
    const std::vector<std::uint8_t>& AllFlags() const { return FFlags; }
    QByteArray RecordLine(qint64 row) const { return FRecords.Line(row); }  // TSV, UTF-8
    std::vector<std::string> Fields(qint64 row) const;
    std::optional<TStoredOrigin> Origin(qint64 row) const { return FRecords.Origin(row); }
    const TLineStore& Records() const { return FRecords; }
    const TLineStore& Report() const { return FReport; }
    QString ErrorString() const { return FRecords.Failed() ? FRecords.ErrorString() : FReport.ErrorString(); }

    // The flags a record's fields give it (for tests and the filter of new records).
    static std::uint8_t FlagsOf(const std::vector<std::string>& fields);

private:
    TLineStore FRecords, FReport;
    std::vector<std::uint8_t> FFlags;
    qint64 FWarnings = 0;
};

}  // namespace varn
