/*
 * Builds the text report's line for a record in one reused buffer and gives the fixed wording of
 * each warning.
 */
#include "TextReport.h"

#include "TextPrimitives.h"

namespace varn {

std::string_view TTextPrinter::Line(const TReportRecord& record) {
    const TReportFields& f = record.Fields;
    FLine.clear();
    FLine.append(f.Date).append(" ").append(f.Time);
    FLine.append(" : char ").append(f.CharName).append(" (").append(f.CharInfo);
    // A reported record shows its action name. Any other record shows the numeric code, with its
    // name in quotes when there is one.
    if (record.Kind == TRecordKind::Reported) {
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
    // The view points into FLine, so the next call overwrites it.
    return FLine;
}

std::string_view TTextPrinter::WarningText(TWarning warning) {
    switch (warning) {
        case TWarning::Item: return "!!!!!!! Warning : Another user get dropped item(s) !";
        case TWarning::Adena: return "!!!!!!! Warning : May be another user get dropped adena !";
        case TWarning::None: break;
    }
    // TWarning::None gives an empty view.
    return {};
}

}  // namespace varn
