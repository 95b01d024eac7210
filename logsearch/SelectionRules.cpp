#include "SelectionRules.h"

#include <limits>

namespace varn {

TSelectionRules::TSelectionRules(const TSearchOptions& options)
    : FOptions(options.Report),
      FNickNames(options.NickName, options.CodePage),
      FItemTypes(options.ItemTypes, options.Report.GetAdena),
      FNameKeys(options.CodePage) {
    // Every line asks, so the answers for the options of this search are one word.
    for (std::int32_t action = kFirstReported; action <= kLastReported; ++action) {
        const TReportCase* c = FindReportCase(action);
        if (c && FOptions.*c->Option) FReportedActions |= std::uint64_t{1} << (action - kFirstReported);
    }
    FHistory = !options.ItemIds.empty();
    for (const std::int32_t id : options.ItemIds)
        if (id != 0 && !FHistoryIds.Contains(id)) FHistoryIds.Add(id);
    FSkipBadLines = options.SkipBadLines;
    if (options.AdenaMinutes) FAdenaSeconds = std::int64_t{*options.AdenaMinutes} * 60;
    if (options.From || options.To) {
        FHasDateRange = true;
        FFirstDay = options.From ? options.From->Key() : std::numeric_limits<std::int32_t>::min();
        FLastDay = options.To ? options.To->Key() : std::numeric_limits<std::int32_t>::max();
    }
}

}  // namespace varn
