#include "Follower.h"

#include "TextPrimitives.h"

namespace varn {

std::string_view ActionWords(const TReportCase& c) {
    // ") dropped item " without the bracket and the blanks around the words
    return c.Text.substr(2, c.Text.size() - 3);
}

TReportFields ReportFields(const TLogRecord& rec, const TReportedLine& reported,
                           std::string_view description) {
    return {.Date = rec.DateText.View(),
            .Time = rec.TimeText.View(),
            .CharName = rec.CharName.View(),
            .CharInfo = rec.CharInfo.View(),
            .PeerName = rec.PeerName.View(),
            .PeerInfo = rec.PeerInfo.View(),
            .Action = rec.Action,
            .ActionName = reported.Case ? ActionWords(*reported.Case) : description,
            .ItemType = rec.ItemType,
            .Amount = reported.ShownAmount,
            .ItemId = rec.ItemId};
}

TReportedLine TFollower::Follow(const TLogRecord& rec) {
    if (FRules->IsHistory()) {
        // Every line of the item, as its case shows it if it has one, the options aside.
        TReportedLine line{.Shown = true, .Case = FindReportCase(rec.Action), .ShownAmount = rec.Amount};
        if (line.Case && line.Case->Negate) line.ShownAmount = Negate(rec.Amount);
        return line;
    }
    if (!FRules->IsReported(rec.Action)) return {};
    TReportedLine line;
    line.Shown = true;
    line.Case = FindReportCase(rec.Action);
    line.ShownAmount = line.Case->Negate ? Negate(rec.Amount) : rec.Amount;

    if (line.Case->StopsFollowing) FTrackedIds.RemoveOne(rec.ItemId);
    if (rec.Action == kDropAction) {
        FTrackedIds.Add(rec.ItemId);
        if (rec.ItemType == kAdenaType) FTrackedAdena.Add(line.ShownAmount);
    } else if (rec.Action == kGetAction) {
        // Only the acting character counts: a pick-up by anyone else is warned of.
        const bool anotherUser = !FRules->IsNickName(rec.CharName.View());
        if (rec.ItemType == kAdenaType) {
            if (FTrackedAdena.Contains(rec.Amount) && anotherUser) line.Warning = TWarning::Adena;
        } else if (anotherUser) {
            line.Warning = TWarning::Item;
        }
    }
    return line;
}

}  // namespace varn
