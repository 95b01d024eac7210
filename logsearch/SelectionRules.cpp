/*
 * Builds a search's fixed selection state once: a byte lower-casing table, one bit per reported
 * action, the history ids and an inclusive date range. The per-line checks then need only lookups.
 */
#include "SelectionRules.h"

#include <limits>

namespace varn {

TSelectionRules::TSelectionRules(const TSearchOptions& options)
    : FOptions(options.Report),
      FNickName(options.CodePage.LowerCase(Trim(options.NickName))),
      FItemTypes(options.ItemTypes, options.Report.GetAdena) {
    for (int b = 0; b < 256; ++b) FLower[b] = options.CodePage.Lower(static_cast<unsigned char>(b));
    // Every line asks, so the answers for the options of this search are one word.
    for (std::int32_t action = kFirstReported; action <= kLastReported; ++action) {
        const TReportCase* c = FindReportCase(action);
        // An action code with no report case, or whose option is off, keeps its bit clear, so
        // IsReported answers false for it.
        if (c && FOptions.*c->Option) FReportedActions |= std::uint64_t{1} << (action - kFirstReported);
    }
    FHistory = !options.ItemIds.empty();
    for (const std::int32_t id : options.ItemIds)
        if (id != 0 && !FHistoryIds.Contains(id)) FHistoryIds.Add(id);
    if (options.From || options.To) {
        FHasDateRange = true;
        // A missing bound is open: with only To set, every key up to To's key passes InDateRange.
        FFirstDay = options.From ? options.From->Key() : std::numeric_limits<std::int32_t>::min();
        FLastDay = options.To ? options.To->Key() : std::numeric_limits<std::int32_t>::max();
    }
}

}  // namespace varn
