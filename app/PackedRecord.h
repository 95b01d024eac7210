#pragma once
// A report record as the investigation window keeps it on disk: a fixed header (its numbers,
// its file, line and offset, and the lengths of its texts), then its texts in the log's code
// page as the search found them. The search only copies a record into this form; the table,
// the filter and the exports print it (RecordPrinters.h) when they need it, from the record
// the search handed out, so every format stays what varn-logsearch writes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ReportRecord.h"

namespace varn {

// The kinds of action the investigation window's filter offers: the six report options, and
// "other" for a history's lines whose code has no report case.
enum class TActionKind : std::uint8_t { DropGet, DeletedDeposit, BuySell, TradeStore, Related, GetAdena, Other };
inline constexpr int kActionKinds = 7;

// What the window keeps of a record in memory: a byte of its kind of action and warning.
struct TRecordFlags {
    static constexpr std::uint8_t kWarning = 0x80;
    static constexpr std::uint8_t kKindMask = 0x0f;
    static bool Warning(std::uint8_t flags) { return flags & kWarning; }
    static TActionKind Kind(std::uint8_t flags) { return static_cast<TActionKind>(flags & kKindMask); }
    static std::uint8_t Of(const TReportRecord& record);
};

// Appends the record with its origin (its file's index in the search's listing, its line
// number and offset), not its drop's line.
void AppendPackedRecord(std::string& out, const TReportRecord& record);

// The size of the packed record that bytes start with; 0 when bytes hold less than its header.
std::size_t PackedRecordSize(std::string_view bytes);

// The record again, its texts viewing packed (which must hold it whole); it has no drop line.
TReportRecord UnpackRecord(std::string_view packed);

// A warning's drop line, for the record of that number in its batch.
struct TPackedDrop {
    std::uint32_t Record = 0;
    TLineOrigin Origin;
};

// Records packed one after the other, each followed by "\n" (a byte no one looks for in them:
// the lengths tell where each ends), with each one's flags, and the drop lines of the
// warnings that have one: what the search hands to the window at a time. The flags are made
// here, on the search's thread, where the record is at hand, so that the window's thread
// never reads the records it stores.
class TPackedRecords {
public:
    void Add(const TReportRecord& record);
    // Moves more's records after these; more is left empty (its room kept when it can be).
    void Take(TPackedRecords& more);
    void Clear();  // keeps the room

    std::size_t Count() const { return FLengths.size(); }
    bool Empty() const { return FLengths.empty(); }
    std::string_view Bytes() const { return FBytes; }
    std::span<const std::uint32_t> Lengths() const { return FLengths; }
    std::span<const std::uint8_t> Flags() const { return FFlags; }
    std::span<const TPackedDrop> Drops() const { return FDrops; }

private:
    std::string FBytes;
    std::vector<std::uint32_t> FLengths;
    std::vector<std::uint8_t> FFlags;
    std::vector<TPackedDrop> FDrops;
};

}  // namespace varn
