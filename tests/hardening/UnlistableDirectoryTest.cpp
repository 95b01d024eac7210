// A directory that exists but cannot be listed is an error, never an empty result. Root
// lists every directory, so where the tests run as root the checks run in a child process
// that has given up root first.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Errors.h"
#include "HardeningSupport.h"
#include "SearchRun.h"

using namespace varn;
using namespace varn::test;

namespace {

constexpr uid_t kNobody = 65534;

// Runs check in a child process as an ordinary user; its text comes back ("" when all is
// well, else what went wrong). Sets skip when there is no way to be an ordinary user.
std::string AsOrdinaryUser(const std::function<std::string()>& check, std::string& skip) {
    if (::geteuid() != 0) return check();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string text;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) text = std::string("\x01") + std::strerror(errno);
        else text = check();
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!text.empty() && text[0] == '\x01') {
        skip = "cannot drop root to uid 65534: " + text.substr(1);
        return "";
    }
    if (!WIFEXITED(status)) return "the child process died";
    return text;
}

// A log directory of the given mode inside a directory every user may pass through.
struct TUnlistable {
    TTempDir Top;
    std::string Dir;
    explicit TUnlistable(mode_t mode) : Dir((Top.Path() / "logs").string()) {
        std::filesystem::create_directory(Dir);
        std::ofstream(Dir + "/x_cached.log", std::ios::binary) << BuyLine(1) << "\r\n";
        ::chmod(Top.Path().c_str(), 0711);
        ::chmod(Dir.c_str(), mode);
    }
    ~TUnlistable() { ::chmod(Dir.c_str(), 0700); }
};

TEST(UnlistableDirectory, EndsTheSearchWithTheSystemsReason) {
    for (const mode_t mode : {mode_t{0711}, mode_t{0700}, mode_t{0311}}) {
        TUnlistable logs(mode);
        std::string skip;
        const std::string problem = AsOrdinaryUser(
            [&]() -> std::string {
                TLogParser parser(test::Options("alice"));
                TCollect out;
                try {
                    parser.Run(logs.Dir, out, &out);
                } catch (const ELogError& e) {
                    const std::string expected =
                        "Cannot open directory \"" + logs.Dir + "\". " + std::strerror(EACCES);
                    if (e.what() != expected) return std::string("message: ") + e.what();
                    return out.Lines.empty() ? "" : "lines were written";
                }
                return "no error; lines: " + std::to_string(out.Lines.size());
            },
            skip);
        if (!skip.empty()) GTEST_SKIP() << skip;
        EXPECT_EQ(problem, "") << "mode " << std::oct << mode;
    }
}

TEST(UnlistableDirectory, CommandLineSaysSoAndExitsWithTwo) {
    TUnlistable logs(0711);
    std::string skip;
    const std::string problem = AsOrdinaryUser(
        [&]() -> std::string {
            const TCliResult r = RunCli({logs.Dir, "--nick", "alice"});
            const std::string expected =
                "Cannot open directory \"" + logs.Dir + "\". " + std::strerror(EACCES) + "\n";
            if (r.Status != 2) return "status " + std::to_string(r.Status);
            if (r.Out != "") return "stdout: " + r.Out;
            if (r.Err != expected) return "stderr: " + r.Err;
            return "";
        },
        skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(problem, "");
}

}  // namespace
