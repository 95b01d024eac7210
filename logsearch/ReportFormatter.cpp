/*
 * Builds a report line's fields from a parsed log record and its report case, and from those
 * fields builds the text line and warning line. Entry calls ReportFields, then Line, then
 * WarningLine. The text line lives in the formatter's reused FLine buffer, while warnings are
 * string literals, so an entry's Line stays valid only until the next Line or Entry call.
 */
#include "ReportFormatter.h"

#include "TextPrimitives.h"

namespace varn {

// For example, ") dropped item " is 15 bytes, and substr(2, 12) gives "dropped item"; every case's
// Text needs its two leading bytes and one trailing blank for this to work.
std::string_view ActionWords(const TReportCase& c) {
    // ") dropped item " without the bracket and the blanks around the words
    return c.Text.substr(2, c.Text.size() - 3);
}

TReportFields ReportFields(const TLogRecord& rec, const TReportedLine& reported,
                           std::string_view description) {
    // The text fields are views taken from rec. A record with a report case takes that case's
    // words as ActionName, and a code without one takes description, which may be empty.
    return {.Date = rec.DateText.View(),
            .Time = rec.TimeText.View(),
            .CharName = rec.CharName.View(),
            .CharInfo = rec.CharInfo.View(),
            .PeerName = rec.PeerName.View(),
            .PeerInfo = rec.PeerInfo.View(),
            .Action = rec.Action,
            .ActionName = reported.Case ? ActionWords(*reported.Case) : description,
            .Reported = reported.Case != nullptr,
            .ItemType = rec.ItemType,
            .Amount = reported.ShownAmount,
            .ItemId = rec.ItemId};
}

// A reported line reads like "... (info) dropped item 57 (-3) [id: 12]". An unreported code shows
// its number, plus the description in quotes if there is one, as in ") action 905 "desc" item 57".
// Clearing FLine invalidates the view returned by the previous call.
std::string_view TReportFormatter::Line(const TReportFields& f) {
    FLine.clear();
    FLine.append(f.Date).append(" ").append(f.Time);
    FLine.append(" : char ").append(f.CharName).append(" (").append(f.CharInfo);
    if (f.Reported) {
        FLine.append(") ").append(f.ActionName).append(" ");
    } else {
        FLine.append(") action ");
        AppendInt(FLine, f.Action);
        if (!f.ActionName.empty()) FLine.append(" \"").append(f.ActionName).append("\"");
        FLine.append(" item ");
    }
    AppendInt(FLine, f.ItemType);
    FLine.append(" (");
    AppendInt(FLine, f.Amount);
    FLine.append(") [id: ");
    AppendInt(FLine, f.ItemId);
    FLine.append("]");
    return FLine;
}

TReportEntry TReportFormatter::Entry(const TLogRecord& rec, const TReportedLine& reported,
                                     std::string_view description, TWarning warning,
                                     const TLineOrigin& origin) {
    TReportEntry entry;
    entry.Fields = ReportFields(rec, reported, description);
    entry.Line = Line(entry.Fields);
    entry.Warning = WarningLine(warning);
    entry.Origin = origin;
    return entry;
}

std::string_view TReportFormatter::WarningLine(TWarning warning) {
    // The warning texts are literals, so their views stay valid; TWarning::None gives an empty
    // view, which means no warning line.
    switch (warning) {
        case TWarning::Item: return "!!!!!!! Warning : Another user get dropped item(s) !";
        case TWarning::Adena: return "!!!!!!! Warning : May be another user get dropped adena !";
        case TWarning::Duplicate: return "!!!!!!! Warning : Possible duplicate item !";
        case TWarning::None: break;
    }
    return {};
}

}  // namespace varn
