#include "ReportFormatter.h"

#include "TextPrimitives.h"

namespace varn {

TReportFields ReportFields(const TLogRecord& rec, const TReportedLine& reported) {
    return {.Date = rec.DateText.View(),
            .Time = rec.TimeText.View(),
            .CharName = rec.CharName.View(),
            .CharInfo = rec.CharInfo.View(),
            .Action = rec.Action,
            .ActionText = reported.Case->Text,
            .ItemType = rec.ItemType,
            .Amount = reported.ShownAmount,
            .ItemId = rec.ItemId};
}

std::string_view TReportFormatter::Line(const TReportFields& f) {
    FLine.clear();
    FLine.append(f.Date).append(" ").append(f.Time);
    FLine.append(" : char ").append(f.CharName).append(" (").append(f.CharInfo);
    FLine.append(f.ActionText);
    AppendInt(FLine, f.ItemType);
    FLine.append(" (");
    AppendInt(FLine, f.Amount);
    FLine.append(") [id: ");
    AppendInt(FLine, f.ItemId);
    FLine.append("]");
    return FLine;
}

std::string_view TReportFormatter::WarningLine(TWarning warning) {
    switch (warning) {
        case TWarning::Item: return "!!!!!!! Warning : Another user get dropped item(s) !";
        case TWarning::Adena: return "!!!!!!! Warning : May be another user get dropped adena !";
        case TWarning::None: break;
    }
    return {};
}

}  // namespace varn
