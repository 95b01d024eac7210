#pragma once
// Shared helpers of the engine tests: log line builder, collecting sink, temp dirs, CLI runner.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SearchRun.h"
#include "SearchSink.h"
#include "TextReport.h"

namespace varn::test {

// The report's warning lines, spelled out here rather than taken from the engine.
constexpr const char* kItemWarning = "!!!!!!! Warning : Another user get dropped item(s) !";
constexpr const char* kAdenaWarning = "!!!!!!! Warning : May be another user get dropped adena !";

// One item log line with the columns the search reads; the rest are filler.
struct TLine {
    std::string Date = "11/01/2026 10:00:00";
    int Action = 906;
    int ItemType = 80;
    int Amount = 1;
    std::string Name = "Alice";
    std::string Info = "Elf Mystic";
    std::string Peer = "";
    int ItemId = 100;
};
std::string MakeLine(const TLine& l);

// Records everything a search writes; file names are prefixed with "file:".
class TCollect : public TTextLineOutput, public IProgress {
public:
    void AddFileName(std::string_view name, std::string_view /*path*/) override { Lines.push_back("file:" + std::string(name)); }
    void AddLine(std::string_view line, const TLineOrigin& /*origin*/) override { Lines.emplace_back(line); }
    void SetRange(int total) override { Ranges.push_back(total); }
    void SetPosition(int done) override { Positions.push_back(done); }
    std::vector<std::string> Reports() const;  // the lines that are not file names
    std::vector<std::string> Lines;
    std::vector<int> Ranges, Positions;
};

// The bytes of a file, whole.
std::string ReadWholeFile(const std::filesystem::path& path);

// A path from file-system text (UTF-8 on Windows), and back.
std::filesystem::path PathOf(std::string_view text);
std::string TextOf(const std::filesystem::path& path);

// Sets the file's write time an hour back: a finished log, whose unterminated last line is
// a line (a fresher one may still be being written).
void AgeFile(const std::filesystem::path& path);

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    const std::filesystem::path& Path() const { return FPath; }
    std::string Str() const { return TextOf(FPath); }
    // A finished log: written an hour ago, as far as the reader can tell.
    void Write(const std::string& name, const std::string& bytes) const;
    // A log the server may still be writing: written just now.
    void WriteLive(const std::string& name, const std::string& bytes) const;
    void WriteLines(const std::string& name, const std::vector<std::string>& lines,
                    const std::string& eol = "\r\n") const;

private:
    std::filesystem::path FPath;
};

// What a test searches for: all six options on unless it says otherwise.
inline TSearchOptions Options(std::string nick, std::string types = "", TReportOptions report = {}) {
    TSearchOptions options;
    options.NickName = std::move(nick);
    options.ItemTypes = std::move(types);
    options.Report = report;
    return options;
}

// A search with all six options on that collects what it writes.
struct TSearcher {
    std::optional<TLogParser> parser;  // the last search's
    TCollect out;
    void operator()(const std::string& dir, const std::string& nick = "alice",
                    const std::string& types = "") {
        parser.emplace(Options(nick, types));
        parser->Run(dir, out, &out);
    }
    void operator()(const TTempDir& dir, const std::string& nick = "alice",
                    const std::string& types = "") {
        (*this)(dir.Str(), nick, types);
    }
};

struct TCliResult {
    std::string Out, Err;
    int Status = -1;
};
// Runs the built varn-logsearch with these arguments; its stdout goes to stdoutTarget when
// one is given (and Out stays empty), else it is captured in Out. It runs in workDir when
// one is given, else in the tests' own working directory.
TCliResult RunCli(const std::vector<std::string>& args, const std::string& stdoutTarget = "",
                  const std::string& workDir = "");

// Runs it with stdout into a pipe that is closed once a line has been read, as `| head -1`
// does; Out holds what was read. Status is as a shell tells it: 128 + the signal's number
// for a program a signal ended. With ignoreBrokenPipeSignal it starts with SIGPIPE ignored
// (POSIX; Windows has no such signal).
TCliResult RunCliIntoClosedPipe(const std::vector<std::string>& args, bool ignoreBrokenPipeSignal = false);

#ifdef _WIN32
// Runs it with this text after its name as the command line, split by the Windows rule.
TCliResult RunCliCommandLine(const std::string& arguments);
#endif

}  // namespace varn::test
