// A log the server is still writing: its unterminated tail is not a line yet, while a
// finished file's last line needs no line end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChunkReader.h"
#include "Errors.h"
#include "LogFiles.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

// What a search of every character writes (so that a torn name or id would show), or its
// error's message after the lines before it.
std::vector<std::string> Outcome(const test::TTempDir& dir) {
    test::TSearcher run;
    try {
        run(dir, "");
    } catch (const ELogError& e) {
        run.out.Lines.push_back(std::string("error: ") + e.what());
    }
    return run.out.Lines;
}

// Alice drops item 268430001 and Bob gets it: the get line is reported with a warning.
const std::string kDrop = MakeLine({.Action = 908, .ItemId = 268430001}) + "\r\n";
const std::string kGet = MakeLine({.Action = 906, .Name = "Bob", .ItemId = 268430001});

struct TCut {
    const char* Where;
    std::size_t Size;  // bytes of the get line the file ends with
};

std::vector<TCut> Cuts() {
    return {{"in the date", 5},
            {"in a name", kGet.find(",Bob,") + 3},
            {"in the item id", kGet.size() - 5},
            {"before the last byte", kGet.size() - 1}};
}

TEST(LiveLog, AnUnterminatedTailBeingWrittenIsNotALineYet) {
    for (const TCut& cut : Cuts()) {
        SCOPED_TRACE(cut.Where);
        const std::string complete = kDrop, torn = complete + kGet.substr(0, cut.Size);
        test::TTempDir live, done;
        live.WriteLive("x_cached.log", torn);
        done.Write("x_cached.log", complete);
        const std::vector<std::string> seen = Outcome(live);
        EXPECT_EQ(seen, Outcome(done));
        EXPECT_EQ(seen.size(), 2u);  // the file and the drop: never an error nor a wrong id
    }
}

TEST(LiveLog, AFinishedFilesLastLineNeedsNoLineEnd) {
    // The same torn files, written an hour ago: the tail is read as the line it is.
    for (const TCut& cut : Cuts()) {
        SCOPED_TRACE(cut.Where);
        const std::string torn = kDrop + kGet.substr(0, cut.Size);
        test::TTempDir finished, ended;
        finished.Write("x_cached.log", torn);
        ended.Write("x_cached.log", torn + "\r\n");
        EXPECT_EQ(Outcome(finished), Outcome(ended));
    }
    test::TTempDir finished;
    finished.Write("x_cached.log", kDrop + kGet);
    EXPECT_EQ(Outcome(finished).size(), 5u);  // the file, the drop, the get, its warning, a blank
}

TEST(LiveLog, ALineEndedByTheCrOfACrLfIsComplete) {
    test::TTempDir live, done;
    live.WriteLive("x_cached.log", kDrop + kGet + "\r");
    done.Write("x_cached.log", kDrop + kGet + "\r\n");
    EXPECT_EQ(Outcome(live), Outcome(done));
    EXPECT_EQ(Outcome(live).size(), 5u);
}

// The reader holds the tail back and, resumed once the file grew, reads it with the rest:
// the line is whole, and the LF after a CR read before is not an empty line.
TEST(LiveLog, AResumedReaderCompletesTheHeldLine) {
    test::TTempDir dir;
    dir.WriteLive("x_cached.log", "one\r\ntwo\r\nthr");
    const std::string path = LogFilePath(dir.Str(), "x_cached.log");
    TChunkReader reader(OpenLogFile(path), path, 64);
    std::string text;
    TChunkText chunk;
    while (reader.Next(chunk)) text += chunk.View();
    EXPECT_EQ(text, "one\r\ntwo\r\n");
    EXPECT_EQ(reader.HeldBytes(), 3u);
    {
        std::ofstream(dir.Path() / "x_cached.log", std::ios::binary | std::ios::app) << "ee\r";
    }
    ASSERT_TRUE(reader.Resume());
    while (reader.Next(chunk)) text += chunk.View();
    EXPECT_EQ(text, "one\r\ntwo\r\nthree\r");
    EXPECT_EQ(reader.TextOffset(), 10u);
    {
        std::ofstream(dir.Path() / "x_cached.log", std::ios::binary | std::ios::app) << "\nfour\r\n";
    }
    ASSERT_TRUE(reader.Resume());
    ASSERT_TRUE(reader.Next(chunk));
    EXPECT_EQ(chunk.View(), "four\r\n");
    EXPECT_EQ(reader.TextOffset(), 17u);
    std::filesystem::resize_file(dir.Path() / "x_cached.log", 3);
    EXPECT_FALSE(reader.Resume());  // cut: read it again from the start
}

// The log the writer below appends: Alice's drops and others' gets of the same items, so a
// line cut in a name or an id would be reported or followed wrongly, and one cut in the
// date would end the search.
std::string WriterLog() {
    std::string log;
    for (int i = 0; i < 3000; ++i) {
        const int id = 268430000 + i % 50;
        log += MakeLine({.Action = i % 3 == 0 ? 908 : 906, .Name = i % 3 == 1 ? "Alice" : "Bob", .ItemId = id}) + "\r\n";
    }
    return log;
}

// A writer appends the log in small flushes at arbitrary bytes while the command line
// searches it again and again: every run ends well (status 0 or 1) and writes a beginning
// of what the search of the finished file writes.
TEST(LiveLog, SearchesWhileAWriterAppendsSeeOnlyWholeLines) {
    test::TTempDir dir, finished;
    const std::string log = WriterLog();
    finished.Write("x_cached.log", log);
    const test::TCliResult whole = test::RunCli({"--nick", "alice", finished.Str()});
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    auto afterListing = [&](const test::TCliResult& r) { return r.Out.substr(r.Out.find('\n') + 1); };
    const std::string wholeReports = afterListing(whole);

    dir.WriteLive("x_cached.log", "");
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::mt19937 random(24);
        std::ofstream out(dir.Path() / "x_cached.log", std::ios::binary | std::ios::app);
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 1024, log.size() - at);
            out.write(log.data() + at, static_cast<std::streamsize>(n)).flush();
            at += n;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        written = true;
    });
    int runs = 0;
    while (!written || runs < 5) {
        const test::TCliResult r = test::RunCli({"--nick", "alice", dir.Str()});
        ++runs;
        ASSERT_TRUE(r.Status == 0 || r.Status == 1) << "run " << runs << ": " << r.Err;
        EXPECT_EQ(r.Err, "");
        const std::string reports = afterListing(r);
        EXPECT_EQ(wholeReports.compare(0, reports.size(), reports), 0) << "run " << runs << ":\n" << reports;
        if (testing::Test::HasFailure()) break;
    }
    writer.join();
    EXPECT_GE(runs, 5);
    std::printf("%d searches while the log was written\n", runs);
    const test::TCliResult last = test::RunCli({"--nick", "alice", dir.Str()});
    EXPECT_EQ(afterListing(last), wholeReports);
}

}  // namespace
