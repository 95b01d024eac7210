// Whole searches over log directories.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "Errors.h"
#include "LogFiles.h"
#include "Platform.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;
using platform::kPathSeparator;

namespace {

using Searcher = test::TSearcher;

// The cases expect "cached" anywhere in the name, matched in any ASCII case, followed by ".log" at
// the very end; a trailing ".bak", "cache" without the d, a missing dot or a bare ".log" all fail.
TEST(LogFiles, MatchesCachedLogIgnoringAsciiCase) {
    const std::pair<const char*, bool> cases[] = {
        {"item_cached_1.log", true}, {"CACHED.LOG", true}, {"xCachedy.Log", true},
        {"cached.log.bak", false},   {"cache.log", false}, {"item_cached.txt", false},
        {"cachedlog", false},        {".log", false},      {"cached.log", true}};
    // Streaming the name makes a failing expectation say which of the nine cases broke.
    for (auto [name, match] : cases) EXPECT_EQ(MatchesCachedLog(name), match) << name;
}

// Names that differ only by case need a case-sensitive file system (Windows has its own test).
#ifndef _WIN32
TEST(SearchRun, ListsAllNamesInCaseBlindOrderBeforeAnyReport) {
    test::TTempDir dir;
    // The three matching files are written out of name order, and c_other.log does not match, so
    // it is neither listed nor searched.
    dir.WriteLines("b_cached.log", {MakeLine({.Action = 901, .ItemId = 2})});
    dir.WriteLines("A_cached.log", {MakeLine({.Action = 901, .ItemId = 1})});
    dir.WriteLines("a_cached.log", {MakeLine({.Action = 901, .ItemId = 3})});
    dir.WriteLines("c_other.log", {MakeLine({.Action = 901, .ItemId = 9})});
    Searcher run;
    run(dir);
    // Three "file:" lines for the listing come first, then one report per matching file: 3 + 3 =
    // 6.
    ASSERT_EQ(run.out.Lines.size(), 6u);
    // A case-blind comparison alone would tie A_cached.log and a_cached.log; the test expects the
    // uppercase name first, and both ahead of b_cached.log.
    EXPECT_EQ(run.out.Lines[0], "file:A_cached.log");
    EXPECT_EQ(run.out.Lines[1], "file:a_cached.log");
    EXPECT_EQ(run.out.Lines[2], "file:b_cached.log");
    // Reports follow the listing order, not the order the files were written: ids 1, 3, 2.
    EXPECT_NE(run.out.Lines[3].find("[id: 1]"), std::string::npos);
    EXPECT_NE(run.out.Lines[4].find("[id: 3]"), std::string::npos);
    EXPECT_NE(run.out.Lines[5].find("[id: 2]"), std::string::npos);
    // The range is set once, to the count of listed files, and the bar then moves one step per
    // file searched.
    EXPECT_EQ(run.out.Ranges, std::vector<int>{3});
    EXPECT_EQ(run.out.Positions, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(run.parser->ReportCount(), 3u);
}
#endif

TEST(SearchRun, FollowingCarriesOverFromFileToFile) {
    test::TTempDir dir;
    // The 908 line for item 77 in the first file must still be followed when the 906 line by Bob
    // for the same item arrives in the second file.
    dir.WriteLines("1_cached.log", {MakeLine({.Action = 908, .ItemId = 77})});
    dir.WriteLines("2_cached.log", {MakeLine({.Action = 906, .Name = "Bob", .ItemId = 77})});
    Searcher run;
    run(dir, " ALICE ");
    const auto r = run.out.Reports();
    ASSERT_EQ(r.size(), 4u);
    // The warning can only appear at index 2 if the state built from the first file survived into
    // the second.
    EXPECT_EQ(r[2], test::kItemWarning);
}

TEST(SearchRun, BadDateInTheSecondFileEndsTheSearchThere) {
    test::TTempDir dir;
    dir.WriteLines("1_cached.log", {MakeLine({.Action = 901, .ItemId = 1})});
    // The second line of file 2 has a date the parser cannot take; the lines after it and file 3
    // are never reached.
    dir.WriteLines("2_cached.log", {MakeLine({.Action = 901, .ItemId = 2}),
                                    MakeLine({.Date = "1/2/2026 10:00", .Action = 901, .ItemId = 3}),
                                    MakeLine({.Action = 901, .ItemId = 4})});
    dir.WriteLines("3_cached.log", {MakeLine({.Action = 901, .ItemId = 5})});
    Searcher run;
    try {
        run(dir);
        FAIL() << "no error";
    } catch (const ELogError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::BadValue);
        // The message quotes the piece of the date that failed as an integer, as the log has it.
        EXPECT_STREQ(e.what(), "'/2' is not a valid integer value");
        EXPECT_EQ(e.FileName(), dir.Str() + kPathSeparator + "2_cached.log");
        EXPECT_EQ(e.LineNumber(), 2);
    }
    const auto r = run.out.Reports();
    // Only ids 1 and 2 were reported before the failing line; id 3 stops the search.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NE(r[1].find("[id: 2]"), std::string::npos);
    EXPECT_EQ(run.out.Positions, std::vector<int>{1});  // the bar keeps its last position
}

#ifndef _WIN32
TEST(SearchRun, EntriesThatCannotBeReadEndTheSearchWithTheOpenError) {
    // Each kind turns 2_cached.log into an entry that is listed but cannot be opened as a regular
    // file, with the reason text the open error is expected to carry.
    struct Kind {
        const char* what;
        void (*make)(const std::filesystem::path&);
        const char* reason;
    };
    const Kind kinds[] = {
        {"directory", [](const auto& p) { std::filesystem::create_directory(p); }, "Is a directory"},
        {"fifo", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "Not a regular file"},
        {"dangling link",
         [](const auto& p) { std::filesystem::create_symlink(p.parent_path() / "gone", p); },
         "No such file or directory"},
    };
    for (const auto& kind : kinds) {
        // A fresh directory per kind keeps one kind's entry from affecting the next.
        test::TTempDir dir;
        dir.WriteLines("1_cached.log", {MakeLine({.Action = 901, .ItemId = 1})});
        kind.make(dir.Path() / "2_cached.log");
        Searcher run;
        const std::string path = dir.Str() + "/2_cached.log";
        try {
            run(dir);
            ADD_FAILURE() << kind.what << ": no error";
        } catch (const ELogError& e) {
            EXPECT_EQ(e.Kind(), TErrorKind::Open) << kind.what;
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". " + kind.reason)
                << kind.what;
            // Open errors carry no line, so the line number is 0.
            EXPECT_EQ(e.LineNumber(), 0) << kind.what;
        }
        // The first file is searched in full before the second one fails.
        EXPECT_EQ(run.out.Reports().size(), 1u) << kind.what;
        // Index 1 is the second listing line: the failing entry is listed before any file is read.
        EXPECT_EQ(run.out.Lines[1], "file:2_cached.log") << kind.what;  // still listed
    }
}

