// Several folders and sub-folders: the same lines as the same files in one folder, in the
// documented order, and the listing's names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Errors.h"
#include "LogLayout.h"
#include "Platform.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

const std::string kSep(1, platform::kPathSeparator);

// Alice drops item 7 in the first file, Bob gets it in the last: following must carry
// across every folder between them.
struct TFiles {
    std::vector<std::pair<std::string, std::string>> List;  // relative path, lines
    TFiles() {
        int i = 0;
        for (const char* path : {"2006-01/item_cached_00.log", "2006-01/item_cached_01.log",
                                 "2006-01/old/x_cached.log", "2006-02/item_cached_00.log",
                                 "item_cached_03.log"}) {
            const int day = ++i;
            const std::string date = "11/0" + std::to_string(day) + "/2026 10:00:00";
            std::string lines = MakeLine({.Date = date, .Action = 908, .ItemId = 100 + day}) + "\r\n";
            if (day == 1) lines += MakeLine({.Date = date, .Action = 908, .ItemId = 7}) + "\r\n";
            if (day == 5) lines += MakeLine({.Date = date, .Action = 906, .Name = "Bob", .ItemId = 7}) + "\r\n";
            List.emplace_back(path, lines);
        }
    }
};

std::vector<std::string> Reports(const TLogLayout& layout, std::vector<std::string>* names = nullptr) {
    test::TCollect out;
    TLogParser(test::Options("alice")).Run(layout, out, nullptr);
    if (names)
        for (const auto& line : out.Lines)
            if (line.starts_with("file:")) names->push_back(line.substr(5));
    return out.Reports();
}

TEST(LogLayout, SubFoldersReadLikeTheSameFilesInOneFolderInPathOrder) {
    const TFiles files;
    test::TTempDir tree, flat;
    int n = 0;
    for (const auto& [path, lines] : files.List) {
        std::filesystem::create_directories((tree.Path() / path).parent_path());
        tree.Write(path, lines);
        flat.Write(std::to_string(++n) + "_cached.log", lines);  // the same order by name
    }
    std::vector<std::string> names;
    const std::vector<std::string> expected = Reports({.Dirs = {flat.Str()}});
    EXPECT_EQ(Reports({.Dirs = {tree.Str()}, .Recursive = true}, &names), expected);
    ASSERT_EQ(expected.size(), 9u);  // six drops, Bob's get of item 7, its warning and a blank
    std::vector<std::string> relative;
    for (const auto& [path, lines] : files.List) {
        std::string p = path;
        for (char& c : p) if (c == '/') c = platform::kPathSeparator;
        relative.push_back(p);
    }
    EXPECT_EQ(names, relative);
    // Without the option, only the folder's own file.
    names.clear();
    Reports({.Dirs = {tree.Str()}}, &names);
    EXPECT_EQ(names, std::vector<std::string>{"item_cached_03.log"});
}

TEST(LogLayout, SeveralFoldersReadLikeTheSameFilesInOneFolder) {
    const TFiles files;
    test::TTempDir first, second, flat;
    int n = 0;
    for (const auto& [path, lines] : files.List) {
        const std::string name = std::to_string(++n) + "_cached.log";
        (n <= 3 ? first : second).Write(name, lines);
        flat.Write(name, lines);
    }
    std::vector<std::string> names;
    EXPECT_EQ(Reports({.Dirs = {first.Str(), second.Str()}}, &names), Reports({.Dirs = {flat.Str()}}));
    EXPECT_EQ(names.front(), first.Str() + kSep + "1_cached.log");
    EXPECT_EQ(names.back(), second.Str() + kSep + "5_cached.log");
    // The folders go in the order given: the other way round, the get comes before the drop.
    EXPECT_EQ(Reports({.Dirs = {second.Str(), first.Str()}}).size(), 6u);  // the drops alone
}

TEST(LogLayout, AFolderGivenTwiceOrReachedAgainIsSearchedOnce) {
    test::TTempDir dir;
    std::filesystem::create_directories(dir.Path() / "sub");
    dir.WriteLines("sub/a_cached.log", {MakeLine({.Action = 908, .ItemId = 1})});
    TLogListing listing = ListLayoutFiles({.Dirs = {dir.Str(), dir.Str() + kSep + "sub", dir.Str()}, .Recursive = true});
    ASSERT_EQ(listing.Files.size(), 1u);
    EXPECT_EQ(listing.Notes.size(), 2u);
#ifndef _WIN32
    // A link back to the top is followed once: no loop.
    std::filesystem::create_directory_symlink(dir.Path(), dir.Path() / "sub" / "loop");
    listing = ListLayoutFiles({.Dirs = {dir.Str()}, .Recursive = true});
    ASSERT_EQ(listing.Files.size(), 1u);
    ASSERT_EQ(listing.Notes.size(), 1u);
    EXPECT_NE(listing.Notes[0].find("loop"), std::string::npos) << listing.Notes[0];
#endif
}

TEST(LogLayout, CommandLineTakesSeveralFoldersAndSubFolders) {
    test::TTempDir a, b;
    std::filesystem::create_directories(a.Path() / "sub");
    a.WriteLines("sub/x_cached.log", {MakeLine({.Action = 908, .ItemId = 7})});
    b.WriteLines("y_cached.log", {MakeLine({.Action = 906, .Name = "Bob", .ItemId = 7})});
    const test::TCliResult r = test::RunCli({"--nick", "alice", "-r", a.Str(), b.Str()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), a.Str() + kSep + "sub" + kSep + "x_cached.log");
    EXPECT_NE(r.Out.find("Another user get dropped item(s)"), std::string::npos) << r.Out;
    const test::TCliResult missing = test::RunCli({a.Str(), a.Str() + kSep + "nothing"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_EQ(missing.Out, "");
}

}  // namespace
