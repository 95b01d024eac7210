// A multi-file search decoded on one thread, on several, in small and large blocks, and
// line by line through ScanLine gives the same lines from the same log lines (file, line
// number, offset), the same error at the same place; item histories and date ranges too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../ProcessIo.h"
#include "Errors.h"
#include "LogFiles.h"
#include "RawLine.h"
#include "ScanTestSupport.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;

namespace {

struct TOptions {
    const char* Nick;
    const char* Types;
    bool DropGet = true, GetAdena = true, BuySell = true;
    std::vector<std::int32_t> Items = {};
    std::optional<TLogDate> From = {}, To = {};

    TSearchOptions Search() const {
        TSearchOptions search =
            test::Options(Nick, Types, {.DropGet = DropGet, .BuySell = BuySell, .GetAdena = GetAdena});
        search.ItemIds = Items;
        search.From = From;
        search.To = To;
        return search;
    }
};

using test::RunSearch;
using test::TCollectOrigins;
using test::TOutcome;

// Lines of every shape the decoding treats specially, with few names and item ids so
// that drops are picked up, sold and followed across lines and files.
std::string RandomLog(std::mt19937& rnd, int lines, int badDateAt) {
    static const char* const names[] = {"Alice", " alice ", "ALICE", "Alicea", "Bob", "Eve",
                                        "\xC0\xEB\xE8\xF1\xE0", "\xE0\xEB\xE8\xF1\xE0", ""};
    static const int actions[] = {901, 902, 903, 906, 906, 906, 907, 908, 908, 908,
                                  909, 910, 931, 932, 940, 911, 0, 1101};
    static const int types[] = {80, 57, 57, 365};
    static const int amounts[] = {-500, 500, 1, -1, 0, 2147483647, -2147483647 - 1};
    static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    static const char* const dates[] = {"10/31/2026 23:59:59", "11/01/2026 00:00:00",
                                        "11/02/2026 12:00:00", "11/03/2026 08:30:00",
                                        "11/03/26 08:30:00", "12.01.2026 10:00"};
    auto pick = [&](const auto& table) { return table[rnd() % std::size(table)]; };
    std::string s;
    for (int i = 1; i <= lines; ++i) {
        test::TLine l{.Date = pick(dates), .Action = pick(actions), .ItemType = pick(types), .Amount = pick(amounts),
                      .Name = pick(names), .Peer = rnd() % 4 ? "" : pick(names),
                      .ItemId = static_cast<int>(rnd() % 12)};
        std::string line = test::MakeLine(l);
        switch (i == badDateAt ? 99 : rnd() % 24) {
            case 0: line.clear(); break;
            case 1: line = line.substr(0, line.find(',', 20)); break;      // short line
            case 2: line += ",extra,columns,,"; break;
            case 3: line += ","; break;
            case 4: line = line.substr(0, line.rfind(',') + 1) + "$B"; break;  // hex item id
            case 5: line.replace(line.find("Elf"), 3, std::string(60, 'E')); break;
            case 6: line.replace(line.find("Elf"), 3, "El,f"); break;    // shifts the columns
            case 99: line = "1/01/2026" + line.substr(line.find(' ')); break;  // a bad date
            default: break;
        }
        s += line;
        if (i == lines && rnd() % 2) break;  // sometimes no line end at the end
        const std::string end = rnd() % 17 == 0 ? std::string(1, '\0') : pick(ends);
        s += end;
    }
    return s;
}

class ParallelScan : public test::ByteScanKinds {
protected:
    void Write(int badDateAt) {
        std::mt19937 rnd(20261101);
        for (int f = 0; f < 3; ++f)
            FDir.Write("item_cached_" + std::to_string(f) + ".log",
                       RandomLog(rnd, 400, f == 1 ? badDateAt : 0));
    }
    test::TTempDir FDir;
};

const TOptions kOptionSets[] = {
    {"alice", ""},
    {" ALICE ", "80, 57"},
    {"\xC0\xCB\xC8\xD1\xC0", ""},
    {"", "365"},
    {"bob", "", false, true, true},
    {"eve", "57", true, false, false},
    {"", "", true, true, true, {3, 11}},                              // an item history
    {"alice", "", true, true, true, {}, TLogDate{1, 11, 2026}, TLogDate{2, 11, 2026}},
    {"", "", true, true, true, {0, 5}, TLogDate{1, 11, 2026}},        // 0 finds nothing
    {"bob", "", true, true, true, {}, std::nullopt, TLogDate{31, 10, 2026}},
    // Nothing followed: lines without the name's bytes are refused before their columns.
    {" ALICE ", "", false, true, true},
    {"\xE0\xCB\xC8\xD1\xC0", "80, 57", false, false, true},
    {"alicea", "", false, true, false},
};

TEST_P(ParallelScan, SameLinesOnEveryThreadCountAndBlockSize) {
    Write(0);
    for (const auto& o : kOptionSets) {
        const TOutcome expected = test::ScanLineByLine(FDir, o.Search());
        ASSERT_TRUE(expected.Error.empty()) << expected.Error;
        ASSERT_GT(expected.Lines.size(), 3u);
        for (unsigned threads : {1u, 2u, 4u}) {
            for (std::size_t block : {61u, 4096u, 1u << 20})
                EXPECT_TRUE(RunSearch(FDir, o.Search(), threads, block) == expected)
                    << "nick [" << o.Nick << "] threads " << threads << " block " << block;
            // Lines read in place, from views of a few pages that end inside lines.
            for (std::size_t block : {61u, 4096u})
                EXPECT_TRUE(RunSearch(FDir, o.Search(), threads, block, false, 3 * 4096) == expected)
                    << "mapped: nick [" << o.Nick << "] threads " << threads << " block " << block;
        }
    }
}

// Read back by its origin, every line written is the log line it came from, whatever the
// blocks and chunks the search read it in: through CR LF pairs cut by a block, NUL and CR
// line ends, several files.
TEST_P(ParallelScan, TheRawLineBehindEveryResultIsItsLogLine) {
    Write(0);
    for (const TOptions& o : {kOptionSets[0], kOptionSets[3], kOptionSets[6]}) {
        TLogParser p(o.Search());
        p.SetBlockSize(61);
        TCollectOrigins out;
        p.Run(FDir.Str(), out, nullptr);
        ASSERT_EQ(out.Paths.size(), 3u);
        std::vector<std::vector<std::string>> files;
        for (const auto& path : out.Paths) files.push_back(test::SplitPlainly(test::ReadWholeFile(test::PathOf(path))));
        ASSERT_GT(out.Origins.size(), 10u);
        std::size_t checked = 0;
        for (std::size_t i = 0; i < out.Origins.size(); ++i) {
            const TLineOrigin& at = out.Origins[i];
            ASSERT_LT(at.FileIndex, files.size());
            ASSERT_GE(at.LineNumber, 1u);
            ASSERT_LE(at.LineNumber, files[at.FileIndex].size());
            const std::string& logLine = files[at.FileIndex][at.LineNumber - 1];
            EXPECT_EQ(ReadRawLine(out.Paths[at.FileIndex], at.Offset), logLine) << "line " << i;
            // A report line shows its log line's date and item id.
            const std::string& shown = out.Lines[out.Paths.size() + i];
            if (shown.empty() || shown.starts_with("!!!")) continue;
            TLogRecord rec;
            DecodeLine(rec, logLine);
            EXPECT_TRUE(shown.starts_with(std::string(rec.DateText.View()))) << shown;
            EXPECT_TRUE(shown.ends_with("[id: " + std::to_string(rec.ItemId) + "]")) << shown << " | " << logLine;
            ++checked;
        }
        EXPECT_GT(checked, 10u);
    }
}

TEST_P(ParallelScan, BadDateInTheSecondFileEndsTheSearchAtTheSamePlace) {
    Write(233);
    for (const auto& o : {kOptionSets[0], kOptionSets[3]}) {
        const TOutcome expected = test::ScanLineByLine(FDir, o.Search());
        ASSERT_EQ(expected.Error, "'1/' is not a valid integer value");
        // Line 233 of the generator, counted as the reading counts lines (a CR then an
        // empty line's LF make one line end).
        ASSERT_TRUE(expected.ErrorFile.ends_with("item_cached_1.log"));
        ASSERT_GE(expected.ErrorLine, 200);
        for (unsigned threads : {1u, 2u, 3u})
            for (std::size_t block : {61u, 1u << 20}) {
                const TOutcome got = RunSearch(FDir, o.Search(), threads, block, false, block < 4096 ? 8192 : 0);
                EXPECT_EQ(got.Error, expected.Error);
                EXPECT_EQ(got.ErrorFile, expected.ErrorFile);
                EXPECT_EQ(got.ErrorLine, expected.ErrorLine);
                EXPECT_EQ(got.Lines, expected.Lines) << "threads " << threads << " block " << block;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Scans, ParallelScan,
                         ::testing::ValuesIn(test::kEveryByteScan), test::ScanName);

// Stops the search as soon as the first report line arrives.
class TStopAtFirstLine : public test::TCollect {
public:
    void AddLine(std::string_view line, const TLineOrigin& origin) override {
        TCollect::AddLine(line, origin);
        Stop.request_stop();
    }
    std::stop_source Stop;
};

TEST(ParallelScanStop, AStopRequestEndsTheSearchWithinTheCurrentBlock) {
    test::TTempDir dir;
    std::vector<std::string> lines(3000, test::MakeLine({.Action = 907}));
    for (int f = 0; f < 4; ++f) dir.WriteLines("x_cached_" + std::to_string(f) + ".log", lines);
    for (unsigned threads : {1u, 2u}) {
        TLogParser p(test::Options("alice"));
        p.SetDecodeThreads(threads);
        p.SetBlockSize(16384);
        TStopAtFirstLine out;
        EXPECT_NO_THROW(p.Run(dir.Str(), out, nullptr, out.Stop.get_token()));
        const auto reports = out.Reports().size();
        EXPECT_GE(reports, 1u);
        EXPECT_LE(reports, 16384 / lines[0].size() + 2) << "threads " << threads;
    }
}

// A line of hundreds of megabytes between two buy lines, written piece by piece.
std::uint64_t WriteLongLineLog(const std::filesystem::path& path, std::size_t lineMiB) {
    std::ofstream f(path, std::ios::binary);
    f << test::MakeLine({.Action = 901, .ItemId = 1}) << "\r\n";
    std::string wide = test::MakeLine({.Action = 901, .ItemId = 2});
    const std::size_t account = wide.find(",acc,") + 1;
    f << wide.substr(0, account);
    const std::string piece(1 << 20, 'a');
    for (std::size_t i = 0; i < lineMiB; ++i) f << piece;
    f << wide.substr(account) << "\r\n" << test::MakeLine({.Action = 901, .ItemId = 3}) << "\r\n";
    return static_cast<std::uint64_t>(f.tellp());
}

// Requests a stop from a thread of its own, as the window does, once the process has read
// `bytes` more than when it was made.
class TStopAfterReading {
public:
    explicit TStopAfterReading(std::uint64_t bytes)
        : FWatch([this, start = *test::BytesReadByProcess(), bytes](std::stop_token done) {
              while (!done.stop_requested() && *test::BytesReadByProcess() - start < bytes)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              Stop.request_stop();
          }) {}
    std::stop_source Stop;

private:
    std::jthread FWatch;  // last: it uses Stop
};

// The reader looks at the stop request while it collects a line: closing the window in
// the middle of a line of hundreds of megabytes does not wait for the rest of it. What
// was read is counted, not how long it took.
TEST(ParallelScanStop, AStopRequestEndsTheReadingOfALongLine) {
    if (!test::BytesReadByProcess()) GTEST_SKIP() << "the system does not count the bytes a process reads";
    test::TTempDir dir;
    const std::uint64_t fileSize = WriteLongLineLog(dir.Path() / "x_cached.log", 300);
    for (unsigned threads : {1u, 3u}) {
        TLogParser p(test::Options("alice"));
        p.SetDecodeThreads(threads);
        test::TCollect out;
        const std::uint64_t before = *test::BytesReadByProcess();
        {
            TStopAfterReading stopper(16 << 20);  // well inside the long line
            EXPECT_NO_THROW(p.Run(dir.Str(), out, nullptr, stopper.Stop.get_token()));
        }
        const std::uint64_t read = *test::BytesReadByProcess() - before;
        EXPECT_LE(out.Reports().size(), 1u) << "threads " << threads;
        EXPECT_LT(read, fileSize / 2) << "threads " << threads;
    }
}

}  // namespace
