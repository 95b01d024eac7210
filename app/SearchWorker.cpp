#include "DuplicateSearch.h"
#include "SearchWorker.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

#include "CodePage.h"
#include "ErrorMessage.h"
#include "LogFiles.h"
#include "PackedRecord.h"
#include "Platform.h"
#include "SearchRun.h"
#include "StopPolling.h"
#include "TextReport.h"

namespace varn {

namespace {

// The most records the search packs before it hands them to the window's thread.
constexpr std::size_t kHandOverRecords = 1024;

}  // namespace

const TCodePage& LogCodePage() { return TCodePage::Default(); }

std::string ToFileSystemText(const QString& path) {
#ifdef _WIN32
    // Not the local 8-bit code page, which would lose characters; from the UTF-16 as it
    // stands, so that even an unpaired surrogate reaches the file system again.
    return platform::Utf8FromWide(path.toStdWString());
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString FromFileSystemText(std::string_view text) {
#ifdef _WIN32
    return QString::fromStdString(platform::ForDisplay(text));
#else
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
#endif
}

TLogLayout TSearchRequest::Layout() const {
    TLogLayout layout{.Dirs = {Dir}, .Recursive = Recursive, .Archives = Archives};
    layout.Dirs.insert(layout.Dirs.end(), MoreDirs.begin(), MoreDirs.end());
    return layout;
}

// Runs on the search thread: converts what the parser writes and leaves it in the buffer.
class TSearchWorker::TSink : public ILogOutput, public IProgress {
public:
    TSink(TSearchWorker& worker, std::stop_token stop) : FWorker(worker), FStop(std::move(stop)) {}

    void AddFileName(std::string_view name, std::string_view path) override {
        if (FWorker.FRecords) HandOver();  // the records before it first
        std::unique_lock lock(FWorker.FMutex);
        if (!WaitForRoom(lock)) return;
        FWorker.FPendingFiles.emplace_back(path);
        if (FWorker.FRecords) {
            FWorker.FPendingNames.emplace_back(name);
            FWorker.FPendingNamesAt.push_back(static_cast<std::uint32_t>(FWorker.FPendingRecords.Count()));
        } else {
            // A name with line breaks (a file system may allow them) is stored as several lines.
            const auto lines = 1 + std::count(name.begin(), name.end(), '\n');
            FWorker.FPending.append(name).push_back('\n');
            FWorker.FPendingOrigins.insert(FWorker.FPendingOrigins.end(), lines, kNoOrigin);
        }
        Added(1);
    }
    // The text printer's lines of the record, made before the lock is taken and handed over
    // under one lock; or with TSearchTuning::Records the record itself, packed, which is
    // all the search thread does for it. They wait for room, which bounds the records too.
    void AddRecord(const TReportRecord& record) override {
        if (FWorker.FRecords) return AddPacked(record);
        FText.clear();
        int lines = 0;
        FPrinter.Lines(record, [&](std::string_view line) {
            FWorker.FCodePage.AppendUtf8(FText, line);
            FText.push_back('\n');
            ++lines;
        });
        std::unique_lock lock(FWorker.FMutex);
        if (!WaitForRoom(lock)) return;
        FWorker.FPending += FText;
        FWorker.FPendingOrigins.insert(FWorker.FPendingOrigins.end(), lines, record.Origin);
        Added(lines);
    }
    void Waiting() override { HandOver(); }
    // The records packed and not yet handed over.
    void HandOver() {
        if (FPacked.Empty()) return;
        const int records = static_cast<int>(FPacked.Count());
        std::unique_lock lock(FWorker.FMutex);
        if (WaitForRoom(lock)) {
            FWorker.FPendingRecords.Take(FPacked);
            FWorker.FAllTaken.store(false, std::memory_order_relaxed);
            Added(records);
        }
        FPacked.Clear();
    }
    void SetRange(int total) override {
        FTotal = total;
        std::lock_guard lock(FWorker.FMutex);
        FWorker.FRange = total;
    }
    void SetPosition(int done) override {
        FDone = done;
        std::lock_guard lock(FWorker.FMutex);
        FWorker.FPositions.push_back(done);
    }
    // Every file has been read to its end (none at all counts).
    bool ReachedEnd() const { return FTotal >= 0 && FDone == FTotal; }
    bool ListedNone() const { return FTotal == 0; }
    bool DroppedLines() const { return FDropping; }

private:
    // Waiting for the window to take lines keeps memory bounded when it falls behind. False
    // when stopping: the run ends at its next check, and no line after this one is kept
    // either, so that the lines so far never have a gap.
    bool WaitForRoom(std::unique_lock<std::mutex>& lock) {
        if (FDropping) return false;
        const auto room = [this] { return FWorker.FPendingLines < FWorker.FMaxPendingLines; };
        if (!WaitUnlessStopped(FWorker.FTaken, lock, FStop, room)) FDropping = true;
        return !FDropping;
    }
    void Added(int lines) {
        FWorker.FPendingLines += lines;
        if (FWorker.FPendingLines >= FWorker.FMaxPendingLines && !FWorker.FFlushPosted) {
            FWorker.FFlushPosted = true;  // full: the window takes it without waiting for its timer
            QMetaObject::invokeMethod(&FWorker, &TSearchWorker::Flush, Qt::QueuedConnection);
        }
    }

    // Packed here, off the lock, and handed over a run at a time: when the run is long,
    // when the window has taken all it was given (so that records found far apart reach it
    // at once), before a file name, and when the search waits or ends.
    void AddPacked(const TReportRecord& record) {
        FPacked.Add(record);
        if (FPacked.Count() >= kHandOverRecords || FWorker.FAllTaken.load(std::memory_order_relaxed)) HandOver();
    }

    TSearchWorker& FWorker;
    std::stop_token FStop;
    bool FDropping = false;
    TTextPrinter FPrinter;
    std::string FText;  // a record's lines, before they are handed over
    TPackedRecords FPacked;  // packed and not yet handed over
    int FTotal = -1, FDone = 0;
};

TSearchWorker::TSearchWorker(TSearchRequest request, const TSearchTuning& tuning, QObject* parent)
    : QObject(parent),
      FCodePage(request.Options.CodePage),
      FMaxPendingLines(tuning.MaxPendingLines),
      FRecords(tuning.Records) {
    connect(&FTimer, &QTimer::timeout, this, &TSearchWorker::Flush);
    FTimer.start(tuning.FlushIntervalMs);
    FThread = std::jthread([this, request = std::move(request)](std::stop_token stop) mutable {
        Search(std::move(stop), std::move(request));
    });
}

TSearchWorker::~TSearchWorker() {
    FThread.request_stop();
    if (FThread.joinable()) FThread.join();
}

void TSearchWorker::Search(std::stop_token stop, TSearchRequest request) {
    // Below the window's thread (the pipeline's workers follow), so that a search that
    // keeps every core busy never delays repaints and input; at full speed when idle.
    platform::LowerThisThreadPriority();
    TSearchEnd end;
    TSink sink(*this, stop);
    const TLogLayout layout = request.Layout();
    try {
        if (request.Duplicates) {
            TDuplicateSearch search(request.Options);
            search.Run(layout, sink, &sink, stop);
        } else {
            TLogParser parser(request.Options);
            parser.Run(layout, sink, &sink, stop,
                       request.Watch ? TLogParser::TRunMode::Watch : TLogParser::TRunMode::Search);
        }
    } catch (const ELogError& e) {
        const TErrorMessage text = ErrorMessage(e, FCodePage);
        end.Message = text.Text;
        end.Detail = text.Detail;
    } catch (const std::exception& e) {
        end.Message = QString::fromUtf8(e.what());
    }
    sink.HandOver();
    // A stop asked for after the last file was read stopped nothing.
    end.Stopped = end.Message.isEmpty() && stop.stop_requested() && (!sink.ReachedEnd() || sink.DroppedLines());
    if (end.Message.isEmpty() && sink.ListedNone()) {
        // Here, off the window's thread: it lists the sub-folders, which may be slow.
        QStringList lines;
        for (const std::string& dir : layout.Dirs)
            for (const std::string& line : NoLogFilesMessage(dir)) lines.append(QString::fromStdString(line));
        end.NoLogFiles = lines.join(u'\n');
    }
    {
        std::lock_guard lock(FMutex);
        FDone = true;
        FEnd = std::move(end);
    }
    QMetaObject::invokeMethod(this, &TSearchWorker::Flush, Qt::QueuedConnection);
}

void TSearchWorker::Flush() {
    std::string lines;
    std::vector<TLineOrigin> origins;
    std::vector<std::string> files;
    // The records' buffers go back and forth between the search and this thread, each
    // keeping its room: a buffer made anew for every batch cost page faults for every byte.
    TPackedRecords records;
    std::swap(records, FTakenRecords);
    std::vector<std::string> names;
    std::vector<std::uint32_t> namesAt;
    int lineCount = 0;
    std::optional<int> range;
    std::vector<int> positions;
    bool done = false;
    {
        std::lock_guard lock(FMutex);
        lines.swap(FPending);
        origins.swap(FPendingOrigins);
        files.swap(FPendingFiles);
        std::swap(records, FPendingRecords);
        names.swap(FPendingNames);
        namesAt.swap(FPendingNamesAt);
        lineCount = std::exchange(FPendingLines, 0);
        range = std::exchange(FRange, std::nullopt);
        positions.swap(FPositions);
        done = FDone;
        FFlushPosted = false;
        FAllTaken.store(true, std::memory_order_relaxed);
    }
    FTaken.notify_all();
    if (lineCount > 0) {
        const bool first = !std::exchange(FBatchSent, true);
        if (FRecords) {
            const std::string_view bytes = records.Bytes();
            const TLineBatch batch{.Lines = QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                   .Files = files,
                                   .StartsSearch = first,
                                   .Lengths = records.Lengths()};
            emit RecordsReady({.Records = batch,
                               .Flags = records.Flags(),
                               .Drops = records.Drops(),
                               .Names = names,
                               .NamesAt = namesAt});
        } else {
            emit LinesReady({.Lines = QByteArrayView(lines.data(), static_cast<qsizetype>(lines.size())),
                             .Origins = origins,
                             .Files = files,
                             .StartsSearch = first});
        }
        // The search fills the same buffers again rather than growing new ones.
        lines.clear();
        origins.clear();
        std::lock_guard lock(FMutex);
        if (FPending.empty()) FPending.swap(lines);
        if (FPendingOrigins.empty()) FPendingOrigins.swap(origins);
    }
    records.Clear();
    std::swap(FTakenRecords, records);
    if (range) emit RangeChanged(*range);
    for (const int position : positions) emit PositionChanged(position);
    if (done && !FFinished) {
        FFinished = true;
        FTimer.stop();
        emit Finished(FEnd);
    }
}

}  // namespace varn
