// A whole search over one log file, read in blocks and decoded on worker threads as Run does
// it, against the plain path: the file split into lines by the reader's rules and each line
// given to ScanLine. Both must write the same lines from the same log lines (line number and
// offset) and stop at the same bad date.
//
// Input: one byte of option flags (bit 6: two decoding threads; bit 7: an investigation,
// whose nickname line is a list of item ids and whose item-type line holds the first and
// last day as DD/MM/YYYY, either of them optional), one byte for the block size, a nickname
// line, an item-type line, then the file's bytes.
#include <unistd.h>

#include <algorithm>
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

// The plain path: lines end at CR, LF, CR LF or NUL; a final line end adds no line.
TOutcome ScanPlainly(unsigned flags, const std::string& nick, const std::string& types,
                     std::string_view bytes) {
    varn::TLogParser parser(Options(flags, nick, types));
    TRecorder out;
    out.AddFileName("x_cached.log", "x_cached.log");
    parser.SetOutput(out);
    TOutcome outcome;
    std::int64_t lineNo = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t end =
            std::min(bytes.find_first_of(std::string_view("\r\n\0", 3), i), bytes.size());
        ++lineNo;
        try {
            parser.ScanLine(bytes.substr(i, end - i), {0, static_cast<std::uint64_t>(lineNo), i});
        } catch (const varn::ELogError& e) {
            outcome.Error = e.what();
            outcome.ErrorLine = lineNo;
            break;
        }
        i = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    outcome.Lines = std::move(out.Lines);
    return outcome;
}

TOutcome Search(unsigned flags, std::size_t blockSize, const std::string& nick,
                const std::string& types) {
    varn::TLogParser parser(Options(flags, nick, types));
    parser.SetDecodeThreads(flags & 64 ? 2 : 1);
    parser.SetBlockSize(blockSize);
    TRecorder out;
    TOutcome outcome;
    try {
        parser.Run(WorkDir().string(), out, nullptr);
    } catch (const varn::ELogError& e) {
        outcome.Error = e.what();
        outcome.ErrorLine = e.LineNumber();
        if (e.FileName() != (WorkDir() / "x_cached.log").string()) std::abort();
    }
    outcome.Lines = std::move(out.Lines);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned flags = data[0];
    const std::size_t blockSize = 1 + data[1] % 128;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string nick(TakeLine(rest)), types(TakeLine(rest));

    std::ofstream(WorkDir() / "x_cached.log", std::ios::binary | std::ios::trunc)
        .write(rest.data(), static_cast<std::streamsize>(rest.size()));
    if (Search(flags, blockSize, nick, types) != ScanPlainly(flags, nick, types, rest)) std::abort();
    return 0;
}
