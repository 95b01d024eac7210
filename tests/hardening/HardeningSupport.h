#pragma once
// Helpers of the hardening tests: a search with hooks into its output, the line splitting
// and date rules the tests predict errors with, and a shell runner for the command line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "SearchRun.h"
#include "TestSupport.h"

namespace varn::test {

// A search with all six options on; the hooks run inside the sink, so a test can change
// the directory after the listing (OnFileName) or while a file is read (OnLine).
class THookedSearch : public TCollect {
public:
    void AddFileName(std::string_view name, std::string_view path) override;
    void AddLine(std::string_view line, const TLineOrigin& origin) override;
    // The error that ended the search, or nullopt when it completed.
    std::optional<ELogError> Run(const TTempDir& dir, const std::string& nick = "alice",
                                 const std::string& types = "");
    std::optional<TLogParser> Parser;  // the last search's
    std::function<void(std::string_view)> OnFileName, OnLine;
};

// A kind of directory entry that is not a readable file, and the reason its open gives.
struct TEntryKind {
    const char* What;
    void (*Make)(const std::filesystem::path&);
    const char* Reason;
};
// Directory, named pipe, dangling link, link to a device, link loop, socket, link to a
// directory, link to a pipe.
const std::vector<TEntryKind>& UnreadableKinds();
void MakeFifo(const std::filesystem::path& p);

// A report line's item id, or -1 for another line.
std::int64_t ReportedId(const std::string& line);
std::vector<std::int64_t> ReportedIds(const std::vector<std::string>& lines);

// A buy line of Alice with this item id; pad adds that many blanks before column 2's number.
std::string BuyLine(int id, std::size_t pad = 0);

// Appends lines, each with CR LF, to a file (made when missing).
void AppendLines(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Lines as the reader ends them: at CR, LF, CR LF or NUL; a final line end adds no line.
std::vector<std::string_view> SplitLines(std::string_view bytes);

// The message the date decoding gives for this line, or nullopt when the date is good.
std::optional<std::string> DateError(std::string_view line);

}  // namespace varn::test
