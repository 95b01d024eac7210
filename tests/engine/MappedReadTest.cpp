// Lines read in place from mapped views of a file: the same lines as a read gives, through
// views that end inside lines and CR LF pairs; a file that cannot be mapped is read; a file
// that grows while mapped loses no line; and a file cut while mapped ends its search as a
// cut during a read does, never with a crash (which, with the guard off, it does).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChunkReader.h"
#include "LogFiles.h"
#include "Platform.h"
#include "ScanTestSupport.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;

namespace {

const bool kMaps = platform::MapGranularity() != 0;  // not on Windows: files are read there

struct TReadBack {
    std::vector<std::string> Lines;
    int MappedChunks = 0;
};

// The lines a reader that maps views of `window` bytes hands out, checking that every chunk's
// text is the file's at its offset.
TReadBack ReadMapped(const std::string& path, const std::string& text, std::size_t block, std::size_t window) {
    TChunkReader reader(OpenLogFile(path), path, block);
    reader.MapWindows(window, 0);
    TChunkText chunk;
    TReadBack r;
    while (reader.Next(chunk)) {
        EXPECT_EQ(text.substr(reader.TextOffset(), chunk.Size()), chunk.View());
        if (chunk.Mapping()) ++r.MappedChunks;
        for (auto& line : test::SplitPlainly(std::string(chunk.View()))) r.Lines.push_back(std::move(line));
    }
    EXPECT_EQ(reader.BytesRead(), text.size());
    return r;
}

// Lines with every line end, CR LF pairs at every place a block or a view may end, and a
// line longer than a block (read from there on).
std::string MixedText() {
    std::mt19937 rnd(7);
    static const char* const ends[] = {"\r\n", "\n", "\r", std::string_view("\0", 1).data()};
    std::string text;
    for (int i = 0; text.size() < 40000; ++i) {
        text += std::string(rnd() % 90, 'a' + static_cast<char>(i % 26));
        const char* end = ends[rnd() % 4];
        text += end[0] == '\0' ? std::string(1, '\0') : std::string(end);
        if (i == 150) text += std::string(9000, 'L') + "\r\n";
    }
    return text + "unterminated last line";
}

TEST(MappedRead, ViewsGiveTheLinesAReadGives) {
    test::TTempDir dir;
    const std::string text = MixedText();
    dir.Write("f.log", text);
    const std::string path = (dir.Path() / "f.log").string();
    const auto expected = test::SplitPlainly(text);
    for (const std::size_t window : {4096u, 3 * 4096u, 64 * 4096u})
        for (const std::size_t block : {61u, 1000u, 4000u}) {
            const TReadBack got = ReadMapped(path, text, block, window);
            EXPECT_EQ(got.Lines, expected) << "window " << window << " block " << block;
            EXPECT_EQ(got.MappedChunks > 0, kMaps) << "window " << window << " block " << block;
        }
}

// Views that cannot be mapped (all the slots of the fault handler's table taken): read, with
// the same lines.
TEST(MappedRead, WhatCannotBeMappedIsRead) {
    test::TTempDir dir;
    const std::string text = MixedText();
    dir.Write("f.log", text);
    const std::string path = (dir.Path() / "f.log").string();
    {
        const platform::TFile file = OpenLogFile(path);
        std::vector<std::unique_ptr<platform::TMappedView>> taken;
        while (auto view = platform::TMappedView::Map(file, 0, 4096)) taken.push_back(std::move(view));
        EXPECT_EQ(taken.empty(), !kMaps);
        const TReadBack got = ReadMapped(path, text, 1000, 64 * 4096);
        EXPECT_EQ(got.Lines, test::SplitPlainly(text));
        EXPECT_EQ(got.MappedChunks, 0);
    }
    EXPECT_EQ(ReadMapped(path, text, 1000, 64 * 4096).MappedChunks > 0, kMaps);  // the slots are free again
}

// Lines appended after the view was mapped are read by the next view or by the read that
// takes over at the file's end: none lost, none twice.
TEST(MappedRead, AFileGrownWhileMappedLosesNoLine) {
    test::TTempDir dir;
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + std::string(i % 50, '.') + "\r\n";
    dir.Write("f.log", text);
    const std::string path = (dir.Path() / "f.log").string();
    TChunkReader reader(OpenLogFile(path), path, 2000);
    reader.MapWindows(4 * 4096, 0);
    TChunkText chunk;
    std::vector<std::string> lines;
    int mapped = 0, appended = 0;
    while (reader.Next(chunk)) {
        if (chunk.Mapping()) ++mapped;
        for (auto& line : test::SplitPlainly(std::string(chunk.View()))) lines.push_back(std::move(line));
        if (appended++ < 30) {  // the first chunks: the file grows while a view of it is mapped
            const std::string more = "appended " + std::to_string(appended) + std::string(3000, '+') + "\n";
            std::ofstream(dir.Path() / "f.log", std::ios::binary | std::ios::app) << more;
            text += more;
        }
    }
    EXPECT_EQ(lines, test::SplitPlainly(text));
    EXPECT_EQ(mapped > 0, kMaps);
}

// A file that grew or was cut between its open and its first read: what the open found
// decides only how it is read (mapped or read, whole in the first read or not), never what:
// the lines are those a reader opened after the change hands out, and the file's end (and a
// held tail) is where that one finds it.
TEST(MappedRead, AFileChangedBetweenOpenAndReadIsReadAsItIsThen) {
    std::string before;
    for (int i = 0; before.size() < 30000; ++i) before += "line " + std::to_string(i) + std::string(i % 40, '.') + "\r\n";
    std::string grown = before;
    while (grown.size() < 200000) grown += "more " + std::to_string(grown.size()) + std::string(grown.size() % 30, '+') + "\n";
    struct TChange {
        const char* What;
        std::string Before, After;
    };
    const TChange changes[] = {{"grown past the mapping threshold", before, grown},
                               {"grown by a line", before, before + "late line\r\n"},
                               {"cut inside a line", grown, grown.substr(0, 20000 + 7)},
                               {"cut to nothing", before, ""}};
    // The first read asks for more than the file holds (as for a small file packed with
    // others), or for a block; the reader maps views, or not.
    const std::size_t firstReads[] = {std::size_t{1} << 20, 4096};
    for (const TChange& change : changes)
        for (const std::size_t firstRead : firstReads)
            for (const bool map : {false, true}) {
                SCOPED_TRACE(std::string(change.What) + ", first read " + std::to_string(firstRead) +
                             (map ? ", mapped" : ""));
                test::TTempDir dir;
                dir.WriteLive("f.log", change.Before);
                const std::string path = (dir.Path() / "f.log").string();
                const auto readAll = [&](platform::TFile file, std::vector<std::string>& lines) {
                    TChunkReader reader(std::move(file), path, 4096);
                    if (map) reader.MapWindows(4 * 4096, 16 * 1024);
                    TChunkText chunk;
                    for (std::size_t want = firstRead; reader.Next(chunk, nullptr, 0, want); want = 4096)
                        for (auto& line : test::SplitPlainly(std::string(chunk.View()))) lines.push_back(std::move(line));
                    EXPECT_TRUE(reader.AtEnd());
                    return std::pair(reader.BytesRead(), reader.HeldBytes());
                };
                platform::TFile early = OpenLogFile(path);
                dir.WriteLive("f.log", change.After);
                std::vector<std::string> expected, got;
                const auto expectedEnd = readAll(OpenLogFile(path), expected);
                EXPECT_EQ(expectedEnd.first, change.After.size());
                EXPECT_EQ(readAll(std::move(early), got), expectedEnd);
                EXPECT_EQ(got, expected);
            }
}

// A log of lines that each decide themselves (nothing is followed), for the cut test.
std::string CutTestLog(std::mt19937& rnd, std::size_t bytes) {
    static const char* const names[] = {"Alice", "Bob", "alice", "Eve"};
    static const int actions[] = {901, 902, 906, 907, 908, 910, 931, 1101};
    std::string log;
    while (log.size() < bytes) {
        log += test::MakeLine({.Action = actions[rnd() % 8], .Name = names[rnd() % 4],
                               .Peer = rnd() % 3 ? "" : names[rnd() % 4], .ItemId = static_cast<int>(rnd() % 1000)});
        log += rnd() % 8 ? "\r\n" : "\n";
    }
    return log;
}

TSearchOptions CutTestOptions() { return test::Options("alice", "", {.DropGet = false}); }

// Searches a.log, cut at a random place at a random time while the search runs, and b.log,
// left whole, `rounds` times. Each time, the lines of a.log are the first ones of the uncut
// search, every one that ends before the cut among them, and b.log's are all there: what a
// read that met the cut would give. The logs are written just now, as a log the server is
// writing: a line the cut tore is held back as unfinished. (An old file's unterminated last
// line counts as a line, and the file system may tell the new size before the new write time.)
void SearchWhileCutting(int rounds, std::size_t mapWindow) {
    test::TTempDir dir;
    std::mt19937 rnd(20261213);
    const std::string a = CutTestLog(rnd, 6 << 20), b = CutTestLog(rnd, 256 << 10);
    dir.WriteLive("b_cached.log", b);
    dir.WriteLive("a_cached.log", a);
    const test::TOutcome whole = test::RunSearch(dir, CutTestOptions(), 0, 64 << 10);
    ASSERT_TRUE(whole.Error.empty()) << whole.Error;
    const auto start = std::chrono::steady_clock::now();
    test::RunSearch(dir, CutTestOptions(), 0, 64 << 10, false, mapWindow);
    const auto searchTime = std::chrono::steady_clock::now() - start;
    const auto firstOf = [&](const test::TOutcome& o, std::uint32_t file) {
        std::size_t i = 0;
        while (i < o.Origins.size() && o.Origins[i].FileIndex < file) ++i;
        return i;
    };
    const std::size_t listing = whole.Lines.size() - whole.Origins.size(), wholeA = firstOf(whole, 1);
    for (int round = 0; round < rounds; ++round) {
        const std::uint64_t cut = rnd() % a.size();
        const auto delay = searchTime * (rnd() % 1000) / 800;
        std::thread cutter([&] {
            std::this_thread::sleep_for(delay);
            std::filesystem::resize_file(dir.Path() / "a_cached.log", cut);
        });
        const test::TOutcome got = test::RunSearch(dir, CutTestOptions(), 0, 64 << 10, false, mapWindow);
        cutter.join();
        SCOPED_TRACE("round " + std::to_string(round) + ", cut at " + std::to_string(cut));
        ASSERT_TRUE(got.Error.empty()) << ::testing::PrintToString(got.Error) << " in " << got.ErrorFile << " line " << got.ErrorLine;
        const std::size_t gotA = firstOf(got, 1);
        ASSERT_LE(gotA, wholeA);
        for (std::size_t i = 0; i < gotA; ++i) {
            ASSERT_EQ(got.Origins[i], whole.Origins[i]) << "line " << i;
            ASSERT_EQ(got.Lines[listing + i], whole.Lines[listing + i]) << "line " << i;
        }
        // Every line that ends before the cut is there.
        if (gotA < wholeA) {
            EXPECT_GE(a.find_first_of("\r\n", whole.Origins[gotA].Offset), cut);
        }
        EXPECT_EQ(std::vector(got.Origins.begin() + static_cast<std::ptrdiff_t>(gotA), got.Origins.end()),
                  std::vector(whole.Origins.begin() + static_cast<std::ptrdiff_t>(wholeA), whole.Origins.end()));
        dir.WriteLive("a_cached.log", a);
    }
}

// Read, then mapped in views of 1 MiB (read under Windows).
TEST(MappedRead, AFileCutWhileMappedEndsAsACutRead) {
    for (const std::size_t window : {0u, 1u << 20}) {
        SCOPED_TRACE("window " + std::to_string(window));
        SearchWhileCutting(40, window);
    }
}

#ifndef _WIN32
#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer's handler takes the bus error the guard lets through: it reports it and exits.
bool DiedOfBusError(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }
constexpr const char* kBusErrorReport = "BUS";
#else
bool DiedOfBusError(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS; }
constexpr const char* kBusErrorReport = "";
#endif

// The proof that the cut test meets cut pages: without the guard the same searches end the
// program with a bus error.
TEST(MappedReadDeathTest, WithoutTheGuardACutFileEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::DisableMappedViewGuardForTest();
            SearchWhileCutting(400, 1 << 20);
            std::exit(0);
        },
        DiedOfBusError, kBusErrorReport);
}
#endif

}  // namespace
