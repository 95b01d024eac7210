#pragma once
// A report line as the search hands it to its output: the text line, the fields it is
// made of, the warning that follows it and the log line it came from.
#include <cstdint>
#include <string_view>

#include "LineOrigin.h"

namespace varn {

// What a report line shows, field by field; texts in the log's code page, as stored.
struct TReportFields {
    std::string_view Date;        // DD/MM/YYYY
    std::string_view Time;
    std::string_view CharName;    // the acting character and its info
    std::string_view CharInfo;
    std::string_view PeerName;    // the second character of the line (a trade or store partner)
    std::string_view PeerInfo;
    std::int32_t Action = 0;
    // The action in words: "dropped item"; in an item history, for a code without a report
    // case, the action catalogue's description (empty when the code has no row).
    std::string_view ActionName;
    bool Reported = true;         // the code has a report case (false only in a history)
    std::int32_t ItemType = 0;
    std::int32_t Amount = 0;      // as the line shows it: stored or with its sign reversed
    std::int32_t ItemId = 0;
};

// Its texts view the search's own buffers: valid only during the call that hands it out.
struct TReportEntry {
    std::string_view Line;     // the report line of the text output, in the code page
    TReportFields Fields;
    std::string_view Warning;  // the warning line after it, empty for none
    TLineOrigin Origin;
};

}  // namespace varn
