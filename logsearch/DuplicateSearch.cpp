#include "DuplicateSearch.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>

#include "ActionCatalogue.h"
#include "ByteScan.h"
#include "ChunkReader.h"
#include "Errors.h"
#include "Follower.h"
#include "GzipStream.h"
#include "LogFiles.h"
#include "OrderedHandOver.h"
#include "Platform.h"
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
// (a larger one would copy many times the lines' bytes; mapped views cost more, their pages
// set up and torn down while two threads read), an archive's more (it is inflated up to the
// line whatever the window).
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
        // A block of 64 bytes at a time, as the read marks line ends (IsLineEnd's bytes).
        for (std::size_t at = 0; at < rest.size(); at += 64) {
            const std::size_t n = rest.size() - at;
            const TByteMarks64 m = n >= 64 ? ClassifyBlock(rest.data() + at) : ClassifyTail(rest.data() + at, n);
            if (m.Ends != 0) {
                FLine = rest.substr(0, at + static_cast<std::size_t>(std::countr_zero(m.Ends)));
                return true;
            }
        }
        FLine = rest;
        return false;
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

// Reads lines by their places, a window per file: kept from line to line (and from batch to
// batch for the conflicting lines, which rise throughout).
class TPlaceReader {
public:
    explicit TPlaceReader(const std::vector<std::string>& paths) : FPaths(paths) {}

    // The line at o, without its end; valid until the next call.
    std::string_view Line(const TLineOrigin& o) {
        if (!FWindow || o.FileIndex != FFile) {
            FFile = o.FileIndex;
            FWindow.emplace(FPaths.at(FFile));
        }
        return FWindow->Line(o.Offset);
    }

private:
    const std::vector<std::string>& FPaths;
    std::optional<TLineWindow> FWindow;
    std::uint32_t FFile = 0;
};

// Lines kept in blocks that never move, so that a line is viewed where it was stored: one
// allocation for thousands of lines.
class TLineStore {
public:
    std::string_view Add(std::string_view line) {
        if (FBlocks.empty() || kBlock - FUsed < line.size()) {
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlock, line.size())));
            FUsed = 0;
        }
        char* to = FBlocks.back().get() + FUsed;
        std::copy(line.begin(), line.end(), to);
        FUsed += line.size();
        return {to, line.size()};
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::size_t FUsed = 0;  // of the last block
};

// The lines before the conflicts of a batch, read on a thread of their own in the order of
// their places (an archive is inflated once for them all). A line before a conflict lies
// before it in the logs, so this read keeps ahead of the conflicting lines, which rise: the
// two are read side by side, and a sign's line waits only when the read is behind.
class TBeforeLines {
public:
    TBeforeLines(const std::vector<std::string>& paths, std::span<const TDuplicateSign> batch)
        : FBatch(batch), FReader(paths), FLines(batch.size()), FRank(batch.size()),
          FThread([this, priority = platform::ThisThreadPriority()](std::stop_token stop) { Read(stop, priority); }) {}
    ~TBeforeLines() { Stop(); }  // the thread is joined as it goes

    // The line before sign k's conflict, once read; throws what its read threw.
    std::string_view Line(std::size_t k) {
        // The ranks are known once a line is read (they are set first).
        const auto read = [&](std::uint32_t done) { return done > 0 && done > FRank[k]; };
        if (!read(FDone.load(std::memory_order_acquire))) {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return read(FDone.load(std::memory_order_relaxed)) || FError || FStop; });
            if (!read(FDone.load(std::memory_order_relaxed))) {
                if (FError) std::rethrow_exception(FError);
                throw std::runtime_error("the read of the lines was stopped");  // only while the batch is dropped
            }
        }
        return FLines[k];
    }

    void Stop() {
        FThread.request_stop();
        Tell([&] { FStop = true; });
    }

private:
    static constexpr std::uint32_t kTellEvery = 256;  // lines read between two wake-ups

    void Read(const std::stop_token& stop, int priority) {
        platform::SetThisThreadPriority(priority);
        try {
            // The places side by side, sorted without looking each up through its sign.
            struct TPlace {
                std::uint32_t File, Sign;
                std::uint64_t Offset;
            };
            std::vector<TPlace> order(FBatch.size());
            for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = {FBatch[k].Before.FileIndex, k, FBatch[k].Before.Offset};
            std::sort(order.begin(), order.end(),
                      [](const TPlace& a, const TPlace& b) { return std::pair(a.File, a.Offset) < std::pair(b.File, b.Offset); });
            for (std::uint32_t r = 0; r < order.size(); ++r) FRank[order[r].Sign] = r;
            for (std::uint32_t r = 0; r < order.size() && !stop.stop_requested(); ++r) {
                const std::uint32_t k = order[r].Sign;
                FLines[k] = FStore.Add(FReader.Line(FBatch[k].Before));
                if ((r + 1) % kTellEvery == 0 || r + 1 == order.size())
                    Tell([&] { FDone.store(r + 1, std::memory_order_release); });
            }
        } catch (...) {
            Tell([&] { FError = std::current_exception(); });
        }
    }

    template <class TChange>
    void Tell(TChange change) {
        {
            std::lock_guard lock(FMutex);
            change();
        }
        FChanged.notify_all();
    }

    std::span<const TDuplicateSign> FBatch;
    TPlaceReader FReader;
    TLineStore FStore;
    std::vector<std::string_view> FLines;       // by sign
    std::vector<std::uint32_t> FRank;           // of each sign's line, in the order of their places
    std::atomic<std::uint32_t> FDone{0};        // lines read, in that order (the first count set once all ranks are)
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::exception_ptr FError;
    bool FStop = false;
    std::jthread FThread;  // last: stopped and joined before the rest goes
};

