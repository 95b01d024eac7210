#pragma once
// TLogParser, one search run: it lists the directory's log files, reads them through the
// chunk pipeline and hands every line that can matter, in file and line order, to the line
// selection rules and the follower, and hands the records of the report lines to its
// output; it reports progress and stops when asked.
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ActionCatalogue.h"
#include "ChunkReader.h"
#include "CustodyTracker.h"
#include "Follower.h"
#include "LogLayout.h"
#include "LogWatch.h"
#include "LogRecord.h"
#include "SearchOptions.h"
#include "SearchSink.h"
#include "SelectionRules.h"

namespace varn {

struct TChunkDigest;
struct TChunkFile;
struct TChunk;
class TChunkSource;
struct TLineDigest;
using TStringList = std::vector<std::string>;

class TLogParser {
public:
    // One search for what the options ask; the parser keeps what it needs of them.
    explicit TLogParser(const TSearchOptions& options);
    // The duplicates search of one group of items: instead of reporting, every line of an item
    // of the group goes through the custody rule, and the items' first conflicts are kept
    // (Custody().Signs()) within the memory budget. Of the options, the code page and the
    // date range apply. The items' table starts with startSlots slots (a later read of the
    // logs starts where the one before ended), or small.
    TLogParser(const TSearchOptions& options, TItemGroup group, std::size_t budgetBytes,
               std::size_t startSlots = 0);
    TLogParser(const TLogParser&) = delete;  // the follower and the digest refer to its rules
    TLogParser& operator=(const TLogParser&) = delete;

    // Searches the "*cached*.log" files of dir.
    // Errors (ELogError and its kinds) end the search and carry the file and line.
    // A stop request ends the search quietly between lines.
    void Run(const std::string& dir, ILogOutput& output, IProgress* progress,
             std::stop_token stop = {});
    // The same over the files of several folders or a tree (LogLayout.h). A Watch goes on
    // after the last file until the stop request: lines appended to it are searched as
    // they are completed, new files join in name order (LogWatch.h).
    enum class TRunMode { Search, Watch };
    void Run(const TLogLayout& layout, ILogOutput& output, IProgress* progress,
             std::stop_token stop = {}, TRunMode mode = TRunMode::Search);

    // Line by line, without the reading ahead and the digest of whole chunks: the plain
    // path that the tests hold Run to. Lines go to the output given here.
    void SetOutput(ILogOutput& output) { FOutput = &output; }
    // Lines of one file, numbered from 1, without offsets.
    void ScanLines(const TStringList& lines);
    void ScanLine(std::string_view line, const TLineOrigin& origin = {});
    bool SelectLine(const TLogRecord& rec) const { return FFollower.SelectLine(rec); }
    // Hands out the record of a selected line (with its warning), and follows its item;
    // in an item history, the line of any action.
    void ReportLine(const TLogRecord& rec, const TLineOrigin& origin = {});

    // Threads that decode lines during Run: 0 (the default) one per core and one more, 1
    // decodes on the calling thread. Selection and reporting stay in file and line order either way.
    void SetDecodeThreads(unsigned threads) { FDecodeThreads = threads; }
    // Bytes read from a file at a time.
    void SetBlockSize(std::size_t bytes) { FBlockSize = bytes; }
    // A longer line ends the search (ELogError, LineTooLong).
    void SetMaxLineSize(std::size_t bytes) { FMaxLineSize = bytes; }
    // Lines of files with at least minBytes left to read are read in place, from mapped views
    // of windowBytes (TChunkReader::MapWindows); windowBytes 0 reads every file.
    void SetMapping(std::size_t windowBytes, std::uint64_t minBytes) {
        FMapWindow = windowBytes;
        FMapMinBytes = minBytes;
    }

    // The custody of the items of a history or a duplicates search.
    const TCustodyTracker* Custody() const { return FCustody ? &*FCustody : nullptr; }

    const TStringList& ItemTypes() const { return FRules.ItemTypes().Texts(); }
    const TCountedSet& TrackedIds() const { return FFollower.TrackedIds(); }
    const TCountedSet& TrackedAdena() const { return FFollower.TrackedAdena(); }
    // Report lines written so far (warnings and the file listing not counted).
    std::uint64_t ReportCount() const { return FReportCount; }

private:
    // Writes the names of the layout's log files and sets the progress range.
    std::vector<TLogFile> ListFiles(const TLogLayout& layout);
    // Reads the files through the pipeline and reports their lines in order; where each
    // file was left (a watch reads on from there).
    std::vector<TWatchStart> ReadFiles(std::vector<std::string> paths, std::stop_token stop);
    // Where the reading stands, carried from chunk to chunk.
    struct TReadState {
        TLineOrigin FileStart;          // of the first line of the file being consumed
        std::uint64_t BytesBefore = 0;  // of the files read whole
        int Files = 0;                  // files begun
        std::vector<TWatchStart> Ends;  // of each file's text consumed
        std::optional<std::size_t> CutFile;  // found cut while it was read in place: it ended
    };
    void ConsumeChunk(const TChunk& chunk, const TChunkDigest& digest, const TChunkSource& source,
                      TReadState& state);
    // Selects and reports the digested lines of one file's text in a chunk in order. Returns
    // where the file was found to end when its text was read in place (see CutEnd in the
    // source): lines that end there or after are not its own, and were dropped.
    std::uint64_t ConsumeLines(const TChunkText& text, const TChunkDigest& digest,
                      std::span<const TLineDigest> lines, const TChunkFile& file,
                      const std::string& path, const TLineOrigin& fileStart);
    void ReportProgress(const TChunkFile& file, TReadState& state);
    // Ends the file inside the text at its last line end before cutEnd, as a read would have.
    void EndAtCut(const TChunkText& text, const TChunkFile& file, std::uint64_t cutEnd, TReadState& state);

    const TSelectionRules FRules;  // shared with the decoding threads
    TFollower FFollower;           // on the calling thread only
    std::optional<TActionDescriptions> FDescriptions;  // in an item history
    std::optional<TCustodyTracker> FCustody;  // in an item history or a duplicates search
    bool FSignsOnly = false;                   // a duplicates search: nothing is reported
    ILogOutput* FOutput = nullptr;
    IProgress* FProgress = nullptr;

    TLogRecord FRecord;
    std::uint64_t FReportCount = 0;
    unsigned FDecodeThreads = 0;
    std::size_t FBlockSize = TChunkReader::kDefaultBlockSize;
    std::size_t FMaxLineSize = TChunkReader::kMaxLineSize;
    std::size_t FMapWindow = TChunkReader::kDefaultMapWindow;
    std::uint64_t FMapMinBytes = TChunkReader::kDefaultMapMinBytes;
};

}  // namespace varn
