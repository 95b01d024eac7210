// The live watch with a real writer: appended lines (one of them torn across flushes), a new
// day's file and a truncated file are searched as they come, and a stop ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

using namespace std::chrono_literals;

// What a watch writes, from its own thread.
class TLiveCollect : public test::TCollect {
public:
    void AddFileName(std::string_view name, std::string_view path) override {
        std::lock_guard lock(FMutex);
        TCollect::AddFileName(name, path);
    }
    void AddLine(std::string_view line, const TLineOrigin& origin) override {
        std::lock_guard lock(FMutex);
        TCollect::AddLine(line, origin);
        Origins.push_back(origin);
    }
    void AddNote(std::string_view text) override {
        std::lock_guard lock(FMutex);
        Notes.emplace_back(text);
    }
    // Waits (up to 5 s) until the lines written hold count ones that contain text.
    bool WaitFor(const std::string& text, std::size_t count = 1) {
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms)) {
            std::lock_guard lock(FMutex);
            std::size_t n = 0;
            for (const auto& line : Lines) n += line.find(text) != std::string::npos;
            if (n >= count) return true;
        }
        return false;
    }
    std::vector<std::string> Notes;
    std::vector<TLineOrigin> Origins;

private:
    std::mutex FMutex;
};

void Append(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

std::string Drop(int id) { return MakeLine({.Action = 908, .ItemId = id}); }

// The item ids of the report lines, in the order written.
std::vector<std::string> Ids(const TLiveCollect& out) {
    std::vector<std::string> ids;
    for (const auto& line : out.Reports()) ids.push_back(line.substr(line.find("[id:")));
    return ids;
}

TEST(LogWatch, AppendsATornLineANewDayAndATruncationAreSearchedAsTheyCome) {
    test::TTempDir dir;
    const auto today = dir.Path() / "a_cached.log";
    dir.WriteLive("a_cached.log", Drop(1) + "\r\n" + Drop(2).substr(0, 30));  // a torn tail
    TLiveCollect out;
    std::stop_source stop;
    TLogParser parser(test::Options("alice"));
    std::exception_ptr error;
    std::thread watch([&] {
        try {
            parser.Run(TLogLayout{.Dirs = {dir.Str()}}, out, nullptr, stop.get_token(),
                       TLogParser::TRunMode::Watch);
        } catch (...) {
            error = std::current_exception();
        }
    });
    EXPECT_TRUE(out.WaitFor("[id: 1]"));
    // The torn line is completed in small flushes, then more lines come.
    const std::string rest = Drop(2).substr(30) + "\r\n" + Drop(3) + "\r\n";
    for (char c : rest) {
        Append(today, std::string(1, c));
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(out.WaitFor("[id: 3]"));
    // The next day's file joins the watch.
    dir.WriteLive("b_cached.log", Drop(4) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 4]"));
    Append(dir.Path() / "b_cached.log", Drop(5) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 5]"));
    // Cut and written anew: read again from its start, with a note.
    std::filesystem::resize_file(dir.Path() / "b_cached.log", 0);
    Append(dir.Path() / "b_cached.log", Drop(6) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 6]"));
    stop.request_stop();
    watch.join();
    if (error) std::rethrow_exception(error);

    EXPECT_EQ(Ids(out), (std::vector<std::string>{"[id: 1]", "[id: 2]", "[id: 3]", "[id: 4]", "[id: 5]", "[id: 6]"}));
    EXPECT_EQ(out.Lines[0], "file:a_cached.log");
    EXPECT_EQ(out.Lines[4], "file:b_cached.log");
    ASSERT_EQ(out.Origins.size(), 6u);
    const std::vector<std::uint64_t> lineNumbers = {1, 2, 3, 1, 2, 1};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(out.Origins[i].LineNumber, lineNumbers[i]) << i;
    EXPECT_EQ(out.Origins[2].Offset, 2 * (Drop(1).size() + 2));
    ASSERT_EQ(out.Notes.size(), 1u);
    EXPECT_NE(out.Notes[0].find("b_cached.log\" was cut or replaced"), std::string::npos) << out.Notes[0];
}

// Every file stays watched: yesterday's last line, torn when the search read it, is completed
// after today's file has begun, and a file whose name sorts between them appears late.
TEST(LogWatch, AnOlderFileCompletedLateAndALateFileSortingEarlierAreRead) {
    test::TTempDir dir;
    const auto yesterday = dir.Path() / "a_cached.log";
    dir.WriteLive("a_cached.log", Drop(1) + "\r\n" + Drop(2).substr(0, 40));
    dir.WriteLive("c_cached.log", Drop(3) + "\r");  // its LF comes later
    TLiveCollect out;
    std::stop_source stop;
    TLogParser parser(test::Options("alice"));
    std::thread watch([&] {
        parser.Run(TLogLayout{.Dirs = {dir.Str()}}, out, nullptr, stop.get_token(), TLogParser::TRunMode::Watch);
    });
    EXPECT_TRUE(out.WaitFor("[id: 3]"));
    Append(dir.Path() / "c_cached.log", "\n" + Drop(4) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 4]"));
    Append(yesterday, Drop(2).substr(40) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 2]"));
    dir.WriteLive("b_cached.log", Drop(5) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 5]"));
    Append(yesterday, Drop(6) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 6]"));
    Append(dir.Path() / "c_cached.log", Drop(7) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 7]"));
    stop.request_stop();
    watch.join();

    EXPECT_EQ(Ids(out), (std::vector<std::string>{"[id: 1]", "[id: 3]", "[id: 4]", "[id: 2]", "[id: 5]",
                                                   "[id: 6]", "[id: 7]"}));
    EXPECT_EQ(out.Lines[0], "file:a_cached.log");
    EXPECT_EQ(out.Lines[1], "file:c_cached.log");
    EXPECT_EQ(out.Lines[6], "file:b_cached.log");  // listed when found: its lines' file index is 2
    const std::vector<TLineOrigin> origins = {
        {0, 1, 0}, {1, 1, 0}, {1, 2, Drop(3).size() + 2}, {0, 2, Drop(1).size() + 2},
        {2, 1, 0}, {0, 3, Drop(1).size() + Drop(2).size() + 4}, {1, 3, Drop(3).size() + Drop(4).size() + 4}};
    EXPECT_EQ(out.Origins, origins);
    EXPECT_TRUE(out.Notes.empty());
}

TEST(LogWatch, AStopEndsAWatchOfAnEmptyFolderAtOnce) {
    test::TTempDir dir;
    TLiveCollect out;
    std::stop_source stop;
    TLogParser parser(test::Options("alice"));
    std::thread watch([&] {
        parser.Run(TLogLayout{.Dirs = {dir.Str()}}, out, nullptr, stop.get_token(), TLogParser::TRunMode::Watch);
    });
    dir.WriteLive("x_cached.log", Drop(9) + "\r\n");
    EXPECT_TRUE(out.WaitFor("[id: 9]"));
    stop.request_stop();  // the watch waits on the stop request itself: it ends at once
    watch.join();
    EXPECT_EQ(out.Lines.front(), "file:x_cached.log");
}

}  // namespace
