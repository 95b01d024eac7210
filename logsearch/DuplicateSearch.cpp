#include "DuplicateSearch.h"

#include <algorithm>
#include <deque>

#include "ActionCatalogue.h"
#include "Follower.h"
#include "RawLine.h"
#include "SearchRun.h"

namespace varn {

namespace {

// Keeps the paths of a read's listing; the first read's listing is the output's too.
class TListing : public ILogOutput {
public:
    explicit TListing(ILogOutput* forward) : FForward(forward) {}
    void AddFileName(std::string_view name, std::string_view path) override {
        Paths.emplace_back(path);
        if (FForward) FForward->AddFileName(name, path);
    }
    void AddRecord(const TReportRecord&) override {}  // a duplicates read reports nothing
    std::vector<std::string> Paths;

private:
    ILogOutput* FForward;
};

}  // namespace

TDuplicateSearch::TDuplicateSearch(const TSearchOptions& options, std::size_t budgetBytes)
    : FOptions(options), FBudget(budgetBytes) {
    // Every item is judged, whoever's: the nickname search's choices do not apply.
    FOptions.NickName.clear();
    FOptions.ItemTypes.clear();
    FOptions.ItemIds.clear();
}

void TDuplicateSearch::Run(const TLogLayout& layout, ILogOutput& output, IProgress* progress,
                           std::stop_token stop) {
    FSigns.clear();
    FPasses = 0;
    FPeakBytes = 0;
    std::vector<std::string> paths;
    // A group whose items outgrow the budget is split: the half let go is read again later.
    std::deque<TItemGroup> groups{TItemGroup{}};
    while (!groups.empty()) {
        if (stop.stop_requested()) return;
        const TItemGroup group = groups.front();
        groups.pop_front();
        TLogParser parser(FOptions, group, FBudget);
        if (FDecodeThreads) parser.SetDecodeThreads(FDecodeThreads);
        if (FBlockSize) parser.SetBlockSize(FBlockSize);
        TListing listing(FPasses == 0 ? &output : nullptr);
        parser.Run(layout, listing, progress, stop);
        if (stop.stop_requested()) return;
        if (FPasses++ == 0) paths = std::move(listing.Paths);
        const TCustodyTracker& custody = *parser.Custody();
        FSigns.insert(FSigns.end(), custody.Signs().begin(), custody.Signs().end());
        groups.insert(groups.end(), custody.LetGo().begin(), custody.LetGo().end());
        FPeakBytes = std::max(FPeakBytes, custody.PeakBytes());
    }
    // Groups are read one after another: their items are put back into the order of their conflicts.
    std::sort(FSigns.begin(), FSigns.end(), [](const TDuplicateSign& a, const TDuplicateSign& b) {
        return std::pair(a.Conflict.FileIndex, a.Conflict.LineNumber) <
               std::pair(b.Conflict.FileIndex, b.Conflict.LineNumber);
    });
    WriteSigns(output, paths);
}

// Both lines of a sign are read back from their files and shown as a history shows them.
void TDuplicateSearch::WriteSigns(ILogOutput& output, const std::vector<std::string>& paths) {
    const TActionDescriptions descriptions(FOptions.CodePage);
    TLogRecord rec;
    const auto show = [&](const TLineOrigin& origin, TWarning warning) {
        DecodeLine(rec, ReadRawLine(paths.at(origin.FileIndex), origin.Offset));
        const TReportedLine reported = HistoryLine(rec);
        const std::string_view description = reported.Case ? std::string_view() : descriptions.Of(rec.Action);
        output.AddRecord(ShownRecord(rec, reported, description, warning, origin));
    };
    for (const TDuplicateSign& sign : FSigns) {
        show(sign.Before, TWarning::None);
        show(sign.Conflict, TWarning::Duplicate);
    }
}

}  // namespace varn
