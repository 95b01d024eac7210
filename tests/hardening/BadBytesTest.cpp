// Log files full of what a crashed or misconfigured server leaves behind: empty files, binary
// junk, odd line ends, blocks of NULs, unmapped code-page bytes, padded numbers, huge lines.
// Each is searched by the rules; only a bad date (or a line past 4 GiB) ends the search.

#include <gtest/gtest.h>

#include <random>

#include "ChunkReader.h"
#include "HardeningSupport.h"
#include "LogFiles.h"

using namespace varn;
using namespace varn::test;

namespace {

std::string RandomBytes(std::size_t n, std::uint32_t seed, bool lineEnds) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s;
    while (s.size() < n) {
        const char c = static_cast<char>(byte(gen));
        if (lineEnds || (c != '\r' && c != '\n' && c != '\0')) s.push_back(c);
    }
    return s;
}

TEST(BadBytes, FilesWithoutLinesAreSearchedAsEmpty) {
    TTempDir dir;
    dir.Write("1_cached.log", "");
    dir.Write("2_cached.log", std::string("\r\n\n\r\r\0\0", 7));
    dir.WriteLines("3_cached.log", {BuyLine(3)});
    THookedSearch run;
    EXPECT_FALSE(run.Run(dir));
    EXPECT_EQ(ReportedIds(run.Reports()), std::vector<std::int64_t>{3});
    EXPECT_EQ(run.Positions, (std::vector<int>{1, 2, 3}));
}

// Junk that reaches column 0 is a bad date: the search ends at the first such line, naming
// the piece, the file and the line; the files before it were searched.
TEST(BadBytes, BinaryFileEndsTheSearchAtItsFirstBadDate) {
    for (const bool lineEnds : {false, true}) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            const std::string junk = RandomBytes(200'000, seed, lineEnds);
            const auto lines = SplitLines(junk);
            std::int64_t badLine = 0;
            std::optional<std::string> message;
            for (std::size_t i = 0; i < lines.size() && !message; ++i)
                if ((message = DateError(lines[i]))) badLine = static_cast<std::int64_t>(i) + 1;
            ASSERT_TRUE(message) << "seed " << seed;

            TTempDir dir;
            dir.WriteLines("1_cached.log", {BuyLine(1)});
            dir.Write("2_cached.log", junk);
            dir.WriteLines("3_cached.log", {BuyLine(3)});
            THookedSearch run;
            const auto error = run.Run(dir);
            ASSERT_TRUE(error) << "seed " << seed;
            EXPECT_EQ(error->what(), *message) << "seed " << seed;
            EXPECT_EQ(error->FileName(), dir.Str() + "/2_cached.log");
            EXPECT_EQ(error->LineNumber(), badLine) << "seed " << seed;
            EXPECT_EQ(ReportedIds(run.Reports()), std::vector<std::int64_t>{1}) << "seed " << seed;
        }
    }
}

TEST(BadBytes, BinaryBytesAfterAGoodDateAreDecodedAndTheSearchGoesOn) {
    std::vector<std::string> lines;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
        lines.push_back("11/01/2026 10:00:00," + RandomBytes(300, seed, false));
    lines.push_back(BuyLine(7));
    TTempDir dir;
    dir.WriteLines("x_cached.log", lines, "\n");
    THookedSearch run;
    EXPECT_FALSE(run.Run(dir));  // any nickname: the junk may report too
    const auto ids = ReportedIds(run.Reports());
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 7);
}

// A line end exactly at the reader's block edges: CR alone, a CR LF pair split by the edge,
// a NUL. Every line is searched once and counted once, whatever the block size turns out to be.
TEST(BadBytes, LineEndsOnBlockEdgesLoseAndDoubleNothing) {
    const std::size_t block = TChunkReader::kDefaultBlockSize;
    const std::string ends[] = {"\r", "\r\n", std::string(1, '\0')};
    std::string bytes;
    std::vector<std::int64_t> ids;
    auto add = [&](std::size_t pad, const std::string& eol) {
        ids.push_back(static_cast<std::int64_t>(ids.size()) + 1);
        bytes += BuyLine(static_cast<int>(ids.back()), pad) + eol;
    };
    for (std::size_t edge = 1; edge <= 3; ++edge) {
        const std::string& eol = ends[edge - 1];
        const std::size_t lineEnd = edge * block - 1;  // where eol's first byte must land
        while (bytes.size() + BuyLine(0).size() + 5000 < lineEnd) add(4000, "\r");
        add(lineEnd - bytes.size() - BuyLine(static_cast<int>(ids.size()) + 1).size(), eol);
        ASSERT_EQ(bytes.size(), lineEnd + eol.size());
    }
    add(0, "\n");
    bytes += "12/3x/2026";  // a bad date, without a line end, counts the lines read before it
    TTempDir dir;
    dir.Write("x_cached.log", bytes);
    THookedSearch run;
    const auto error = run.Run(dir);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "'3x' is not a valid integer value");
    EXPECT_EQ(error->LineNumber(), static_cast<std::int64_t>(ids.size()) + 1);
    EXPECT_EQ(ReportedIds(run.Reports()), ids);
}

