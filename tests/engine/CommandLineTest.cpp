// The built varn-logsearch, end to end.
#include <gtest/gtest.h>

#include "Platform.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;
using test::RunCli;

namespace {

TEST(CommandLine, ExampleSearchPrintsListingReportsAndWarnings) {
    const auto r = RunCli({VARN_EXAMPLES_DIR, "--nick", "Stalker"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out.rfind("item_cached_2026-11-01.log\nitem_cached_2026-11-02.log\n"
                          "item_cached_2026-11-03.log\n", 0), 0u);
    EXPECT_NE(r.Out.find("01/11/2026 09:06:17 : char Gremlin (Dwarf Scavenger) get item 80 (1) "
                         "[id: 268430001]\n!!!!!!! Warning : Another user get dropped item(s) !\n\n"),
              std::string::npos);
    EXPECT_NE(r.Out.find("char Ведьма (Dark Elf Mystic) get item 57 (500) [id: 268430777]\n"
                         "!!!!!!! Warning : May be another user get dropped adena !\n\n"),
              std::string::npos);
}

TEST(CommandLine, Utf8NicknameIsConvertedToTheCodePage) {
    const auto r = RunCli({VARN_EXAMPLES_DIR, "--nick=  ВЕДЬМА ", "--types", "365"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("char Ведьма (Dark Elf Mystic) dropped item 365 (1)"), std::string::npos);
}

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
        {{dir.Str() + "/missing"}, 2, "", "Enter the directory with Cached *.log files\n"},
        {{dir.Str() + "/x_cached.log"}, 2, "", "Enter the directory with Cached *.log files\n"},
        {{""}, 2, "", "Enter the directory with Cached *.log files\n"},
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

TEST(CommandLine, SearchErrorKeepsEarlierLinesAndNamesFileAndLine) {
    test::TTempDir dir;
    dir.WriteLines("1_cached.log", {MakeLine({.Action = 901, .ItemId = 1})});
    dir.WriteLines("2_cached.log", {MakeLine({.Action = 901, .ItemId = 2}), "garbage,901",
                                    MakeLine({.Action = 901, .ItemId = 3})});
    const auto r = RunCli({dir.Str(), "--nick", "Alice"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Out.find("[id: 2]\n"), std::string::npos);
    EXPECT_EQ(r.Out.find("[id: 3]"), std::string::npos);
    EXPECT_EQ(r.Err, "'ba' is not a valid integer value\n  in " + dir.Str() +
                         platform::kPathSeparator + "2_cached.log, line 2\n");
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
