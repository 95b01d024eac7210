// varn-logsearch against whole expected outputs: each folder of tests/expected holds the
// arguments of one run (args, one a line, UTF-8), the whole stdout and stderr it must
// write and its exit status, and the logs it reads when it needs its own. The program runs
// in the project's folder, so the paths it prints are those of the args file.
//
// A new case: make its folder with args (and logs/), run the program as the test does,
// read the output through, and keep it as stdout, stderr and status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Platform.h"
#include "TestSupport.h"

using namespace varn;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

struct TCase {
    std::string Name;
    std::vector<std::string> Args;
    std::string Out, Err;
    int Status = -1;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    for (const auto& entry : std::filesystem::directory_iterator(VARN_EXPECTED_DIR)) {
        if (!entry.is_directory()) continue;
        const auto& dir = entry.path();
        TCase c;
        c.Name = test::TextOf(dir.filename());
        c.Args = Lines(test::ReadWholeFile(dir / "args"));
        c.Out = test::ReadWholeFile(dir / "stdout");
        c.Err = test::ReadWholeFile(dir / "stderr");
        c.Status = std::stoi(test::ReadWholeFile(dir / "status"));
        // A path the program prints is the directory argument, the system's separator and a
        // name: written with "/" in the files.
        for (const auto& arg : c.Args) {
            // Only a directory argument: a value such as "1" would turn "01/11/2026" into a path.
            if (arg.starts_with("-") || !std::filesystem::is_directory(std::filesystem::path(VARN_SOURCE_DIR) / arg))
                continue;
            const std::string sep(1, platform::kPathSeparator);
            c.Out = ReplaceAll(c.Out, arg + "/", arg + sep);
            c.Err = ReplaceAll(c.Err, arg + "/", arg + sep);
        }
        cases.push_back(std::move(c));
    }
    std::sort(cases.begin(), cases.end(), [](const TCase& a, const TCase& b) { return a.Name < b.Name; });
    return cases;
}

class ExpectedOutput : public ::testing::TestWithParam<TCase> {};

TEST_P(ExpectedOutput, WholeStdoutStderrAndStatus) {
    const TCase& c = GetParam();
    // The logs are finished ones, however recently they were checked out.
    const std::filesystem::path logs = std::filesystem::path(VARN_EXPECTED_DIR) / c.Name / "logs";
    if (std::filesystem::is_directory(logs))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(logs)) test::AgeFile(entry.path());
    const test::TCliResult r = test::RunCli(c.Args, "", VARN_SOURCE_DIR);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpectedOutput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(ExpectedOutputCases, AreThere) { EXPECT_GE(Cases().size(), 10u); }

}  // namespace
