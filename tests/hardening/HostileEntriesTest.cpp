// Directory entries that are not plain log files, and files that change under the search:
// each ends the search with the open error or is searched as far as it could be read;
// nothing hangs, crashes or reports a line twice.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <utility>

#include "ChunkReader.h"
#include "HardeningSupport.h"

using namespace varn;
using namespace varn::test;
namespace fs = std::filesystem;

namespace {

TEST(HostileEntries, EntriesThatAreNotFilesEndTheSearchWithTheOpenError) {
    for (const auto& kind : UnreadableKinds()) {
        TTempDir dir;
        dir.WriteLines("1_cached.log", {BuyLine(1)});
        kind.Make(dir.Path() / "2_cached.log");
        dir.WriteLines("3_cached.log", {BuyLine(3)});
        THookedSearch run;
        const auto error = run.Run(dir);
        ASSERT_TRUE(error) << kind.What;
        EXPECT_EQ(std::string(error->what()),
                  "Cannot open file \"" + dir.Str() + "/2_cached.log\". " + kind.Reason)
            << kind.What;
        EXPECT_EQ(ReportedIds(run.Reports()), std::vector<std::int64_t>{1}) << kind.What;
        EXPECT_EQ(run.Lines[1], "file:2_cached.log") << kind.What;
        EXPECT_EQ(run.Positions, std::vector<int>{1}) << kind.What;
    }
}

// The listing is written before any file is read, so the sink can change an entry in between.
TEST(HostileEntries, AnEntryChangedBetweenListingAndReading) {
    struct Case {
        const char* what;
        void (*change)(const fs::path&);
        const char* reason;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& p) { fs::remove(p); }, "No such file or directory"},
        {"replaced by a directory",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "Is a directory"},
        {"replaced by a pipe",
         [](const fs::path& p) {
             fs::remove(p);
             MakeFifo(p);
         },
         "Not a regular file"},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        dir.WriteLines("1_cached.log", {BuyLine(1)});
        dir.WriteLines("2_cached.log", {BuyLine(2)});
        THookedSearch run;
        run.OnFileName = [&](std::string_view name) {
            if (name == "2_cached.log") c.change(dir.Path() / name);
        };
        const auto error = run.Run(dir);
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(std::string(error->what()),
                  "Cannot open file \"" + dir.Str() + "/2_cached.log\". " + c.reason)
            << c.what;
        EXPECT_EQ(ReportedIds(run.Reports()), std::vector<std::int64_t>{1}) << c.what;
    }
}

TEST(HostileEntries, AFileThatAppearsAfterTheListingIsNotRead) {
    TTempDir dir;
    dir.WriteLines("2_cached.log", {BuyLine(2)});
    THookedSearch run;
    run.OnFileName = [&](std::string_view) { dir.WriteLines("1_cached.log", {BuyLine(1)}); };
    EXPECT_FALSE(run.Run(dir));
    EXPECT_EQ(run.Lines, (std::vector<std::string>{"file:2_cached.log", run.Reports().at(0)}));
    EXPECT_EQ(ReportedIds(run.Reports()), std::vector<std::int64_t>{2});
}

// The file changes when its first line is reported, while later blocks are still unread.
// Whatever was read is searched: the reports are the file's lines in order, never a torn
// or repeated one.
TEST(HostileEntries, AFileChangedWhileItIsRead) {
    const std::size_t lineCount = 3 * TChunkReader::kDefaultBlockSize / BuyLine(0).size();
    std::vector<std::string> lines, more;
    std::vector<std::int64_t> ids, moreIds;
    for (std::size_t i = 1; i <= lineCount; ++i) {
        lines.push_back(BuyLine(static_cast<int>(i)));
        ids.push_back(static_cast<std::int64_t>(i));
        more.push_back(BuyLine(static_cast<int>(lineCount + i)));
        moreIds.push_back(static_cast<std::int64_t>(lineCount + i));
    }
    std::size_t halfBytes = 0;  // the first half of the lines with their CR LF
    for (std::size_t i = 0; i < lineCount / 2; ++i) halfBytes += lines[i].size() + 2;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::size_t atLeast;            // lines that must be searched
        std::vector<std::int64_t> all;  // the most that may be searched, in order
    };
    std::vector<std::int64_t> grown = ids;
    grown.insert(grown.end(), moreIds.begin(), moreIds.end());
    const Case cases[] = {
        {"cut to half", [&](const fs::path& p) { fs::resize_file(p, halfBytes); },
         lineCount / 2, ids},
        {"cut to nothing", [](const fs::path& p) { fs::resize_file(p, 0); }, 1, ids},
        {"grown", [&](const fs::path& p) { AppendLines(p, more); }, lineCount, grown},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, lineCount, ids},
        {"replaced by rename",
         [&](const fs::path& p) {
             const fs::path next = p.parent_path() / "next";
             AppendLines(next, more);
             fs::rename(next, p);
         },
         lineCount, ids},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        dir.WriteLines("x_cached.log", lines);
        THookedSearch run;
        bool changed = false;
        run.OnLine = [&](std::string_view) {
            if (!std::exchange(changed, true)) c.change(dir.Path() / "x_cached.log");
        };
        EXPECT_FALSE(run.Run(dir)) << c.what;
        const auto got = ReportedIds(run.Reports());
        EXPECT_GE(got.size(), c.atLeast) << c.what;
        ASSERT_LE(got.size(), c.all.size()) << c.what;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), c.all.begin())) << c.what;
    }
}

// More files than the process may hold open at once: each file is closed after its read.
TEST(HostileEntries, ManyFilesDoNotRunOutOfFileDescriptors) {
    TTempDir dir;
    constexpr int kFiles = 300;
    for (int i = 1; i <= kFiles; ++i) dir.WriteLines(std::to_string(i) + "_cached.log", {BuyLine(i)});
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    THookedSearch run;
    const auto error = run.Run(dir);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(error) << (error ? error->what() : "");
    EXPECT_EQ(run.Reports().size(), static_cast<std::size_t>(kFiles));
}

// Names that are legal on Linux but odd anywhere: bytes that are not UTF-8, a line break,
// a leading dash, a name of the longest length, names differing only by case.
TEST(HostileEntries, OddFileNamesAreListedAsTheyAreAndRead) {
    const std::string names[] = {
        "-n_cached.log", "A_CACHED.LOG", "a_cached.log", std::string("b\nx_cached.log"),
        "c\x98\xff\xfe_cached.log", std::string(244, 'd') + "_cached.log",
    };
    TTempDir dir;
    for (std::size_t i = 0; i < std::size(names); ++i)
        dir.WriteLines(names[i], {BuyLine(static_cast<int>(i) + 1)});
    THookedSearch run;
    EXPECT_FALSE(run.Run(dir));
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(run.Lines[i], "file:" + names[i]);
    EXPECT_EQ(ReportedIds(run.Reports()), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