TEST(SearchRun, UnreadableFileEndsTheSearch) {
    // Permission bits do not stop a process running as root, so the chmod below would not make the
    // file unreadable.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    test::TTempDir dir;
    dir.WriteLines("1_cached.log", {MakeLine({})});
    // Mode 0 removes every permission, so opening the file for reading fails.
    chmod((dir.Path() / "1_cached.log").c_str(), 0);
    Searcher run;
    EXPECT_THROW(run(dir), ELogError);
}
#endif

// A file that fails while it is read ends the search at the line being read: the lines
// before it are reported, and the error says what went wrong there.
TEST(SearchRun, ReadErrorsNameTheLineBeingRead) {
    test::TTempDir dir;
    // The third line carries 700 bytes of Info, more than the 512-byte line limit set below, so it
    // fails as too long.
    dir.WriteLines("1_cached.log", {MakeLine({.Action = 901, .ItemId = 1}),
                                    MakeLine({.Action = 901, .ItemId = 2}),
                                    MakeLine({.Action = 901, .Info = std::string(700, 'x')}),
                                    MakeLine({.Action = 901, .ItemId = 3})});
    const std::string path = dir.Str() + kPathSeparator + "1_cached.log";
    for (const unsigned threads : {1u, 2u}) {
        // Both block sizes are smaller than the long line, so the reader must meet it across
        // several blocks, on one or two decoding threads.
        for (const std::size_t block : {std::size_t{64}, std::size_t{200}}) {
            TLogParser parser(test::Options("alice"));
            parser.SetDecodeThreads(threads);
            parser.SetBlockSize(block);
            parser.SetMaxLineSize(512);
            test::TCollect out;
            try {
                parser.Run(dir.Str(), out, nullptr);
                ADD_FAILURE() << "no error";
            } catch (const ELogError& e) {
                EXPECT_EQ(e.Kind(), TErrorKind::LineTooLong);
                EXPECT_EQ(e.FileName(), path);
                EXPECT_EQ(e.LineNumber(), 3) << "threads " << threads << ", block " << block;
            }
            // The lines before the long one, ids 1 and 2, are still reported.
            EXPECT_EQ(out.Reports().size(), 2u) << "threads " << threads << ", block " << block;
        }
    }
#ifdef __linux__
    // Reading the start of a process's own memory fails: a read error at the first line.
    test::TTempDir mem;
    // The link is listed as a log file, so the search opens the process's own memory and fails on
    // its first read.
    std::filesystem::create_symlink("/proc/self/mem", mem.Path() / "x_cached.log");
    Searcher run;
    try {
        run(mem);
        ADD_FAILURE() << "no error";
    } catch (const ELogError& e) {
        const std::string memPath = mem.Str() + "/x_cached.log";
        EXPECT_EQ(e.Kind(), TErrorKind::Read);
        EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + memPath + "\". Input/output error");
        EXPECT_EQ(e.FileName(), memPath);
        EXPECT_EQ(e.LineNumber(), 1);
    }
