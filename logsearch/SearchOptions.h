#pragma once
// What one search looks for: the texts of the search page, its six options and the code
// page of the logs, and what an investigation adds. A value: the front ends fill one in, the search keeps its own copy.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "LogDate.h"

namespace varn {

// The six option boxes of the search page; each switches report cases on. All on, as the
// page starts.
struct TReportOptions {
    bool DropGet = true;         // "drop/get": drops and pick-ups; a reported drop is followed
    bool DeletedDeposit = true;  // "deleted/deposit"
    bool BuySell = true;         // "buy/sell"
    bool TradeStore = true;      // "trade/prv.store"
    bool Related = true;         // "related"
    bool GetAdena = true;        // "get adena": pick-ups of a dropped adena amount

    static constexpr TReportOptions None() { return {false, false, false, false, false, false}; }
    bool operator==(const TReportOptions&) const = default;
};

struct TSearchOptions {
    // Both texts in the code page's bytes, as typed: the search trims and lower-cases the
    // nickname and reads the item types ("80, 2626,365") itself. Empty: no restriction.
    std::string NickName;
    std::string ItemTypes;
    TReportOptions Report;
    TCodePage CodePage = TCodePage::Default();
    // An item history when not empty: every line whose item id is one of these, by any
    // character. The nickname, the item types and the six options do not apply then, and
    // nothing is followed or warned of. An id 0 finds nothing: every line without an item id
    // (an empty one, a short one) reads as 0.
    std::vector<std::int32_t> ItemIds;
    // Only lines of these days, both inclusive: a line outside is still read (a bad date
    // still ends the search) but treated as absent, never reported and never followed.
    std::optional<TLogDate> From;
    std::optional<TLogDate> To;
    // A dropped adena amount is followed this many minutes after its drop, by the lines'
    // dates and times; none: to the end of the search.
    std::optional<std::int32_t> AdenaMinutes;
    // A line whose date cannot be read is treated as absent and told of (ILogOutput::
    // SkippedLine) in place of ending the search.
    bool SkipBadLines = false;
    // A warning record carries the line of the drop it refers to (TReportRecord::DropOrigin):
    // the place of every followed item's latest drop is kept, which costs memory when a
    // search follows many items, so only the windows that show it ask for it.
    bool DropOrigins = false;
};

}  // namespace varn
