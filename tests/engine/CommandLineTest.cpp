// The built varn-logsearch, end to end.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "Arguments.h"
#include "Platform.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;
using test::RunCli;

namespace {

// Whole outputs of the examples and of small logs are in tests/expected (ExpectedOutputTest).

TEST(CommandLine, ExitStatusesAndMessages) {
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 901, .Name = "-dash"})});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{dir.Str(), "--nick=nobody"}, 1, "x_cached.log\n", ""},
        {{dir.Str(), "--nick=-dash", "--no-buy-sell"}, 1, "x_cached.log\n", ""},
        {{dir.Str(), "--nick=-dash"}, 0,
         "x_cached.log\n01/11/2026 10:00:00 : char -dash (Elf Mystic) buy item 80 (1) [id: 100]\n", ""},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.Status, c.status) << c.args.back();
        EXPECT_EQ(r.Out, c.out) << c.args.back();
        EXPECT_EQ(r.Err, c.err) << c.args.back();
    }
    EXPECT_EQ(RunCli({}).Status, 2);
    EXPECT_EQ(RunCli({dir.Str(), "--bogus"}).Status, 2);
    EXPECT_EQ(RunCli({dir.Str(), "--codepage", "NO-SUCH"}).Status, 2);
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--no-get-adena"), std::string::npos);
}

// stderr's lines equal these; one that ends in "*" is a line that begins so.
void ExpectLines(const std::string& text, const std::vector<std::string>& want, const std::string& what) {
    std::vector<std::string> got;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = text.find('\n', from);
        got.push_back(text.substr(from, end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    ASSERT_EQ(got.size(), want.size()) << what << "\n" << text;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const bool prefix = want[i].ends_with('*');
        const std::string expected = prefix ? want[i].substr(0, want[i].size() - 1) : want[i];
        EXPECT_EQ(prefix ? got[i].substr(0, expected.size()) : got[i], expected) << what;
    }
}

std::string Joined(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& a : args) line.append(line.empty() ? "'" : " '").append(a).append("'");
    return line;
}

// What the user is told for the mistakes a new user makes first.
TEST(CommandLine, MistakesAreNamedWithTheSpecifiedLineKept) {
    test::TTempDir dir, empty, nearMisses, nested;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 901})});
    nearMisses.WriteLines("x_cached.txt", {MakeLine({.Action = 901})});
    nearMisses.WriteLines("notes.log", {MakeLine({.Action = 901})});
    for (const char* sub : {"2026-11", "2026-12", "old"}) {
        std::filesystem::create_directory(nested.Path() / sub);
        if (std::string(sub) != "old") nested.WriteLines(std::string(sub) + "/a_cached.log", {MakeLine({})});
    }
    const std::string d = dir.Str(), sep(1, platform::kPathSeparator);
    const std::string enter = "Enter the directory with Cached *.log files";
    const std::string runHelp = "Run with --help for more information.";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> err;
    };
    const Case cases[] = {
        // The directory, and why it cannot be used, beside the specified line.
        {{d + sep + "missing"}, 2, {enter, "varn-logsearch: DIR \"" + d + sep + "missing\": no such directory"}},
        {{d + sep + "x_cached.log"}, 2, {enter, "varn-logsearch: DIR \"" + d + sep + "x_cached.log\": not a directory"}},
        {{""}, 2, {enter, "varn-logsearch: DIR is empty"}},
        {{"--nick=alice", "--", "--bogus"}, 2, {enter, "varn-logsearch: DIR \"--bogus\": no such directory"}},
        // A directory without log files: status 1 as for nothing found, and said.
        {{empty.Str()}, 1, {"varn-logsearch: \"" + empty.Str() + "\" holds no *cached*.log file"}},
        {{nearMisses.Str()}, 1, {"varn-logsearch: \"" + nearMisses.Str() + "\" holds no *cached*.log file"}},
        {{nested.Str(), "--nick=alice"}, 1,
         {"varn-logsearch: \"" + nested.Str() + "\" holds no *cached*.log file",
          "varn-logsearch: sub-folders are not searched; some hold *cached*.log files: \"2026-11\", \"2026-12\""}},
        // Unknown options by name, wherever they stand, whatever else is missing.
        {{"--bogus"}, 2, {"varn-logsearch: unknown option --bogus", runHelp}},
        {{d, "--bogus"}, 2, {"varn-logsearch: unknown option --bogus", runHelp}},
        {{"-V"}, 2, {"varn-logsearch: unknown option -V", runHelp}},
        {{"--Nick", "Stalker", d}, 2, {"varn-logsearch: unknown option --Nick (did you mean --nick?)", runHelp}},
        {{d, "--TYPES=80"}, 2, {"varn-logsearch: unknown option --TYPES (did you mean --types?)", runHelp}},
        {{d, "--nick", "Stalker", "-x", "--bogus"}, 2, {"varn-logsearch: unknown option -x", runHelp}},
        // An option's value is never taken for an option, nor for "/?".
        {{"--nick", "--bogus", d}, 1, {}},
        {{"--nick", "/?", d}, 1, {}},
        {{"--nick", "-dash", d}, 1, {}},
        // Other usage errors keep their own words.
        {{d, "--nick"}, 2, {"--nick: 1 required NAME missing", runHelp}},
        {{}, 2, {"DIR is required", runHelp}},
        {{d, d}, 0, {"varn-logsearch: \"" + d + "\" was searched already: not searched again"}},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.Status, c.status) << Joined(c.args) << "\n" << r.Err;
        ExpectLines(r.Err, c.err, Joined(c.args));
        if (c.status == 2) {
            EXPECT_EQ(r.Out, "") << Joined(c.args);
        }
    }
}

