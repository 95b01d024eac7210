#include "TextReport.h"

#include "ReportCases.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// The word before the second character: where the item went, or came from.
std::string_view PartnerWord(std::int32_t action) {
    switch (action) {
        case kTradeGiveAction: case kStoreSellAction: return " to ";
        case kTradeGetAction: case kStoreBuyAction: return " from ";
        default: return " with ";
    }
}

}  // namespace

std::string_view TTextPrinter::Line(const TReportRecord& record) {
    const TReportFields& f = record.Fields;
    FLine.clear();
    FLine.append(f.Date).append(" ").append(f.Time);
    FLine.append(" : char ").append(f.CharName).append(" (").append(f.CharInfo);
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
    if (FOptions.ShowPartner && !Trim(f.PeerName).empty())
        FLine.append(PartnerWord(f.Action)).append(f.PeerName).append(" (").append(f.PeerInfo).append(")");
    return FLine;
}

std::string_view TTextPrinter::WarningText(TWarning warning) {
    switch (warning) {
        case TWarning::Item: return "!!!!!!! Warning : Another user get dropped item(s) !";
        case TWarning::Adena: return "!!!!!!! Warning : May be another user get dropped adena !";
        case TWarning::Duplicate: return "!!!!!!! Warning : Possible duplicate item !";
        case TWarning::None: break;
    }
    return {};
}

}  // namespace varn
