// The digest reads a line's action as the integer rules read it, however it is written,
// in chunks whose marks it builds and in chunks a long line makes it split line by line;
// it checks every line's date, however much of it the lines before share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScanTestSupport.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

// A buy line (reported for its character) with the action column written as given.
std::string LineWithAction(const std::string& action, int itemId) {
    std::string line = MakeLine({.Action = 901, .ItemId = itemId});
    const std::size_t first = line.find(',');
    return line.replace(first + 1, line.find(',', first + 1) - first - 1, action);
}

TEST(ChunkDigest, ActionsAreReadByTheIntegerRules) {
    struct TAction {
        const char* Text;
        bool Reported;  // read as 901 to 940
    };
    const TAction actions[] = {
        {"901", true},  {"940", true},   {" 901", true}, {"+901", true}, {"0901", true},
        {"$385", true}, {"0x385", true}, {"900", false}, {"941", false}, {"90a", false},
        {"9 1", false}, {"", false},     {"-901", false}, {"1101", false}, {"09", false},
    };
    std::vector<std::string> lines;
    std::size_t reported = 0;
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        lines.push_back(LineWithAction(actions[i].Text, static_cast<int>(i + 1)));
        reported += actions[i].Reported;
    }
    // The same lines again after a line too long for a chunk of small blocks to be marked.
    const std::size_t before = lines.size();
    lines.push_back(MakeLine({.Action = 906, .Name = "Bob", .Info = std::string(2000, 'i')}));
    for (std::size_t i = 0; i < before; ++i) lines.push_back(lines[i]);

    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    TLogParser reference(test::Options("alice"));
    test::TCollect expected;
    reference.SetOutput(expected);
    reference.ScanLines(lines);
    ASSERT_EQ(expected.Lines.size(), 2 * reported);
    for (const unsigned threads : {1u, 2u})
        for (const std::size_t block : {std::size_t{64}, std::size_t{1} << 20}) {
            TLogParser parser(test::Options("alice"));
            parser.SetDecodeThreads(threads);
            parser.SetBlockSize(block);
            test::TCollect out;
            parser.Run(dir.Str(), out, nullptr);
            EXPECT_EQ(out.Reports(), expected.Lines) << "threads " << threads << ", block " << block;
        }
}

// Lines in a row whose dates differ only in their first bytes or only in their last year
// digits: each line's own day decides whether it lies in the range.
TEST(ChunkDigest, EachLineOfARangeIsJudgedByItsOwnDay) {
    const char* const dates[] = {"11/01/2026 10:00:00", "11/01/2027 10:00:00", "11/01/2027 11:00:00",
                                 "11/01/2026 12:00:00", "12/01/2026 10:00:00", "11/01/2025 10:00:00",
                                 "12/01/2026 11:00:00", "11/01/2026X",         "11/01/2020"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::size(dates); ++i)
        lines.push_back(MakeLine({.Date = dates[i], .Action = 901, .ItemId = static_cast<int>(i + 1)}));
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    TSearchOptions options = test::Options("alice");
    options.From = TLogDate{1, 11, 2026};
    options.To = TLogDate{31, 12, 2026};
    TLogParser reference(options);
    test::TCollect expected;
    reference.SetOutput(expected);
    reference.ScanLines(lines);
    ASSERT_EQ(expected.Lines.size(), 5u);  // ids 1, 4, 5, 7 and 8
    for (const unsigned threads : {1u, 2u}) {
        TLogParser parser(options);
        parser.SetDecodeThreads(threads);
        test::TCollect out;
        parser.Run(dir.Str(), out, nullptr);
        EXPECT_EQ(out.Reports(), expected.Lines) << "threads " << threads;
    }
}

// A date that shares most of its first bytes with the valid ones before it is still
// checked: a bad one ends the search at its line, a good one does not, as line by line.
TEST(ChunkDigest, ADateSharingTheFirstBytesOfTheOnesBeforeIsCheckedAgain) {
    struct TCase {
        const char* Date;
        const char* Error;  // empty: the date is valid
    };
    const TCase cases[] = {
        {"11/01/202x 10:00:00", "'202x' is not a valid integer value"},
        {"11/0x/2026 10:00:00", "'0x' is not a valid integer value"},
        {"y1/01/2026 10:00:00", "'y1' is not a valid integer value"},
        {"11/01/2026 10:00:01", ""},
        {"11/01/2026", ""},
        {"11/01/2026X10:00:00", ""},  // no space: the pieces stand where they do
        {"11/01/2026\t10:00", ""},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> lines;
        for (const char* date : {"11/01/2026 10:00:00", "11/01/2026 10:00:00", c.Date, "11/01/2026 10:00:00"})
            lines.push_back(MakeLine({.Date = date, .Action = 901, .ItemId = static_cast<int>(lines.size() + 1)}));
        test::TTempDir dir;
        dir.WriteLines("x_cached.log", lines);
        const test::TOutcome expected = test::ScanLineByLine(dir, test::Options("alice"));
        ASSERT_EQ(expected.Error, c.Error) << c.Date;
        ASSERT_EQ(expected.Lines.size(), c.Error[0] ? 3u : 5u) << c.Date;  // the file name, then its reports
        for (const unsigned threads : {1u, 2u})
            for (const std::size_t block : {std::size_t{64}, std::size_t{1} << 20})
                EXPECT_TRUE(test::RunSearch(dir, test::Options("alice"), threads, block) == expected)
                    << c.Date << ", threads " << threads << ", block " << block;
    }
}

}  // namespace
