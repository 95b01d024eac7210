#pragma once
// The live watch after a search: every log it knows is read on from where it was left as
// soon as lines are completed there (yesterday's last line may be finished after today's
// log has begun), a new log joins in name order, and a log cut or replaced is read again
// from its start.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ChunkReader.h"
#include "LineOrigin.h"
#include "LogLayout.h"
#include "Platform.h"

namespace varn {

class ILogOutput;

// Where a file was left: the watch goes on from there.
struct TWatchStart {
    std::uint64_t Offset = 0;     // after the last line read
    std::uint64_t Lines = 0;      // lines read
    bool AfterCR = false;         // the last line ended with a CR (its LF may follow)
};

class TLogWatch {
public:
    // How often the files that change are looked at; the folders are listed again, and the
    // files that stay as they were looked at, every kListEvery looks.
    static constexpr std::chrono::milliseconds kLookEvery{200};
    static constexpr int kListEvery = 5;
    // A file unchanged for this long is no longer held open: a tree of thousands of logs
    // costs no open file each, and is looked at only when the folders are listed.
    static constexpr std::chrono::seconds kQuietAfter = TChunkReader::kLiveQuietTime;

    using TLineHandler = std::function<void(std::string_view line, const TLineOrigin& origin,
                                            const std::string& path)>;

    // files: the search's listing; starts: where the search left each of them.
    TLogWatch(TLogLayout layout, std::vector<TLogFile> files, std::vector<TWatchStart> starts);
    ~TLogWatch();

    // Until a stop request: hands every complete line that comes to onLine (the files in
    // name order, each file's lines in order), new files to the output's listing, notes of
    // files read again to the output's notes; tells the output when it waits. Errors are
    // ELogError, as in a search.
    void Run(ILogOutput& output, const TLineHandler& onLine, std::stop_token stop);

private:
    struct TWatchedFile {
        TLogFile File;
        TWatchStart At;                            // where its next line begins
        std::unique_ptr<TChunkReader> Reader;      // held open while it changes
        std::optional<platform::TEntryIdentity> Identity;  // of the file read so far
        std::optional<std::uint64_t> Size;         // when last looked at
        std::chrono::steady_clock::time_point ChangedAt{};
        bool Finished = false;                     // an archive, read whole
    };

    // Adds the new files of the folders and takes the listing's order for reading.
    void ListAgain(ILogOutput& output);
    // Reads what the file (of this listing index) gained since it was last looked at; the
    // newest file stays open however long it is unchanged.
    void ReadOn(std::size_t index, ILogOutput& output, const TLineHandler& onLine, bool newest);
    // Opens the file where it was left, or from its start when it was cut or replaced (with
    // a note); false when it is not there.
    bool Reopen(TWatchedFile& file, ILogOutput& output);
    // The open file was cut, or another file now has its path.
    static bool Replaced(const TWatchedFile& file);
    // Forgets where the file was left, with a note: it is read again from its start.
    static void ReadAgainFromStart(TWatchedFile& file, ILogOutput& output);
    // Hands out the complete lines the reader gives.
    void HandLines(TWatchedFile& file, std::uint32_t index, const TLineHandler& onLine);

    TLogLayout FLayout;
    std::vector<TWatchedFile> FFiles;                      // in listing order
    std::unordered_map<std::string, std::size_t> FByPath;  // into FFiles
    std::vector<std::size_t> FOrder;                       // reading order: the latest listing's
    TChunkText FText;
};

}  // namespace varn
