#pragma once
// One search on its own thread. The search writes into a shared buffer; the window's
// thread takes what has come in at short intervals and hands it on in batches, so the
// window repaints and stays usable while a large file is read.
#include <QObject>
#include <QByteArrayView>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "LineStore.h"
#include "LogLayout.h"
#include "PackedRecord.h"
#include "SearchOptions.h"
#include "SearchSink.h"

namespace varn {

// How lines are paced from the search to the window.
struct TSearchTuning {
    int FlushIntervalMs = 50;        // how often lines reach the window
    // The search waits while this many lines are untaken, and a full buffer is taken at once.
    // It bounds one append to the result box (about 20 ms), so the window never freezes.
    int MaxPendingLines = 1 << 15;
    // Hands out each report line as a record (RecordsReady) in place of the text lines: for
    // the windows that show fields rather than text.
    bool Records = false;
};

// The code page of the logs the window searches: the one place it is chosen.
const TCodePage& LogCodePage();

// A path as the engine takes it (file-system text: UTF-8 on Windows, the local 8-bit
// encoding elsewhere), and back; no character is lost either way.
std::string ToFileSystemText(const QString& path);
QString FromFileSystemText(std::string_view text);

// What to search: the directory (file-system text) and what to look for in it.
struct TSearchRequest {
    std::string Dir;
    TSearchOptions Options;
    bool Duplicates = false;  // the duplicates search (its code page and dates) in place of Options'
    // The investigation window's: the folders after Dir, their sub-folders and archives, and
    // the watch after the last file (until a stop request).
    std::vector<std::string> MoreDirs{};
    bool Recursive = false, Archives = false, Watch = false;
    // The window sums the records up by partner, as varn-logsearch --summary counts them
    // (needs a nickname).
    bool Summary = false;

    TLogLayout Layout() const;
};

// A batch of records (TSearchTuning::Records): the records themselves, packed with their
// origins (PackedRecord.h), with their lengths and the paths of the files listed meanwhile;
// each one's flags; the warnings' drop lines; and the names of those files as listed
// (file-system text), each with how many of the batch's records came before it.
struct TRecordBatch {
    TLineBatch Records;
    std::span<const std::uint8_t> Flags;
    std::span<const TPackedDrop> Drops;
    std::span<const std::string> Names;
    std::span<const std::uint32_t> NamesAt;
};

// How a search ended.
struct TSearchEnd {
    QString Message, Detail;  // an error ended it: what, and where; else empty
    bool Stopped = false;     // a stop request ended it before the end of its last file
    QString NoLogFiles;       // it found no log file to read: why, a sentence a line; else empty
};

class TSearchWorker : public QObject {
    Q_OBJECT
public:
    // Starts the search at once. Its parser is made, used and destroyed on the search
    // thread, however the run ends.
    TSearchWorker(TSearchRequest request, const TSearchTuning& tuning, QObject* parent = nullptr);
    ~TSearchWorker() override;  // asks the search to stop and waits for its thread

    // Asks the search to stop between lines; it then ends quietly.
    void RequestStop() { FThread.request_stop(); }

signals:
    // The lines written since the last batch, in UTF-8, each followed by "\n": file names
    // as the file system gives them, log lines converted from the code page; with the
    // origin of each line and the paths of the files listed meanwhile. Valid only during
    // the call.
    void LinesReady(const TLineBatch& batch);
    // With TSearchTuning::Records, in place of LinesReady: the records and file names since
    // the last batch. Valid only during the call.
    void RecordsReady(const TRecordBatch& batch);
    void RangeChanged(int total);
    void PositionChanged(int done);
    // The search has ended.
    void Finished(const TSearchEnd& end);

private:
    class TSink;
    void Search(std::stop_token stop, TSearchRequest request);
    void Flush();  // on the window's thread: hands on everything written so far

    // Shared with the search thread, guarded by FMutex.
    std::mutex FMutex;
    std::condition_variable FTaken;
    std::string FPending;
    std::vector<TLineOrigin> FPendingOrigins;  // one per pending line
    std::vector<std::string> FPendingFiles;
    // With TSearchTuning::Records, in place of the lines: the records, and a name per file.
    TPackedRecords FPendingRecords;
    std::vector<std::string> FPendingNames;
    std::vector<std::uint32_t> FPendingNamesAt;
    int FPendingLines = 0;  // lines, or records and names
    std::optional<int> FRange;
    std::vector<int> FPositions;
    bool FDone = false;
    bool FFlushPosted = false;  // a full buffer has asked the window's thread to take it
    // The window's thread has taken every record handed over: the next one is handed at once.
    std::atomic<bool> FAllTaken{true};
    TSearchEnd FEnd;

    const TCodePage FCodePage;  // the parser's, for the lines and messages it writes
    const int FMaxPendingLines;
    const bool FRecords;
    bool FFinished = false;  // Finished has been emitted (window's thread only)
    bool FBatchSent = false;  // a batch has gone out (window's thread only)
    TPackedRecords FTakenRecords;  // room for the records of the next batch (window's thread only)
    QTimer FTimer;
    std::jthread FThread;  // last: joined before the buffer goes
};

}  // namespace varn
