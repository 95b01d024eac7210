#pragma once
// The live watch after a search: what the server appends to the last log is read as soon
// as its lines are complete, a new log joins in name order, and a log cut or replaced is
// read again from its start.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ChunkReader.h"
#include "LineOrigin.h"
#include "LogLayout.h"

namespace varn {

class ILogOutput;

// Where the search left the last file: the watch goes on from there.
struct TWatchStart {
    std::uint64_t Offset = 0;     // after the last line read
    std::uint64_t Lines = 0;      // lines read
    bool AfterCR = false;         // the last line ended with a CR (its LF may follow)
};

class TLogWatch {
public:
    // How often the files are looked at, and the folders listed again.
    static constexpr std::chrono::milliseconds kLookEvery{200};
    static constexpr int kListEvery = 5;  // looks

    using TLineHandler = std::function<void(std::string_view line, const TLineOrigin& origin,
                                            const std::string& path)>;

    // files: the search's listing; the last of them is read on from start.
    TLogWatch(TLogLayout layout, std::vector<TLogFile> files, const TWatchStart& start);
    ~TLogWatch();

    // Until a stop request: hands every complete line that comes to onLine, new files to the
    // output's listing, notes of files read again to the output's notes; tells the output
    // when it waits. Errors are ELogError, as in a search.
    void Run(ILogOutput& output, const TLineHandler& onLine, std::stop_token stop);

private:
    // Reads what the current file gained; true when a line came.
    bool ReadNew(ILogOutput& output, const TLineHandler& onLine);
    // Opens the current file at offset (a cut or replaced one from its start).
    void Open(std::uint64_t offset, bool afterCR);
    // The file was cut or replaced since it was read: read it again from its start.
    bool Replaced();
    // Adds the new files of the folders; moves on to the next file when there is one.
    void ListAgain(ILogOutput& output);

    TLogLayout FLayout;
    std::vector<TLogFile> FFiles;
    std::set<std::string> FKnown;  // paths listed
    std::size_t FCurrent = 0;
    std::unique_ptr<TChunkReader> FReader;
    std::uint64_t FLines = 0;
    TChunkText FText;
};

}  // namespace varn
