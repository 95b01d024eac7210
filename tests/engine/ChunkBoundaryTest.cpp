// Lines, CR LF pairs and bad dates cut by a block boundary, with the vector and the
// scalar byte scan alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteScan.h"
#include "ChunkReader.h"
#include "Errors.h"
#include "LogFiles.h"
#include "LogRecord.h"
#include "ScanTestSupport.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;

namespace {

using test::ByteScanKinds;
using test::ReadLines;
using test::ScanName;
using test::SplitPlainly;

class LineEnds : public ByteScanKinds {};

TEST_P(LineEnds, EveryBlockSizeGivesTheSameLines) {
    const std::string text = std::string("first line\r\nsecond\rthird\n\nfifth\r\n\r\nnul") +
                             '\0' + "after nul\r\r\n" + std::string(70, 'x') + ",a,b\r\nlast";
    const auto expected = SplitPlainly(text);
    test::TTempDir dir;
    dir.Write("f.log", text);
    for (std::size_t block = 1; block <= text.size() + 1; ++block) {
        std::uint64_t bytesRead = 0;
        EXPECT_EQ(ReadLines((dir.Path() / "f.log").string(), block, &bytesRead), expected)
            << "block size " << block;
        EXPECT_EQ(bytesRead, text.size());
    }
}

TEST_P(LineEnds, FinalLineEndsAddNoEmptyLine) {
    test::TTempDir dir;
    const std::string texts[] = {"a\r\n", "a\r", "a\n", std::string("a\0", 2), "", "\r\n", "\r\r"};
    for (const std::string& text : texts) {
        dir.Write("f.log", text);
        for (std::size_t block : {1, 2, 1 << 20})
            EXPECT_EQ(ReadLines((dir.Path() / "f.log").string(), block), SplitPlainly(text))
                << "block size " << block;
    }
}

// The columns found by the byte scan are the ones a plain split at every comma gives.
TEST_P(LineEnds, ColumnsOfLongAndShortLines) {
    const std::string lines[] = {"", ",", "a,", ",,", "a,b,,c", std::string(200, 'y') + ",z",
                                 test::MakeLine({}) + ",27,28,29,30", std::string(63, ',') + "q"};
    for (const auto& line : lines) {
        TLineColumns cols;
        SplitColumns(line, cols);
        std::vector<std::string> plain;
        std::string rest = line;
        while (!rest.empty() && plain.size() <= kLastColumn) {
            const auto comma = rest.find(',');
            plain.push_back(rest.substr(0, comma));
            rest.erase(0, comma == std::string::npos ? rest.size() : comma + 1);
        }
        ASSERT_EQ(cols.Count, static_cast<int>(plain.size())) << "[" << line << "]";
        for (int i = 0; i < cols.Count; ++i) EXPECT_EQ(cols.Column(i), plain[i]) << "column " << i;
    }
}

// In a large block the reader looks for the last line end near the block's back first,
// then through the rest: a line end of each kind far from the back of its block (the start
// of a long line after it) still ends its chunk right after it.
TEST(LineEndsInLargeBlocks, ALineEndFarFromTheBackOfItsBlock) {
    test::TTempDir dir;
    const std::string ends[] = {"\n", "\r", "\r\n", std::string(1, '\0')};
    for (const std::string& end : ends) {
        const std::string text = "first" + end + std::string(20000, 'x') + end + std::string(30000, 'y');
        dir.Write("f.log", text);
        for (const std::size_t block : {4097, 8192, 65536})
            EXPECT_EQ(ReadLines((dir.Path() / "f.log").string(), block), SplitPlainly(text))
                << "block size " << block << ", end " << int(end[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, LineEnds, ::testing::ValuesIn(test::kEveryByteScan), ScanName);

struct TOutcome {
    std::vector<std::string> Reports;
    std::string Error;
    std::int64_t ErrorLine = 0;
};

TOutcome Search(const test::TTempDir& dir, std::size_t block, unsigned threads) {
    TLogParser parser(test::Options("alice"));
    parser.SetBlockSize(block);
    parser.SetDecodeThreads(threads);
    test::TCollect out;
    TOutcome r;
    try {
        parser.Run(dir.Str(), out, nullptr);
    } catch (const ELogError& e) {
        r.Error = e.what();
        r.ErrorLine = e.LineNumber();
    }
    r.Reports = out.Reports();
    return r;
}

class BlockBoundary : public ByteScanKinds {};

// A bad date at every position relative to a block end: the lines before it are
// reported, the error names its line, and nothing after it is read.
TEST_P(BlockBoundary, BadDateAcrossABlockEnd) {
    const std::vector<std::string> lines = {
        test::MakeLine({.Action = 908, .ItemId = 7}),
        test::MakeLine({.Action = 906, .Name = "Bob", .ItemId = 7}),
        "",
        "1/2/2026 10:00:00,906,0",
        test::MakeLine({.Action = 901, .ItemId = 8}),
    };
    test::TTempDir dir;
    dir.WriteLines("a_cached.log", lines);
    const std::size_t size = [&] {
        std::size_t n = 0;
        for (const auto& l : lines) n += l.size() + 2;
        return n;
    }();
    for (std::size_t block = 1; block <= size; block += (block < 40 ? 1 : 7)) {
        for (unsigned threads : {1u, 2u}) {
            const TOutcome r = Search(dir, block, threads);
            EXPECT_EQ(r.Error, "'/2' is not a valid integer value") << "block " << block;
            EXPECT_EQ(r.ErrorLine, 4) << "block " << block << ", threads " << threads;
            ASSERT_EQ(r.Reports.size(), 4u) << "block " << block << ", threads " << threads;
            EXPECT_EQ(r.Reports[0], "01/11/2026 10:00:00 : char Alice (Elf Mystic) dropped item 80 (-1) [id: 7]");
            EXPECT_EQ(r.Reports[2], test::kItemWarning);
        }
    }
}

// CR-only, LF-only and NUL line ends and a CR LF pair cut by the block end count one
// line each, so the error's line number is the same for every block size.
TEST_P(BlockBoundary, MixedLineEndsKeepLineNumbers) {
    const std::string good = test::MakeLine({.Action = 907, .ItemId = 3});
    const std::string text = good + "\r\n" + good + "\r" + good + "\n" + good + '\0' + "\r\n" +
                             good + "\r\nxx/yy/2026 1,1\r\n" + good + "\r\n";
    test::TTempDir dir;
    dir.Write("a_cached.log", text);
    for (std::size_t block = 1; block <= text.size(); block += (block < 40 ? 1 : 5)) {
        const TOutcome r = Search(dir, block, 2);
        EXPECT_EQ(r.Error, "'yy' is not a valid integer value") << "block " << block;
        EXPECT_EQ(r.ErrorLine, 7) << "block " << block;
        EXPECT_EQ(r.Reports.size(), 5u) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, BlockBoundary, ::testing::Values(TByteScan::Vector, TByteScan::Wide, TByteScan::Scalar),
                         ScanName);

}  // namespace