TEST(CommandLine, HelpNamesTheProgramAndSlashQuestionMarkAsksForIt) {
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("\nUsage: varn-logsearch [OPTIONS] DIR...\n"), std::string::npos) << help.Out;
    EXPECT_EQ(help.Err, "");
    for (const auto& args : {std::vector<std::string>{"/?"}, std::vector<std::string>{"/?", "/logs"},
                             std::vector<std::string>{"--nick=x", "/?"}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.Status, 0) << Joined(args);
        EXPECT_EQ(r.Out, help.Out) << Joined(args);
    }
    // "/logs" stays a directory, and "-- /?" names one.
    const auto logs = RunCli({"/no-such-logs"});
    EXPECT_EQ(logs.Status, 2);
    EXPECT_NE(logs.Err.find("DIR \"/no-such-logs\""), std::string::npos) << logs.Err;
    const auto quoted = RunCli({"--", "/?"});
    EXPECT_EQ(quoted.Status, 2);
    EXPECT_NE(quoted.Err.find("DIR \"/?\""), std::string::npos) << quoted.Err;
}

// "D:\logs\" in quotes reaches a Windows program as D:\logs" (\" is a quote inside quotes).
TEST(CommandLine, StrayQuoteEndingTheDirectoryIsReadAsBackslashOnWindows) {
    const std::pair<std::string, std::string> windows[] = {
        {"D:\\logs\"", "D:\\logs\\"},
        {"D:\\logs\"  ", "D:\\logs\\"},  // "D:\logs\" > found.txt in cmd.exe
        {"D:\\logs ", "D:\\logs "},
        {"D:\"", "D:\\"},
        {"\\\\server\\share\\my logs\"", "\\\\server\\share\\my logs\\"},
        {"D:\\logs", "D:\\logs"},
        {"D:\\logs\\", "D:\\logs\\"},
        {"D:\\logs\" --nick x", "D:\\logs\" --nick x"},  // the rest of the line went into it: not guessed at
        {"/logs", "/logs"},
        {"", ""},
    };
    for (const auto& [arg, dir] : windows) EXPECT_EQ(cli::DirectoryFromArgument(arg, true), dir) << arg;
    for (const auto& [arg, dir] : windows) EXPECT_EQ(cli::DirectoryFromArgument(arg, false), arg) << arg;

    test::TTempDir logs;
    logs.WriteLines("x_cached.log", {MakeLine({.Action = 901})});
    const auto r = RunCli({logs.Str() + "\"", "--nick=alice"});
    if (cli::kWindowsCommandLine) {
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out.rfind("x_cached.log\n", 0), 0u) << r.Out;
    } else {
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "Enter the directory with Cached *.log files\nvarn-logsearch: DIR \"" +
                             logs.Str() + "\"\": no such directory\n");
    }
#ifdef _WIN32
    // As typed in a console: the quoted directory with its \ last.
    // A blank before a redirection ("D:\logs\" > found.txt) stays inside the quotes.
    for (const char* end : {"\\\"", "\\\" "}) {
        const auto typed = test::RunCliCommandLine(std::string("--nick=alice \"").append(logs.Str()).append(end));
        EXPECT_EQ(typed.Status, 0) << typed.Err;
        EXPECT_EQ(typed.Out.rfind("x_cached.log\n", 0), 0u) << typed.Out;
    }
    // Options after it went into the directory's text: the message shows it and why.
    const auto swallowed = test::RunCliCommandLine(std::string("\"").append(logs.Str()).append("\\\" --nick=alice"));
    EXPECT_EQ(swallowed.Status, 2);
    ExpectLines(swallowed.Err,
                {"Enter the directory with Cached *.log files",
                 "varn-logsearch: DIR \"" + logs.Str() + "\" --nick=alice\": *",
                 "varn-logsearch: in quotes, \\\" is a quote: end a quoted directory without a \\, "
                 "as in \"D:\\logs\""},
                "swallowed");
#endif
}