// Decodes what a shown line shows.
void Decode(TLogRecord& rec, std::string_view line) {
    TLineColumns cols;
    SplitColumns(line, cols);
    DecodeColumns(rec, cols, kShownColumns);
}

// A run of signs made ready for showing: their conflicting lines decoded and the lines before
// them found (decoded as they are written, which shares the work out between the threads), or
// what their read threw.
struct TSignRun {
    std::size_t Count = 0;  // signs
    std::vector<TLogRecord> Conflicts;
    std::vector<std::string_view> Before;  // in TBeforeLines' store
    std::exception_ptr Error;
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
    WriteSigns(output, paths, stop);
}

// What the items of a read may take of the budget: the signs found by earlier reads are held
// too, until written (half of it at least: the budget is not spent on signs alone).
std::size_t TDuplicateSearch::ItemsBudget(std::size_t held) const {
    return FBudget > 2 * held ? FBudget - held : FBudget / 2;
}

// Both lines of a sign are read back from their files and shown as a history shows them, in
// runs of signs. The lines before the conflicts are read on one thread (TBeforeLines), the
// conflicting lines read and decoded on another, a few runs ahead of the search's thread,
// which decodes the lines before and writes both: the decoding threads are done by now, and
// reading back is mostly system calls.
void TDuplicateSearch::WriteSigns(ILogOutput& output, const std::vector<std::string>& paths, std::stop_token stop) {
    const TActionDescriptions descriptions(FOptions.CodePage);
    const auto show = [&](const TLogRecord& rec, const TLineOrigin& origin, TWarning warning) {
        const TReportedLine reported = HistoryLine(rec);
        const std::string_view description = reported.Case ? std::string_view() : descriptions.Of(rec.Action);
        output.AddRecord(ShownRecord(rec, reported, description, warning, origin));
    };
    // A batch's lines before the conflicts are held until shown, in the room the items' table
    // took during the read: an archive is inflated once a batch for them, so the fewer the
    // batches, the fewer times it is inflated.
    constexpr std::size_t kSignLinesBytes = 512, kLeastBatch = 4096;  // a sign's line before, its place and view
    const std::size_t kBatch = std::max(kLeastBatch, FBudget / kSignLinesBytes);
    constexpr std::size_t kRun = 1024, kRunsAhead = 4;
    TPlaceReader conflicts(paths);
    for (std::size_t first = 0; first < FSigns.size(); first += kBatch) {
        const std::span<const TDuplicateSign> batch =
            std::span(FSigns).subspan(first, std::min(kBatch, FSigns.size() - first));
        TOrderedHandOver order(kRunsAhead, stop);
        std::vector<TSignRun> runs(kRunsAhead);
        TBeforeLines before(paths, batch);
        const auto prepare = [&](std::size_t number, TSignRun& run) {
            const std::size_t first = number * kRun;
            run.Conflicts.resize(run.Count);
            run.Before.resize(run.Count);
            for (std::size_t k = 0; k < run.Count; ++k) {
                Decode(run.Conflicts[k], conflicts.Line(batch[first + k].Conflict));
                run.Before[k] = before.Line(first + k);
            }
        };
        std::jthread preparing([&, priority = platform::ThisThreadPriority()] {
            platform::SetThisThreadPriority(priority);  // a window's search runs below normal
            const std::size_t count = (batch.size() + kRun - 1) / kRun;
            while (const std::optional<std::size_t> number = order.Claim()) {
                if (*number == count) {
                    order.End(*number);
                    break;
                }
                TSignRun& run = runs[*number % kRunsAhead];
                run.Count = std::min(kRun, batch.size() - *number * kRun);
                try {
                    prepare(*number, run);
                } catch (...) {
                    run.Error = std::current_exception();
                }
                order.Ready(*number);
            }
        });
        // Whatever ends the writing (an output that fails) stops the threads before the runs go.
        const struct TStopAll {
            TOrderedHandOver& Order;
            TBeforeLines& Before;
            ~TStopAll() {
                Order.Stop();
                Before.Stop();
            }
        } stopAll{order, before};
        TLogRecord rec;
        while (const std::optional<std::size_t> number = order.Next()) {
            const TSignRun& run = runs[*number % kRunsAhead];
            if (run.Error) std::rethrow_exception(run.Error);  // the first error ends the writing
            for (std::size_t k = 0; k < run.Count; ++k) {
                const TDuplicateSign& sign = batch[*number * kRun + k];
                Decode(rec, run.Before[k]);
                show(rec, sign.Before, TWarning::None);
                show(run.Conflicts[k], sign.Conflict, TWarning::Duplicate);
            }
        }
        if (stop.stop_requested()) return;
    }
}

}  // namespace varn
