#include "DuplicateSearch.h"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <span>

#include "ActionCatalogue.h"
#include "ChunkReader.h"
#include "Errors.h"
#include "Follower.h"
#include "GzipStream.h"
#include "LogFiles.h"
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

// Reads lines back from one file through a window of its bytes: the file is opened once,
// lines close together are read together, and, at rising offsets, an archive is inflated once
// for the whole way instead of from its start for each line. A line longer than the window is
// read on its own. The signs lie kilobytes apart: a plain file's window holds a line or a few
// (a larger one would copy many times the lines' bytes), an archive's more (it is inflated
// up to the line whatever the window).
class TLineWindow {
public:
    explicit TLineWindow(std::string path)
        : FPath(std::move(path)), FFile(OpenLogFile(FPath)),
          FGzip(IsGzipPath(FPath) ? std::make_unique<TGzipStream>(FPath) : nullptr),
          FSize(FGzip ? kArchiveWindow : kFileWindow) {}

    // The line that starts at offset, without its end; valid until the next call.
    std::string_view Line(std::uint64_t offset) {
        if (offset < FStart || offset > End() || !FindEnd(offset)) {
            try {
                Fill(offset);
            } catch (const platform::ESystemError& e) {
                throw ELogError(TErrorKind::Read, FPath, e.what());
            }
            if (!FindEnd(offset)) {
                if (FWindow.size() < FSize) return FWindow;  // the file's unterminated last line
                FLong = ReadRawLine(FPath, offset);
                return FLong;
            }
        }
        return FLine;
    }

private:
    static constexpr std::size_t kFileWindow = 512, kArchiveWindow = 16 * 1024;

    std::uint64_t End() const { return FStart + FWindow.size(); }

    bool FindEnd(std::uint64_t offset) {
        const std::string_view rest = std::string_view(FWindow).substr(offset - FStart);
        const auto end = std::find_if(rest.begin(), rest.end(), IsLineEnd);
        FLine = rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
        return end != rest.end();
    }

    // Makes the window start at offset: what it holds from there is kept and the rest read
    // on (the file is read forward; an archive backwards only from its start again).
    void Fill(std::uint64_t offset) {
        if (offset >= FStart && offset <= End()) {
            FWindow.erase(0, static_cast<std::size_t>(offset - FStart));
        } else {
            if (FGzip && offset < FStart) {
                FFile.Seek(0);
                FGzip = std::make_unique<TGzipStream>(FPath);
                FStart = 0;
                FWindow.clear();
            }
            if (FGzip) FGzip->Skip(FFile, offset - End());  // past the text's end the line is empty, as ReadRawLine's
            FWindow.clear();
        }
        FStart = offset;
        std::size_t got = FWindow.size(), n = 1;
        FWindow.resize(FSize);
        // A plain file is read at the window's offset: one call a line where a seek and a read took two.
        for (; got < FSize && n != 0; got += n)
            n = FGzip ? FGzip->Read(FFile, FWindow.data() + got, FSize - got)
                      : FFile.ReadAt(FStart + got, FWindow.data() + got, FSize - got);
        FWindow.resize(got);
    }

    std::string FPath;
    platform::TFile FFile;
    std::unique_ptr<TGzipStream> FGzip;
    std::size_t FSize;
    std::string FWindow;  // the file's bytes from FStart on; the file is read up to its end
    std::uint64_t FStart = 0;
    std::string_view FLine;
    std::string FLong;
};

// Reads one of the two lines of each sign of a batch, in the order of their places (a window
// per file, kept for the next batch: the conflicting lines rise from batch to batch).
class TSignLines {
public:
    explicit TSignLines(const std::vector<std::string>& paths) : FPaths(paths) {}

