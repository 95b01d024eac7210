// The built varn-logsearch with stdout and stderr on one terminal, as a user runs it.
// A pseudo-terminal is POSIX's; wine has no console to stand in for it.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

struct TTerminalRun {
    std::string Bytes;  // everything the terminal received
    int Status = -1;
};

// With stdoutThroughPipe, stdout goes through a pipe to a reader that drops it, as to a
// pager: only stderr reaches the terminal.
TTerminalRun RunOnTerminal(const std::vector<std::string>& args, bool stdoutThroughPipe = false) {
    static char shell[] = "/bin/sh", command[] = "-c", pipeline[] = "\"$0\" \"$@\" | cat > /dev/null";
    std::vector<char*> argv;
    if (stdoutThroughPipe) argv = {shell, command, pipeline};
    argv.push_back(const_cast<char*>(VARN_LOGSEARCH_EXE));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    TTerminalRun run;
    if (pid < 0) return run;
    char buf[65536];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) run.Bytes.append(buf, n);
    close(master);  // read ends with EIO once the child has gone
    int status = 0;
    waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// What a terminal shows for these bytes: CR returns to the line's start, ESC[K erases to its
// end, LF starts a new line, anything else overwrites the cell under the cursor.
std::vector<std::string> Screen(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t col = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            col = 0;
        } else if (c == '\n') {
            lines.push_back(line);
            line.clear();
            col = 0;
        } else if (bytes.compare(i, 3, "\033[K") == 0) {
            line.resize(col);
            i += 2;
        } else {
            if (col < line.size()) line[col] = c;
            else line.push_back(c);
            ++col;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(TerminalOutput, ResultLinesNeverShareAScreenLineWithProgress) {
    // Several files, each reporting more than the output block holds, so progress is drawn
    // between files while results are still being written.
    test::TTempDir dir;
    for (int f = 1; f <= 4; ++f) {
        std::vector<std::string> lines;
        for (int i = 0; i < 9000; ++i)
            lines.push_back(MakeLine({.Action = 901, .ItemId = f * 100000 + i}));
        dir.WriteLines(std::to_string(f) + "_cached.log", lines);
    }
    const auto expected = test::RunCli({"--nick=alice", dir.Str()});
    ASSERT_EQ(expected.Status, 0);

    const auto run = RunOnTerminal({"--nick=alice", dir.Str()});
    EXPECT_EQ(run.Status, 0);
    const std::size_t progress = run.Bytes.find(" of 4 files, ");
    ASSERT_NE(progress, std::string::npos) << "no progress was drawn";
    ASSERT_LT(progress, run.Bytes.find("char Alice")) << "progress was not drawn mid-search";
    std::vector<std::string> shown = Screen(run.Bytes);
    while (!shown.empty() && shown.back().empty()) shown.pop_back();  // the cleared progress line
    const auto want = Lines(expected.Out);
    ASSERT_EQ(shown.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(shown[i], want[i]) << "screen line " << i;
}

// `varn-logsearch ... | less`: the pager shares the terminal, so progress is not drawn unless
// asked for; on a terminal, --no-progress leaves it out.
TEST(TerminalOutput, ProgressStaysOutOfAPagersScreen) {
    test::TTempDir dir;
    for (int f = 1; f <= 3; ++f) dir.WriteLines(std::to_string(f) + "_cached.log", {MakeLine({.Action = 901})});
    const struct {
        std::vector<std::string> flags;
        bool piped, drawn;
    } cases[] = {
        {{}, true, false},
        {{"--progress"}, true, true},
        {{}, false, true},
        {{"--no-progress"}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--nick=alice", dir.Str()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const auto run = RunOnTerminal(args, c.piped);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Bytes.find("3 of 3 files, ") != std::string::npos, c.drawn)
            << "piped " << c.piped << " " << (c.flags.empty() ? "" : c.flags[0]) << ": " << run.Bytes;
        EXPECT_EQ(run.Bytes.find("char Alice") != std::string::npos, !c.piped) << run.Bytes;
    }
}

}  // namespace
#endif
