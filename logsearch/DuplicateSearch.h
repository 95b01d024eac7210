#pragma once
// The duplicates search: every item of a folder's logs through the custody rule, and each
// item that was somewhere it could not be, shown by its line before the conflict and the
// conflicting line. Memory stays within a budget: when the items outgrow it, the logs are read
// once for each group of item ids.
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "CustodyTracker.h"
#include "LogLayout.h"
#include "SearchOptions.h"
#include "SearchSink.h"

namespace varn {

class TDuplicateSearch {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;

    // Of the options, the code page and the date range apply.
    explicit TDuplicateSearch(const TSearchOptions& options, std::size_t budgetBytes = kDefaultBudget);

    // Writes the listing of dir's log files, then for each item with a conflict, in the order
    // of the first conflicts, the item's line before it and the conflicting line with the
    // warning after it. Errors as a search's; a stop ends it quietly, writing nothing more.
    void Run(const std::string& dir, ILogOutput& output, IProgress* progress, std::stop_token stop = {}) {
        Run(TLogLayout{.Dirs = {dir}}, output, progress, std::move(stop));
    }
    // The same over the files of several folders or a tree.
    void Run(const TLogLayout& layout, ILogOutput& output, IProgress* progress, std::stop_token stop = {});

    // As TLogParser's.
    void SetDecodeThreads(unsigned threads) { FDecodeThreads = threads; }
    void SetBlockSize(std::size_t bytes) { FBlockSize = bytes; }

    // Items found, reads of the logs, and the most the items' states took at once.
    std::uint64_t SignCount() const { return FSigns.size(); }
    int Passes() const { return FPasses; }
    std::size_t PeakBytes() const { return FPeakBytes; }

private:
    std::size_t ItemsBudget(std::size_t held) const;
    void WriteSigns(ILogOutput& output, const std::vector<std::string>& paths, std::stop_token stop);

    TSearchOptions FOptions;
    std::size_t FBudget;
    unsigned FDecodeThreads = 0;
    std::size_t FBlockSize = 0;
    std::vector<TDuplicateSign> FSigns;
    int FPasses = 0;
    std::size_t FPeakBytes = 0;
};

}  // namespace varn