    std::vector<std::string> Read(std::span<const TDuplicateSign> batch, TLineOrigin TDuplicateSign::*which) {
        const auto place = [&](std::size_t k) { return std::pair((batch[k].*which).FileIndex, (batch[k].*which).Offset); };
        std::vector<std::size_t> order(batch.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
        std::vector<std::string> lines(batch.size());
        for (const std::size_t k : order) {
            const TLineOrigin& o = batch[k].*which;
            if (!FWindow || o.FileIndex != FFile) {
                FFile = o.FileIndex;
                FWindow.emplace(FPaths.at(FFile));
            }
            lines[k] = FWindow->Line(o.Offset);
        }
        return lines;
    }

private:
    const std::vector<std::string>& FPaths;
    std::optional<TLineWindow> FWindow;
    std::uint32_t FFile = 0;
};

// The slots the first read's table starts with: as many as the logs can hold items, one a
// line, for lines of at least kLineBytesAtLeast (an archive's text taken as kArchiveRatio times
// its size), so that a large search does not rebuild its table again and again as it grows.
// The budget caps it. What cannot be listed or opened counts nothing: the read says why.
std::size_t ExpectedSlots(const TLogLayout& layout) {
    constexpr std::uint64_t kLineBytesAtLeast = 128, kArchiveRatio = 4;
    std::uint64_t bytes = 0;
    std::vector<TLogFile> files;
    try {
        files = ListLayoutFiles(layout).Files;
    } catch (const std::exception&) {
    }
    for (const TLogFile& file : files) {
        std::uint64_t size = 0;
        try {
            if (!OpenLogFile(file.Path).CurrentSize(size)) size = 0;
        } catch (const std::exception&) {  // the read tells what is wrong with the file
        }
        bytes += IsGzipPath(file.Path) ? size * kArchiveRatio : size;
    }
    return static_cast<std::size_t>(bytes / kLineBytesAtLeast * 4 / 3);
}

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
    // Later reads start with the table the last one ended with. Without a budget (0) the
    // table grows as the items come.
    std::size_t slots = FBudget != 0 ? ExpectedSlots(layout) : 0;
    while (!groups.empty()) {
        if (stop.stop_requested()) return;
        const TItemGroup group = groups.front();
        groups.pop_front();
        TLogParser parser(FOptions, group, ItemsBudget(FSigns.size() * sizeof(TDuplicateSign)), slots);
        if (FDecodeThreads) parser.SetDecodeThreads(FDecodeThreads);
        if (FBlockSize) parser.SetBlockSize(FBlockSize);
        // Read, not mapped: the budget is nearly all the process holds, and mapped views would
        // add their resident pages to it (as much CPU either way).
        parser.SetMapping(0, 0);
        TListing listing(FPasses == 0 ? &output : nullptr);
        parser.Run(layout, listing, progress, stop);
        if (stop.stop_requested()) return;
        if (FPasses++ == 0) paths = std::move(listing.Paths);
        const TCustodyTracker& custody = *parser.Custody();
        FSigns.insert(FSigns.end(), custody.Signs().begin(), custody.Signs().end());
        groups.insert(groups.end(), custody.LetGo().begin(), custody.LetGo().end());
        FPeakBytes = std::max(FPeakBytes, custody.PeakBytes());
        slots = custody.SlotCount();
    }
    // Groups are read one after another: their items are put back into the order of their conflicts.
    std::sort(FSigns.begin(), FSigns.end(), [](const TDuplicateSign& a, const TDuplicateSign& b) {
        return std::pair(a.Conflict.FileIndex, a.Conflict.LineNumber) <
               std::pair(b.Conflict.FileIndex, b.Conflict.LineNumber);
    });
    WriteSigns(output, paths);
}

// What the items of a read may take of the budget: the signs found by earlier reads are held
// too, until written (half of it at least: the budget is not spent on signs alone).
std::size_t TDuplicateSearch::ItemsBudget(std::size_t held) const {
    return FBudget > 2 * held ? FBudget - held : FBudget / 2;
}

// Both lines of a sign are read back from their files and shown as a history shows them. The
// conflicting lines rise in file and line order; the lines before them are read a batch at a
// time in the order of their places, and kept until shown. The two kinds are read side by side, on
// the search's thread and one more: reading back is mostly waiting on the system, and the
// decoding threads are done by now.
void TDuplicateSearch::WriteSigns(ILogOutput& output, const std::vector<std::string>& paths) {
    const TActionDescriptions descriptions(FOptions.CodePage);
    TLogRecord rec;
    const auto show = [&](std::string_view line, const TLineOrigin& origin, TWarning warning) {
        DecodeLine(rec, line);
        const TReportedLine reported = HistoryLine(rec);
        const std::string_view description = reported.Case ? std::string_view() : descriptions.Of(rec.Action);
        output.AddRecord(ShownRecord(rec, reported, description, warning, origin));
    };
    // A batch's lines are held until shown, in the room the items' table took during the read:
    // an archive is inflated once a batch for the lines before the conflicts, so the fewer the
    // batches, the fewer times it is inflated.
    constexpr std::size_t kSignLinesBytes = 512, kLeastBatch = 4096;  // both lines, their strings
    const std::size_t kBatch = std::max(kLeastBatch, FBudget / kSignLinesBytes);
    TSignLines conflicts(paths);
    for (std::size_t first = 0; first < FSigns.size(); first += kBatch) {
        const std::span<const TDuplicateSign> batch =
            std::span(FSigns).subspan(first, std::min(kBatch, FSigns.size() - first));
        auto conflictLines = std::async(std::launch::async, [&] { return conflicts.Read(batch, &TDuplicateSign::Conflict); });
        std::vector<std::string> before = TSignLines(paths).Read(batch, &TDuplicateSign::Before);
        const std::vector<std::string> conflicting = conflictLines.get();
        for (std::size_t k = 0; k < batch.size(); ++k) {
            show(before[k], batch[k].Before, TWarning::None);
            show(conflicting[k], batch[k].Conflict, TWarning::Duplicate);
        }
    }
}

}  // namespace varn
