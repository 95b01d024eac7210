#pragma once
// A report line as the search hands it to its output: the fields it is made of, what kind
// of line it is, the warning that follows it and the log line it came from. How it is
// written (the text report, TSV, JSON Lines, a summary) is a printer's business.
#include <cstdint>
#include <optional>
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
    std::int32_t ItemType = 0;
    std::int32_t Amount = 0;      // as the line shows it: stored or with its sign reversed
    std::int32_t ItemId = 0;
};

enum class TRecordKind : std::uint8_t {
    Reported,     // a line of an action with a report case
    OtherAction,  // in an item history, a line of an action without one
};

// The warning a report line is followed by.
enum class TWarning : std::uint8_t { None, Item, Adena, Duplicate };

// Its texts view the search's own buffers: valid only during the call that hands it out.
struct TReportRecord {
    TRecordKind Kind = TRecordKind::Reported;
    TReportFields Fields;
    TWarning Warning = TWarning::None;
    TLineOrigin Origin;
    // For an item or adena warning: the drop line it refers to (the latest drop of the item,
    // or of the amount); no printer writes it.
    std::optional<TLineOrigin> DropOrigin;
};

}  // namespace varn
