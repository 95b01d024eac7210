#pragma once
// The items a search follows from line to line: a drop starts the following of its item
// (and of its adena amount), a sale or trade ends it. Changed by every selected line, so it
// belongs to the thread that takes the lines in file and line order; the rules it applies
// are the shared, fixed TSelectionRules.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "CountedSet.h"
#include "LineOrigin.h"
#include "LogRecord.h"
#include "ReportCases.h"
#include "ReportRecord.h"
#include "SelectionRules.h"

namespace varn {

// What a selected line writes: whether it writes a line, its case (none in an item history
// for a code without one), its amount as the line shows it and the warning that follows it.
struct TReportedLine {
    bool Shown = false;
    const TReportCase* Case = nullptr;
    std::int32_t ShownAmount = 0;
    TWarning Warning = TWarning::None;
    std::optional<TLineOrigin> DropOrigin;  // with an item or adena warning: the drop's line
};

// The words of a case's action text: "dropped item" of ") dropped item ".
std::string_view ActionWords(const TReportCase& c);

// The fields of a shown line; they view the record. description: the action's, for a line
// without a case (in an item history).
TReportFields ReportFields(const TLogRecord& rec, const TReportedLine& reported,
                           std::string_view description = {});

// The columns ShownRecord and HistoryLine read: the date and time, the action, the item type,
// the amount, both characters' names and infos, and the item id.
inline constexpr int kShownColumns[] = {0, 1, 19, 20, 22, 23, 24, 25, 26};

// The record of a shown line, with the warning after it.
TReportRecord ShownRecord(const TLogRecord& rec, const TReportedLine& reported, std::string_view description,
                          TWarning warning, const TLineOrigin& origin);

// How a history shows a line: as its case's report line if it has one, the options aside.
TReportedLine HistoryLine(const TLogRecord& rec);

class TFollower {
public:
    // The rules must outlive the follower. dropOrigins: the warnings carry their drops'
    // lines (TSearchOptions::DropOrigins).
    explicit TFollower(const TSelectionRules& rules, bool dropOrigins = false)
        : FRules(&rules), FKeepDropOrigins(dropOrigins) {}
    explicit TFollower(const TSelectionRules&& rules, bool dropOrigins = false) = delete;

    // The item id, or the adena amount, was dropped (an amount maybe too long ago: asked
    // before the line's time is read).
    bool IsFollowed(std::int32_t itemId, bool adenaType, std::int32_t amount) const {
        return FTrackedIds.Contains(itemId) ||
               (FRules->Options().GetAdena && adenaType && FTrackedAdena.Contains(amount));
    }
    // The same, with the time of the line: an adena amount dropped too long before no longer
    // selects it.
    bool IsFollowed(const TLogRecord& rec) const {
        return FTrackedIds.Contains(rec.ItemId) ||
               (FRules->Options().GetAdena && rec.ItemType == kAdenaType && IsAdenaFollowed(rec.Amount, rec));
    }

    // The selection rule: (name and type) or item followed or adena amount followed; in an
    // item history, one of its items. A line outside the date range is never selected.
    bool SelectLine(const TLogRecord& rec) const {
        if (FRules->HasDateRange() && !FRules->InDateRange(rec.DateKey)) return false;
        if (FRules->IsHistory()) return FRules->IsHistoryItem(rec.ItemId);
        return FRules->PassesNameAndType(rec.CharName.View(), rec.PeerName.View(),
                                         [&] { return rec.ItemType; }) ||
               IsFollowed(rec);
    }

    // Takes a selected line (from origin): starts or ends the following of its item as its
    // case says and tells how it is reported. Reads the action, item type, amount, name and
    // item id.
    TReportedLine Follow(const TLogRecord& rec, const TLineOrigin& origin = {});

    const TCountedSet& TrackedIds() const { return FTrackedIds; }
    const TCountedSet& TrackedAdena() const { return FTrackedAdena; }

private:
    // The amount was dropped, and not longer ago than the rules allow at the line's time.
    bool IsAdenaFollowed(std::int32_t amount, const TLogRecord& rec) const;

    const TSelectionRules* FRules;
    bool FKeepDropOrigins;
    TCountedSet FTrackedIds;
    TCountedSet FTrackedAdena;
    // With a time limit: the moment of each amount's latest drop (LineSeconds).
    std::unordered_map<std::int32_t, std::int64_t> FAdenaDropTimes;
    // The line of each followed item's, and adena amount's, latest drop, for the warnings:
    // added and removed as FTrackedIds and FTrackedAdena are.
    TCountedMap<TLineOrigin> FDropOrigins, FAdenaDropOrigins;
};

}  // namespace varn
