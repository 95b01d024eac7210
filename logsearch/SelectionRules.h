#pragma once
// What a line decides by itself about being reported: the nickname, the item types, the
// options, an item history's ids and a date range. Fixed for a search, so the decoding
// threads share it; what earlier lines decide (the followed items) is TFollower's.
#include <cstdint>
#include <string_view>

#include "CountedSet.h"
#include "CustodyTracker.h"
#include "ItemTypeFilter.h"
#include "NickNames.h"
#include "ReportCases.h"
#include "SearchOptions.h"

namespace varn {

class TSelectionRules {
public:
    explicit TSelectionRules(const TSearchOptions& options);

    const TReportOptions& Options() const { return FOptions; }

    // An item history: lines are chosen by their item id alone (IsHistoryItem), whatever
    // their action, and nothing is followed.
    bool IsHistory() const { return FHistory; }
    bool IsHistoryItem(std::int32_t itemId) const {
        return FAllItems ? itemId != 0 && FGroup.Contains(itemId) : FHistoryIds.Contains(itemId);
    }
    // The rules of the duplicates search: the history of every item of a group, whatever the
    // options' nickname, item types, options and item ids.
    static TSelectionRules AllItems(const TSearchOptions& options, TItemGroup group) {
        TSelectionRules rules(options);
        rules.FHistory = rules.FAllItems = true;
        rules.FGroup = group;
        return rules;
    }
    bool IsAllItems() const { return FAllItems; }
    // Names as the custody rule compares them.
    const TNameKeys& NameKeys() const { return FNameKeys; }

    // Only lines of a date range count; the others are treated as absent.
    bool HasDateRange() const { return FHasDateRange; }
    bool InDateRange(std::int32_t dateKey) const { return dateKey >= FFirstDay && dateKey <= FLastDay; }

    // The action has a report case and its option is on. A line of any other action writes
    // nothing and changes nothing, selected or not. Not asked in an item history.
    bool IsReported(std::int32_t action) const {
        const auto bit = static_cast<std::uint32_t>(action) - static_cast<std::uint32_t>(kFirstReported);
        return bit <= static_cast<std::uint32_t>(kLastReported - kFirstReported) &&
               ((FReportedActions >> bit) & 1) != 0;
    }
    // One of the nicknames is the acting or the second character's and the item type passes
    // the filter. The item type is asked for only when there is a filter.
    template <class ItemTypeOf>
    bool PassesNameAndType(std::string_view charName, std::string_view peerName,
                           ItemTypeOf itemType) const {
        const bool nameOk = FNickNames.Empty() || IsNickName(charName) || IsNickName(peerName);
        return nameOk && (FItemTypes.Empty() || FItemTypes.Contains(itemType()));
    }
    // Only reported drops start a following, so without "drop/get" nothing is followed.
    bool CanFollow() const { return FOptions.DropGet && !IsHistory(); }
    // With "get adena" an adena line of a dropped amount is selected.
    bool FollowsAdena() const { return FOptions.GetAdena && !IsHistory(); }
    // A line with a bad date is skipped rather than ending the search.
    bool SkipsBadLines() const { return FSkipBadLines; }
    // How long after its drop an adena amount is followed, in seconds; 0: to the end.
    std::int64_t AdenaSeconds() const { return FAdenaSeconds; }

    // The name is one of the nicknames (with none, a blank name).
    bool IsNickName(std::string_view storedName) const { return FNickNames.Contains(storedName); }

    const TItemTypeFilter& ItemTypes() const { return FItemTypes; }

private:
    TReportOptions FOptions;
    TNickNameSet FNickNames;
    TItemTypeFilter FItemTypes;
    std::uint64_t FReportedActions = 0;  // bit (code - kFirstReported) of each reported action
    bool FHistory = false;
    TCountedSet FHistoryIds;  // never 0, which a line without an item id reads as
    bool FAllItems = false;   // every item of FGroup instead
    TItemGroup FGroup;
    TNameKeys FNameKeys;
    bool FHasDateRange = false;
    std::int32_t FFirstDay = 0, FLastDay = 0;  // date keys, both inclusive
    std::int64_t FAdenaSeconds = 0;
    bool FSkipBadLines = false;
};

}  // namespace varn