#endif
}

// What a person reads: the value of a bad date converted from the code page, the place as
// a path and a line.
TEST(SearchRun, ErrorTextsAreUtf8) {
    test::TTempDir dir;
    // The second line's date holds bytes in the code page, where a day number is expected.
    dir.WriteLines("1_cached.log", {MakeLine({.Action = 901}), MakeLine({.Date = "12/\xCF\xED/2026 10:00"})});
    Searcher run;
    try {
        run(dir);
        FAIL() << "no error";
    } catch (const ELogError& e) {
        EXPECT_STREQ(e.what(), "'\xCF\xED' is not a valid integer value");  // as the log has it
        // DescribeError converts the raw bytes kept in what() through the code page, and joins the
        // file path and line number into Location.
        const TErrorText text = DescribeError(e, TCodePage::Default());
        EXPECT_EQ(text.Message, "'Пн' is not a valid integer value");
        EXPECT_EQ(text.Location, dir.Str() + kPathSeparator + "1_cached.log, line 2");
    }
    const TErrorText open = DescribeError(ELogError(TErrorKind::Open, "a_cached.log", "No access"),
                                          TCodePage::Default());
    EXPECT_EQ(open.Message, "Cannot open file \"a_cached.log\". No access");
    // An open error has no line, so it gets no location.
    EXPECT_EQ(open.Location, "");
}

