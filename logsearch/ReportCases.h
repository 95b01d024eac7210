#pragma once
// The action codes that have a report line: the option that switches each on, its action
// text, the sign its amount is shown with and what it does to the following of the item.
#include <cstdint>
#include <string_view>

#include "SearchOptions.h"

namespace varn {

constexpr std::int32_t kGetAction = 906;   // a pick-up: warned of when someone else made it
constexpr std::int32_t kDropAction = 908;  // a drop: its item is followed from here on
// Transfers between two characters; the second one is the line's peer.
constexpr std::int32_t kTradeGiveAction = 909, kTradeGetAction = 910;
constexpr std::int32_t kStoreSellAction = 931, kStoreBuyAction = 932;

struct TReportCase {
    std::int32_t Code;
    bool TReportOptions::*Option;  // the option that switches it on
    std::string_view Text;         // ") buy item ": between the character's info and the item type
    bool Negate;                   // the amount is shown with its sign reversed
    bool StopsFollowing;           // the item id is no longer followed
};

// The case of an action code; nullptr for the codes without one.
const TReportCase* FindReportCase(std::int32_t action);

// Every code with a case lies in this range.
constexpr std::int32_t kFirstReported = 901, kLastReported = 940;

}  // namespace varn