#ifndef _WIN32
// A directory behind one that cannot be entered. Root enters every directory, so where the
// tests run as root the program runs as nobody (65534).
TEST(CommandLine, DirectoryBehindAClosedOneIsNamedWithPermissionDenied) {
    test::TTempDir top;
    std::filesystem::permissions(top.Path(), std::filesystem::perms::all & ~std::filesystem::perms::others_write &
                                                 ~std::filesystem::perms::group_write);
    std::filesystem::create_directories(top.Path() / "locked" / "logs");
    std::filesystem::permissions(top.Path() / "locked", std::filesystem::perms::none);
    const std::string dir = top.Str() + "/locked/logs";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDERR_FILENO);
        dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        execl(VARN_LOGSEARCH_EXE, VARN_LOGSEARCH_EXE, dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::permissions(top.Path() / "locked", std::filesystem::perms::owner_all);  // to be removed
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(err, "Enter the directory with Cached *.log files\nvarn-logsearch: DIR \"" + dir +
                       "\": permission denied\n");
}
#endif

// `varn-logsearch ... | head -1`: the reader has gone, the search ends quietly, with the
// status a shell shows for SIGPIPE (128 + 13), on every system.
TEST(CommandLine, ClosedPipeEndsTheSearchQuietly) {
    test::TTempDir dir;
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i) lines.push_back(MakeLine({.Action = 901, .ItemId = i}));
    dir.WriteLines("x_cached.log", lines);  // some 3 MB of output, far more than a pipe holds
    for (const bool ignored : {false, true}) {
        const auto r = test::RunCliIntoClosedPipe({dir.Str(), "--nick=alice"}, ignored);
        EXPECT_EQ(r.Status, 141) << "SIGPIPE ignored: " << ignored;
        EXPECT_EQ(r.Err, "") << "SIGPIPE ignored: " << ignored;
        EXPECT_EQ(r.Out.rfind("x_cached.log\n", 0), 0u);
    }
}

// Progress is drawn on stderr only where asked for or where a terminal shows it; the last
// of --progress and --no-progress wins.
TEST(CommandLine, ProgressOnlyWhereItHelps) {
    test::TTempDir dir;
    dir.WriteLines("1_cached.log", {MakeLine({.Action = 901})});
    dir.WriteLines("2_cached.log", {MakeLine({.Action = 901})});
    const struct {
        std::vector<std::string> flags;
        bool drawn;
    } cases[] = {
        {{}, false},
        {{"--no-progress"}, false},
        {{"--progress"}, true},
        {{"--progress", "--no-progress"}, false},
        {{"--no-progress", "--progress"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{dir.Str(), "--nick=alice"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const auto r = RunCli(args);
        EXPECT_EQ(r.Status, 0) << Joined(args);
        EXPECT_EQ(r.Out.find(" of 2 files"), std::string::npos) << Joined(args);
        EXPECT_EQ(r.Err.find("2 of 2 files, ") != std::string::npos, c.drawn) << Joined(args) << "\n" << r.Err;
    }
}

// "--opt=" and "--opt ''" are the empty value; neither ever takes the next argument instead.
TEST(CommandLine, EmptyOptionValuesNeverTakeTheNextArgument) {
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 901, .ItemType = 57, .ItemId = 1}),
                                    MakeLine({.Action = 906, .ItemType = 80, .ItemId = 2}),
                                    MakeLine({.Action = 906, .ItemType = 57, .Name = "Bob",
                                              .ItemId = 3})});
    const std::string buy1 = "01/11/2026 10:00:00 : char Alice (Elf Mystic) buy item 57 (1) [id: 1]\n",
                      get2 = "01/11/2026 10:00:00 : char Alice (Elf Mystic) get item 80 (1) [id: 2]\n",
                      get3 = "01/11/2026 10:00:00 : char Bob (Elf Mystic) get item 57 (1) [id: 3]\n";
    // With no nickname every pick-up is by "another user".
    const std::string get2Warned = get2 + "!!!!!!! Warning : Another user get dropped item(s) !\n\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string reports;
    };
    const Case cases[] = {
        {{"--types=", "--no-drop-get", dir.Str()}, 0, buy1},
        {{"--types", "", "--no-drop-get", dir.Str()}, 0, buy1},
        {{"--nick=", "--types=57", dir.Str()}, 0, buy1 + get3},
        {{"--nick", "", "--types=57", dir.Str()}, 0, buy1 + get3},
        {{"--nick=", dir.Str()}, 0, buy1 + get2Warned + get3},
        {{"--nick=", "--types=", dir.Str()}, 0, buy1 + get2Warned + get3},
        {{dir.Str(), "--nick=alice", "--types="}, 0, buy1 + get2},
        {{"--nick=Bob", "--types=", "--no-drop-get", dir.Str()}, 1, ""},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(r.Status, c.status) << line;
        EXPECT_EQ(r.Out, "x_cached.log\n" + c.reports) << line;
        EXPECT_EQ(r.Err, "") << line;
    }
    // An empty code page name is refused instead of falling back to the locale's.
    for (const auto& args : {std::vector<std::string>{"--codepage=", dir.Str()},
                             std::vector<std::string>{"--codepage", "", dir.Str()}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("--codepage"), std::string::npos) << r.Err;
    }
}

}  // namespace
