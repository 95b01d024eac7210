/*
 * Decides, for each log line of a search, whether and how it is reported. The constructor turns
 * the search options into lookup forms: a lowered nickname, a per-byte lower-case table, a bit
 * mask of reported actions, the history item ids and a day-key range. Follow then updates the
 * followed item ids and adena amounts as drops and ending cases come in, and warns of pick-ups by
 * other characters.
 */
#include "LineSelector.h"

#include <limits>

#include "TextPrimitives.h"

namespace varn {

TLineSelector::TLineSelector(const TSearchOptions& options)
    : FOptions(options.Report),
      FNickName(options.CodePage.LowerCase(Trim(options.NickName))),
      FItemTypes(options.ItemTypes, options.Report.GetAdena),
      FNameKeys(options.CodePage) {
    for (int b = 0; b < 256; ++b) FLower[b] = options.CodePage.Lower(static_cast<unsigned char>(b));
    // Every line asks, so the answers for the options of this search are one word.
    for (std::int32_t action = kFirstReported; action <= kLastReported; ++action) {
        const TReportCase* c = FindReportCase(action);
        // For each action whose case's option is on, bit (action - kFirstReported) is set; for
        // example, kFirstReported + 3 sets bit 3.
        if (c && FOptions.*c->Option) FReportedActions |= std::uint64_t{1} << (action - kFirstReported);
    }
    FHistory = !options.ItemIds.empty();
    for (const std::int32_t id : options.ItemIds)
        if (id != 0 && !FHistoryIds.Contains(id)) FHistoryIds.Add(id);
    if (options.From || options.To) {
        FHasDateRange = true;
        // A missing end leaves that side open: it becomes the lowest or highest int32 key.
        FFirstDay = options.From ? options.From->Key() : std::numeric_limits<std::int32_t>::min();
        FLastDay = options.To ? options.To->Key() : std::numeric_limits<std::int32_t>::max();
    }
}

TReportedLine TLineSelector::HistoryLine(const TLogRecord& rec) {
    TReportedLine line{.Shown = true, .Case = FindReportCase(rec.Action), .ShownAmount = rec.Amount};
    if (line.Case && line.Case->Negate) line.ShownAmount = Negate(rec.Amount);
    return line;
}

TReportedLine TLineSelector::Follow(const TLogRecord& rec) {
    if (IsHistory()) return HistoryLine(rec);  // every line of the item, nothing followed
    if (!IsReported(rec.Action)) return {};
    TReportedLine line;
    line.Shown = true;
    line.Case = FindReportCase(rec.Action);
    // IsReported passes only actions whose case was found in the constructor, so Case is not null
    // here.
    line.ShownAmount = line.Case->Negate ? Negate(rec.Amount) : rec.Amount;

    if (line.Case->StopsFollowing) FTrackedIds.RemoveOne(rec.ItemId);
    if (rec.Action == kDropAction) {
        FTrackedIds.Add(rec.ItemId);
        // The adena amount is followed as shown, that is, after the case's negation.
        if (rec.ItemType == kAdenaType) FTrackedAdena.Add(line.ShownAmount);
    } else if (rec.Action == kGetAction) {
        // Only the acting character counts: a pick-up by anyone else is warned of.
        const bool anotherUser = !IsNickName(rec.CharName.View());
        if (rec.ItemType == kAdenaType) {
            // An adena pick-up by another character is warned of only when its amount is followed;
            // a pick-up of any other item by another character always is.
            if (FTrackedAdena.Contains(rec.Amount) && anotherUser) line.Warning = TWarning::Adena;
        } else if (anotherUser) {
            line.Warning = TWarning::Item;
        }
    }
    return line;
}

}  // namespace varn
