#pragma once
// The items a search follows from line to line: a drop starts the following of its item
// (and of its adena amount), a sale or trade ends it. Changed by every selected line, so it
// belongs to the thread that takes the lines in file and line order; the rules it applies
// are the shared, fixed TSelectionRules.
#include <cstdint>
#include <string_view>

#include "CountedSet.h"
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
};

// The words of a case's action text: "dropped item" of ") dropped item ".
std::string_view ActionWords(const TReportCase& c);

// The fields of a shown line; they view the record. description: the action's, for a line
// without a case (in an item history).
TReportFields ReportFields(const TLogRecord& rec, const TReportedLine& reported,
                           std::string_view description = {});

class TFollower {
public:
    // The rules must outlive the follower.
    explicit TFollower(const TSelectionRules& rules) : FRules(&rules) {}
    explicit TFollower(const TSelectionRules&& rules) = delete;

    // The item id, or the adena amount, was dropped.
    bool IsFollowed(std::int32_t itemId, bool adenaType, std::int32_t amount) const {
        return FTrackedIds.Contains(itemId) ||
               (FRules->Options().GetAdena && adenaType && FTrackedAdena.Contains(amount));
    }

    // The selection rule: (name and type) or item followed or adena amount followed; in an
    // item history, one of its items. A line outside the date range is never selected.
    bool SelectLine(const TLogRecord& rec) const {
        if (FRules->HasDateRange() && !FRules->InDateRange(rec.DateKey)) return false;
        if (FRules->IsHistory()) return FRules->IsHistoryItem(rec.ItemId);
        return FRules->PassesNameAndType(rec.CharName.View(), rec.PeerName.View(),
                                         [&] { return rec.ItemType; }) ||
               IsFollowed(rec.ItemId, rec.ItemType == kAdenaType, rec.Amount);
    }

    // Takes a selected line: starts or ends the following of its item as its case says and
    // tells how it is reported. Reads the action, item type, amount, name and item id.
    TReportedLine Follow(const TLogRecord& rec);

    const TCountedSet& TrackedIds() const { return FTrackedIds; }
    const TCountedSet& TrackedAdena() const { return FTrackedAdena; }

private:
    const TSelectionRules* FRules;
    TCountedSet FTrackedIds;
    TCountedSet FTrackedAdena;
};

}  // namespace varn