TEST(BadBytes, TheLinesAfterABlockOfNulsAreSearched) {
    TTempDir dir;
    const std::size_t nuls = 2 * TChunkReader::kDefaultBlockSize + 12345;
    dir.Write("x_cached.log", BuyLine(1) + std::string(nuls, '\0') + BuyLine(2) + "\r\n" +
                                  std::string(3, '\0') + BuyLine(3));
    THookedSearch run;
    EXPECT_FALSE(run.Run(dir));
    EXPECT_EQ(ReportedIds(run.Reports()), (std::vector<std::int64_t>{1, 2, 3}));
}

// 0x98 is the one byte CP1251 leaves unmapped; names keep it and compare with it.
TEST(BadBytes, UnmappedCodePageBytesInNamesAreKept) {
    TTempDir dir;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 908, .Name = "Al\x98\x98" "ce", .ItemId = 1}),
                                    MakeLine({.Action = 906, .Name = "\x98", .ItemId = 1})});
    THookedSearch run;
    EXPECT_FALSE(run.Run(dir, " AL\x98\x98" "CE "));
    const auto r = run.Reports();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], "01/11/2026 10:00:00 : char Al\x98\x98" "ce (Elf Mystic) dropped item 80 (-1) [id: 1]");
    EXPECT_EQ(r[1], "01/11/2026 10:00:00 : char \x98 (Elf Mystic) get item 80 (1) [id: 1]");
    EXPECT_EQ(r[2], test::kItemWarning);
}

// Integer columns accept any number of leading blanks and zeros; anything else gives 0.
TEST(BadBytes, PaddedAndOversizedNumbersInIntegerColumns) {
    const std::string blanks(1000, ' '), zeros(1000, '0');
    struct Case {
        std::string type, amount, id;
        std::string shown;  // "type (amount) [id: id]" as reported
    };
    const Case cases[] = {
        {blanks + "80", blanks + "-5", blanks + "$FF", "80 (-5) [id: 255]"},
        {zeros + "80", blanks + zeros + "7", blanks + "-" + zeros + "1", "80 (7) [id: -1]"},
        {"0x" + zeros + "50", blanks + "0X" + zeros, blanks + "x7FFFFFFF", "80 (0) [id: 2147483647]"},
        {blanks + "80", blanks + "42 ", std::string(100'000, '9'), "80 (0) [id: 0]"},
        {blanks + "80", blanks + "-", blanks + "$", "80 (0) [id: 0]"},
        {blanks + "80", "-2147483648", blanks + "$FFFFFFFF", "80 (-2147483648) [id: -1]"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> columns(27, "0");
        columns[0] = "11/01/2026 " + blanks;
        columns[1] = blanks + "901";
        columns[19] = c.type;
        columns[20] = c.amount;
        columns[22] = "Alice";
        columns[23] = "";
        columns[26] = c.id;
        std::string line;
        for (const auto& col : columns) line += col + ",";
        line.pop_back();
        TTempDir dir;
        dir.WriteLines("x_cached.log", {line});
        THookedSearch run;
        EXPECT_FALSE(run.Run(dir, "alice", " 0080 "));
        const auto r = run.Reports();
        ASSERT_EQ(r.size(), 1u) << c.shown;
        EXPECT_EQ(r[0], "01/11/2026 " + blanks.substr(0, 12) + " : char Alice () buy item " + c.shown);
    }
}

// A line longer than several blocks is searched whole; one made of a single column is a
// bad date like any other, and the line number still counts right. Past a few blocks a
// chunk is split line by line rather than marked whole: both ways give the same result.
TEST(BadBytes, LinesLongerThanSeveralBlocks) {
    for (const std::size_t blocks : {3, 9}) {
        const std::size_t huge = blocks * TChunkReader::kDefaultBlockSize + 777;
        std::string wide = MakeLine({.Action = 901, .ItemId = 1});
        wide.insert(wide.find(",acc,") + 1, huge, 'a');
        TTempDir dir;
        dir.WriteLines("1_cached.log", {wide, BuyLine(2)});
        dir.WriteLines("2_cached.log", {BuyLine(3), std::string(huge, 'x'), BuyLine(4)});
        THookedSearch run;
        const auto error = run.Run(dir);
        ASSERT_TRUE(error) << blocks << " blocks";
        EXPECT_STREQ(error->what(), "'xx' is not a valid integer value");
        EXPECT_EQ(error->LineNumber(), 2);
        EXPECT_EQ(ReportedIds(run.Reports()), (std::vector<std::int64_t>{1, 2, 3})) << blocks << " blocks";
    }
}

// Chunk positions are 32-bit: a line past the reader's maximum (4 GiB less a margin by
// default, a few hundred bytes here) ends the read with its own error, never wraps.
TEST(BadBytes, ALineLongerThanTheMaximumEndsTheRead) {
    TTempDir dir;
    dir.Write("f.log", BuyLine(1) + "\r\n" + std::string(1000, 'x') + "\r\n" + BuyLine(2));
    const std::string path = (dir.Path() / "f.log").string();
    TChunkReader reader(OpenLogFile(path), path, 64, 512);
    TChunkText text;
    std::string read;
    try {
        while (reader.Next(text)) read += text.View();
        FAIL() << "the long line was read";
    } catch (const ELogError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::LineTooLong);
        EXPECT_EQ(std::string(e.what()), "Line too long in file \"" + path +
                                             "\". More than 512 bytes without a line end.");
    }
    EXPECT_EQ(read, BuyLine(1) + "\r\n");
}

}  // namespace
