// A whole search over several log files, read in blocks (small files packed into one chunk,
// file boundaries inside it) and decoded on worker threads as Run does it, against the plain
// path: each file split into lines by the reader's rules and each line given to ScanLine.
// Both must write the same lines from the same log lines (file, line number and offset),
// carry the followed items from file to file, and stop at the same bad date of the same file.
//
// Input: one byte of option flags (bit 6: two decoding threads; bit 7: an investigation,
// whose nickname line is a list of item ids and whose item-type line holds the first and
// last day as DD/MM/YYYY, either of them optional), one byte for the block size, a nickname
// line, an item-type line, then the files' bytes, one file from the next parted by a 0x1E
// byte (at most kMaxFiles files; an empty part is an empty file). Bit 7 of the block-size
// byte dates the files an hour back, finished logs; else they were just written, logs still
// being written, whose unterminated last line is not a line yet.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "FuzzOptions.h"
#include "SearchRun.h"
#include "TextReport.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFileSeparator = '\x1e';
constexpr std::size_t kMaxFiles = 8;

class TRecorder : public varn::TTextLineOutput {
public:
    void AddFileName(std::string_view name, std::string_view) override { Lines.push_back("file:" + std::string(name)); }
    void AddLine(std::string_view line, const varn::TLineOrigin& origin) override {
        Lines.emplace_back(line);
        Lines.back() += " @" + std::to_string(origin.FileIndex) + ":" + std::to_string(origin.LineNumber) +
                        ":" + std::to_string(origin.Offset);
    }
    std::vector<std::string> Lines;
};

// What the input asks: the search page's texts, or with bit 7 an item history (ids from the
// nickname line, "5,17") within the days of the item-type line ("01/11/2026 03/11/2026").
varn::TSearchOptions Options(unsigned flags, const std::string& nick, const std::string& types) {
    if (!(flags & 128)) return {.NickName = nick, .ItemTypes = types, .Report = ReportOptions(flags)};
    varn::TSearchOptions options{.Report = ReportOptions(flags)};
    for (std::size_t at = 0; at <= nick.size();) {
        const std::size_t comma = std::min(nick.find(',', at), nick.size());
        options.ItemIds.push_back(static_cast<std::int32_t>(std::strtol(nick.substr(at, comma - at).c_str(), nullptr, 10)));
        at = comma + 1;
    }
    if (types.size() >= 10) options.From = varn::ParseLogDate(std::string_view(types).substr(0, 10));
    if (types.size() >= 21) options.To = varn::ParseLogDate(std::string_view(types).substr(11, 10));
    return options;
}

struct TOutcome {
    std::vector<std::string> Lines;
    std::optional<std::string> Error;
    std::string ErrorFile;
    std::int64_t ErrorLine = 0;
    bool operator==(const TOutcome&) const = default;
};

const fs::path& WorkDir() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "varn-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::atexit([] { fs::remove_all(WorkDir()); });
        return fs::path(tmpl);
    }();
    return dir;
}

std::string_view TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

// The files as the input gives them, written afresh, named so that the listing keeps
// their order: x0_cached.log, x1_cached.log, ...
std::vector<std::string> WriteFiles(std::string_view rest, bool finished) {
    for (const auto& entry : fs::directory_iterator(WorkDir())) fs::remove(entry.path());
    std::vector<std::string> files;
    for (;;) {
        const std::size_t end = files.size() + 1 == kMaxFiles ? rest.size() : rest.find(kFileSeparator);
        const std::string_view bytes = rest.substr(0, end);
        const std::string name = "x" + std::to_string(files.size()) + "_cached.log";
        std::ofstream(WorkDir() / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (finished) fs::last_write_time(WorkDir() / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
        files.emplace_back(bytes);
        if (end >= rest.size()) return files;
        rest.remove_prefix(end + 1);
    }
}

// The plain path: lines end at CR, LF, CR LF or NUL; a final line end adds no line, and the
// bytes after the last one are a line only in a finished file. One parser for every file, as
// one search.
TOutcome ScanPlainly(unsigned flags, const std::string& nick, const std::string& types,
                     const std::vector<std::string>& files, bool finished) {
    varn::TLogParser parser(Options(flags, nick, types));
    TRecorder out;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string name = "x" + std::to_string(f) + "_cached.log";
        out.AddFileName(name, name);
    }
    parser.SetOutput(out);
    TOutcome outcome;
    for (std::uint32_t f = 0; f < files.size() && !outcome.Error; ++f) {
        std::string_view bytes = files[f];
        if (!finished) bytes = bytes.substr(0, bytes.find_last_of(std::string_view("\r\n\0", 3)) + 1);
        std::int64_t lineNo = 0;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t end = std::min(bytes.find_first_of(std::string_view("\r\n\0", 3), i), bytes.size());
            ++lineNo;
            try {
                parser.ScanLine(bytes.substr(i, end - i), {f, static_cast<std::uint64_t>(lineNo), i});
            } catch (const varn::ELogError& e) {
                outcome.Error = e.what();
                outcome.ErrorFile = (WorkDir() / ("x" + std::to_string(f) + "_cached.log")).string();
                outcome.ErrorLine = lineNo;
                break;
            }
            i = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
        }
    }
    outcome.Lines = std::move(out.Lines);
    return outcome;
}

TOutcome Search(unsigned flags, std::size_t blockSize, const std::string& nick,
                const std::string& types) {
    varn::TLogParser parser(Options(flags, nick, types));
    parser.SetDecodeThreads(flags & 64 ? 2 : 1);
    parser.SetBlockSize(blockSize);
    // Odd block sizes read files of more than a page in place, from views of two pages.
    parser.SetMapping(blockSize % 2 ? 2 * 4096 : 0, 0);
    TRecorder out;
    TOutcome outcome;
    try {
        parser.Run(WorkDir().string(), out, nullptr);
    } catch (const varn::ELogError& e) {
        outcome.Error = e.what();
        outcome.ErrorFile = e.FileName();
        outcome.ErrorLine = e.LineNumber();
    }
    outcome.Lines = std::move(out.Lines);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned flags = data[0];
    const std::size_t blockSize = 1 + data[1] % 128;
    const bool finished = (data[1] & 128) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string nick(TakeLine(rest)), types(TakeLine(rest));

    const std::vector<std::string> files = WriteFiles(rest, finished);
    if (Search(flags, blockSize, nick, types) != ScanPlainly(flags, nick, types, files, finished)) std::abort();
    return 0;
}