// Each kind's message, and the reason beside it where the message does not hold one.
TEST(SearchRun, EveryErrorKindReadsAsItsMessage) {
    struct TCase {
        TErrorKind Kind;
        // ReasonBeside is the reason shown apart from the message; it is empty wherever the
        // message already contains the reason.
        std::string Subject, Reason, Message, ReasonBeside;
    };
    const TCase cases[] = {
        {TErrorKind::Directory, "/srv/logs", "No access", "Cannot open directory \"/srv/logs\". No access", ""},
        {TErrorKind::Open, "a_cached.log", "No access", "Cannot open file \"a_cached.log\". No access", ""},
        {TErrorKind::Read, "a_cached.log", "I/O error", "Cannot read file \"a_cached.log\". I/O error", ""},
        {TErrorKind::LineTooLong, "a_cached.log", "Over 4 GiB", "Line too long in file \"a_cached.log\". Over 4 GiB", ""},
        {TErrorKind::BadValue, "\xCF\xED", "", "'Пн' is not a valid integer value", ""},
        {TErrorKind::BadOption, "GREEK", "Unknown code page \"GREEK\"", "Unknown code page \"GREEK\"", ""},
        {TErrorKind::Write, "/home/u/.config/VarnWorker.INI", "The file is read-only.",
         "Unable to write to /home/u/.config/VarnWorker.INI", "The file is read-only."},
        {TErrorKind::Write, "standard output", "No space left on device", "Unable to write to standard output",
         "No space left on device"},
    };
    for (const TCase& c : cases) {
        const TErrorText text = DescribeError(ELogError(c.Kind, c.Subject, c.Reason), TCodePage::Default());
        EXPECT_EQ(text.Message, c.Message);
        EXPECT_EQ(text.Reason, c.ReasonBeside) << c.Message;
        // These errors are built without a file and line, so none has a location.
        EXPECT_EQ(text.Location, "") << c.Message;
    }
}

TEST(SearchRun, LineEndsAndNulBytes) {
    test::TTempDir dir;
    const std::string a = MakeLine({.Action = 901, .ItemId = 1});
    const std::string b = MakeLine({.Action = 901, .ItemId = 2});
    const std::string c = MakeLine({.Action = 901, .ItemId = 3});
    // CR only, LF only, CR LF, a block of NULs between lines, and no final line break.
    dir.Write("x_cached.log", a + "\r" + b + "\n" + std::string(5000, '\0') + c + "\r\n\r\n" + a);
    Searcher run;
    run(dir);
    const auto r = run.out.Reports();
    // Reports come from a, b, c and the final a, which has no line break after it.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NE(r[2].find("[id: 3]"), std::string::npos);  // the line after the NULs is searched
    EXPECT_NE(r[3].find("[id: 1]"), std::string::npos);
}

TEST(SearchRun, NoMatchingFilesIsNotAnError) {
    test::TTempDir dir;
    // other.log does not match the cached-log name pattern.
    dir.WriteLines("other.log", {MakeLine({})});
    Searcher run;
    run(dir);
    EXPECT_TRUE(run.out.Lines.empty());
    // The range is still set, to 0, when no file matches.
    EXPECT_EQ(run.out.Ranges, std::vector<int>{0});
}

TEST(SearchRun, ADirectoryTextWithATrailingSlashStillWorks) {
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 901})});
    TLogParser parser(test::Options("alice"));
    test::TCollect out;
    // The trailing slash must not break the path formed with each file name.
    parser.Run(dir.Str() + "/", out, nullptr);
    EXPECT_EQ(out.Reports().size(), 1u);
}

TEST(SearchRun, AProgressBarThatRefusesItsRangeIsDropped) {
    // This collector throws as soon as the search sets its range.
    struct Refusing : test::TCollect {
        void SetRange(int) override { throw std::runtime_error("no"); }
    };
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 901})});
    TLogParser parser(test::Options("alice"));
    Refusing out;
    parser.Run(dir.Str(), out, &out);
    EXPECT_EQ(out.Reports().size(), 1u);
    // The report is still made; the progress bar is dropped, so no position reaches it.
    EXPECT_TRUE(out.Positions.empty());
}

TEST(SearchRun, AStopRequestEndsTheSearchQuietly) {
    test::TTempDir dir;
    dir.WriteLines("1_cached.log", {MakeLine({.Action = 901})});
    dir.WriteLines("2_cached.log", {MakeLine({.Action = 901})});
    std::stop_source stop;
    // The stop is requested before Run starts.
    stop.request_stop();
    TLogParser parser(test::Options("alice"));
    test::TCollect out;
    parser.Run(dir.Str(), out, nullptr, stop.get_token());
    // Only the two listing lines are written; neither file is read.
    EXPECT_EQ(out.Lines.size(), 2u);  // listed, nothing read
}

}  // namespace
