#pragma once
// What a line decides by itself about being reported: the nickname, the item types, the
// options, an item history's ids and a date range. Fixed for a search, so the decoding
// threads share it; what earlier lines decide (the followed items) is TFollower's.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CountedSet.h"
#include "ItemTypeFilter.h"
#include "ReportCases.h"
#include "SearchOptions.h"
#include "TextPrimitives.h"

namespace varn {

class TSelectionRules {
public:
    explicit TSelectionRules(const TSearchOptions& options);

    const TReportOptions& Options() const { return FOptions; }

    // An item history: lines are chosen by their item id alone (IsHistoryItem), whatever
    // their action, and nothing is followed.
    bool IsHistory() const { return FHistory; }
    bool IsHistoryItem(std::int32_t itemId) const { return FHistoryIds.Contains(itemId); }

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
    // The nickname is the acting or the second character's and the item type passes the
    // filter. The item type is asked for only when there is a filter.
    template <class ItemTypeOf>
    bool PassesNameAndType(std::string_view charName, std::string_view peerName,
                           ItemTypeOf itemType) const {
        const bool nameOk = FNickName.empty() || IsNickName(charName) || IsNickName(peerName);
        return nameOk && (FItemTypes.Empty() || FItemTypes.Contains(itemType()));
    }
    // Only reported drops start a following, so without "drop/get" nothing is followed.
    bool CanFollow() const { return FOptions.DropGet && !IsHistory(); }
    // With "get adena" an adena line of a dropped amount is selected.
    bool FollowsAdena() const { return FOptions.GetAdena && !IsHistory(); }

    // The name, trimmed and lower-cased, is the nickname. Asked of nearly every reported
    // line, so it is inline where the digest asks it.
    bool IsNickName(std::string_view storedName) const {
        if (storedName.size() < FNickName.size()) return false;  // trimming only shortens it
        // Most names differ in their first byte, which trimming leaves alone unless it is blank.
        if (!FNickName.empty() && static_cast<unsigned char>(storedName[0]) > 32 &&
            FLower[static_cast<unsigned char>(storedName[0])] != static_cast<unsigned char>(FNickName[0]))
            return false;
        const std::string_view name = Trim(storedName);
        if (name.size() != FNickName.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (FLower[static_cast<unsigned char>(name[i])] != static_cast<unsigned char>(FNickName[i]))
                return false;
        return true;
    }

    const TItemTypeFilter& ItemTypes() const { return FItemTypes; }

private:
    TReportOptions FOptions;
    std::array<unsigned char, 256> FLower;  // the code page's lower-casing
    std::string FNickName;
    TItemTypeFilter FItemTypes;
    std::uint64_t FReportedActions = 0;  // bit (code - kFirstReported) of each reported action
    bool FHistory = false;
    TCountedSet FHistoryIds;  // never 0, which a line without an item id reads as
    bool FHasDateRange = false;
    std::int32_t FFirstDay = 0, FLastDay = 0;  // date keys, both inclusive
};

}  // namespace varn
