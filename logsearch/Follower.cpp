#include "Follower.h"

#include "LogDate.h"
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

bool TFollower::IsAdenaFollowed(std::int32_t amount, const TLogRecord& rec) const {
    if (!FTrackedAdena.Contains(amount)) return false;
    if (FRules->AdenaSeconds() == 0) return true;
    // A line logged out of order, before the drop's time, is within it.
    return LineSeconds(rec.DateKey, rec.TimeText.View()) - FAdenaDropTimes.at(amount) <= FRules->AdenaSeconds();
}

TReportRecord ShownRecord(const TLogRecord& rec, const TReportedLine& reported, std::string_view description,
                          TWarning warning, const TLineOrigin& origin) {
    return {.Kind = reported.Case ? TRecordKind::Reported : TRecordKind::OtherAction,
            .Fields = ReportFields(rec, reported, description),
            .Warning = warning,
            .Origin = origin,
            .DropOrigin = warning == reported.Warning ? reported.DropOrigin : std::nullopt};
}

TReportedLine HistoryLine(const TLogRecord& rec) {
    TReportedLine line{.Shown = true, .Case = FindReportCase(rec.Action), .ShownAmount = rec.Amount};
    if (line.Case && line.Case->Negate) line.ShownAmount = Negate(rec.Amount);
    return line;
}

TReportedLine TFollower::Follow(const TLogRecord& rec, const TLineOrigin& origin) {
    if (FRules->IsHistory()) return HistoryLine(rec);  // every line of the item, nothing followed
    if (!FRules->IsReported(rec.Action)) return {};
    TReportedLine line;
    line.Shown = true;
    line.Case = FindReportCase(rec.Action);
    line.ShownAmount = line.Case->Negate ? Negate(rec.Amount) : rec.Amount;

    const bool origins = FKeepDropOrigins;
    // The drops' table holds what FTrackedIds holds: looked at only for an item followed.
    if (line.Case->StopsFollowing && FTrackedIds.RemoveOne(rec.ItemId) && origins) FDropOrigins.RemoveOne(rec.ItemId);
    if (rec.Action == kDropAction) {
        FTrackedIds.Add(rec.ItemId);
        if (origins) FDropOrigins.Add(rec.ItemId, origin);
        if (rec.ItemType == kAdenaType) {
            FTrackedAdena.Add(line.ShownAmount);
            if (origins) FAdenaDropOrigins.Add(line.ShownAmount, origin);
            if (FRules->AdenaSeconds() > 0)
                FAdenaDropTimes[line.ShownAmount] = LineSeconds(rec.DateKey, rec.TimeText.View());
        }
    } else if (rec.Action == kGetAction) {
        // Only the acting character counts: a pick-up by anyone else is warned of.
        const bool anotherUser = !FRules->IsNickName(rec.CharName.View());
        if (rec.ItemType == kAdenaType) {
            if (anotherUser && IsAdenaFollowed(rec.Amount, rec)) line.Warning = TWarning::Adena;
        } else if (anotherUser) {
            line.Warning = TWarning::Item;
        }
        if (origins && line.Warning != TWarning::None) {
            const bool adena = line.Warning == TWarning::Adena;
            // An adena warning's amount is followed; an item's may not be (then it has no drop).
            const auto& drops = adena ? FAdenaDropOrigins : FDropOrigins;
            if (adena || FTrackedIds.Contains(rec.ItemId))
                if (const TLineOrigin* drop = drops.Find(adena ? rec.Amount : rec.ItemId)) line.DropOrigin = *drop;
        }
    }
    return line;
}

}  // namespace varn
