// What only Windows has: wide names, files shared with a writer, a case-blind file system,
// a name with an unpaired surrogate.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Errors.h"
#include "Platform.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;
using test::PathOf;

namespace {

TEST(WindowsFiles, CyrillicDirectoryAndFileNamesAreListedAndRead) {
    test::TTempDir top;
    const std::string dir = top.Str() + "\\Логи сервера";
    std::filesystem::create_directory(PathOf(dir));
    const std::vector<std::string> names = {"Архив_cached.log", "предметы_CACHED.LOG"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::ofstream f(PathOf(dir + "\\" + names[i]), std::ios::binary);
        f << MakeLine({.Action = 901, .ItemId = static_cast<int>(i + 1)}) << "\r\n";
    }
    test::TSearcher search;
    search(dir);
    ASSERT_EQ(search.out.Lines.size(), 4u);
    EXPECT_EQ(search.out.Lines[0], "file:Архив_cached.log");
    EXPECT_EQ(search.out.Lines[1], "file:предметы_CACHED.LOG");
    EXPECT_NE(search.out.Lines[2].find("[id: 1]"), std::string::npos);
    EXPECT_NE(search.out.Lines[3].find("[id: 2]"), std::string::npos);

    // The command line takes the directory from its wide command line.
    const test::TCliResult r = test::RunCli({dir, "--nick", "Alice"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n', r.Out.find('\n') + 1) + 1),
              "Архив_cached.log\nпредметы_CACHED.LOG\n");
}

// The game server keeps today's log open for writing, letting others only read; the search
// reads what is there, and a line still being written at the end once it is ended.
TEST(WindowsFiles, ALogHeldOpenForWritingIsRead) {
    test::TTempDir dir;
    const std::wstring path = PathOf(dir.Str() + "\\today_cached.log").native();
    const HANDLE server = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const std::string written = MakeLine({.Action = 901, .ItemId = 1}) + "\r\n" +
                                MakeLine({.Action = 901, .ItemId = 2});  // not yet ended
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(server, written.data(), static_cast<DWORD>(written.size()), &n, nullptr));
    ASSERT_TRUE(FlushFileBuffers(server));

    // Its unended last line is not a line yet, for this search and another process's.
    test::TSearcher search;
    EXPECT_NO_THROW(search(dir));
    const auto reports = search.out.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("[id: 1]"), std::string::npos);
    test::TCliResult r = test::RunCli({dir.Str(), "--nick", "Alice"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find("[id: 2]"), std::string::npos);

    // Once the server ends the line, another process reads it while the server still holds it.
    ASSERT_TRUE(WriteFile(server, "\r\n", 2, &n, nullptr));
    ASSERT_TRUE(FlushFileBuffers(server));
    r = test::RunCli({dir.Str(), "--nick", "Alice"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("[id: 2]"), std::string::npos);
    CloseHandle(server);
}

// Case is ignored by the file system too, so no two names differ only by it; the order
// is still ASCII case ignored ("_" before letters), not the file system's own.
TEST(WindowsFiles, ListingOrder) {
    test::TTempDir dir;
    for (const char* name : {"b_cached.log", "Z_cached.log", "A_CACHED.log", "a1_cached.log", "_x_cached.log",
                             "other.log", "b_cached.log.bak"})
        dir.Write(name, MakeLine({.Action = 901}) + "\r\n");
    test::TSearcher search;
    search(dir);
    ASSERT_EQ(search.out.Lines.size(), 10u);
    const std::vector<std::string> listed(search.out.Lines.begin(), search.out.Lines.begin() + 5);
    EXPECT_EQ(listed, (std::vector<std::string>{"file:_x_cached.log", "file:a1_cached.log",
                                                "file:A_CACHED.log", "file:b_cached.log",
                                                "file:Z_cached.log"}));

    // A directory text that ends with a separator lists and reads the same.
    test::TSearcher again;
    again(dir.Str() + "\\");
    EXPECT_EQ(again.out.Lines, search.out.Lines);
}

TEST(WindowsFiles, AMatchingDirectoryAmongTheFilesEndsTheSearchWithTheSystemsReason) {
    test::TTempDir dir;
    dir.Write("1_cached.log", MakeLine({.Action = 901, .ItemId = 1}) + "\r\n");
    std::filesystem::create_directory(dir.Path() / "2_cached.log");
    dir.Write("3_cached.log", MakeLine({.Action = 901, .ItemId = 3}) + "\r\n");
    test::TSearcher search;
    try {
        search(dir);
        FAIL() << "no error";
    } catch (const ELogError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::Open);
        const std::string prefix = "Cannot open file \"" + dir.Str() + "\\2_cached.log\". ";
        const std::string message = e.what();
        EXPECT_EQ(message.substr(0, prefix.size()), prefix);
        const std::string reason = message.substr(prefix.size());
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    }
    EXPECT_EQ(search.out.Lines.size(), 4u);  // three names, the first file's report
}

TEST(WindowsFiles, AMissingDirectoryIsRefusedAndAFileIsNotADirectory) {
    test::TTempDir dir;
    dir.Write("x_cached.log", "");
    const std::pair<std::string, std::string> cases[] = {
        {dir.Str() + "\\missing", "DIR \"" + dir.Str() + "\\missing\": no such directory"},
        {dir.Str() + "\\x_cached.log", "DIR \"" + dir.Str() + "\\x_cached.log\": not a directory"},
        {"", "DIR is empty"},
    };
    for (const auto& [notDir, why] : cases) {
        const test::TCliResult r = test::RunCli({notDir});
        EXPECT_EQ(r.Status, 2) << notDir;
        EXPECT_EQ(r.Err, "Enter the directory with Cached *.log files\nvarn-logsearch: " + why + "\n") << notDir;
    }
}

// A Windows name is UTF-16 that need not be valid: an unpaired surrogate survives the way
// to file-system text and back, and is shown as U+FFFD.
TEST(WindowsFiles, UnpairedSurrogatesRoundTripAndShowAsReplacementCharacters) {
    const std::wstring wide = L"a\xD800" L"b\xDC00\xD83D\xDE00";
    const std::string text = platform::Utf8FromWide(wide);
    EXPECT_EQ(text, "a\xED\xA0\x80" "b\xED\xB0\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::WideFromUtf8(text), wide);
    EXPECT_EQ(platform::ForDisplay(text), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::WideFromUtf8("\xFF" "x"), L"\xFFFD" L"x");

    test::TTempDir dir;
    const std::wstring name = L"bad\xD800_cached.log";
    const HANDLE h = CreateFileW((dir.Path() / name).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this system cannot create a name with an unpaired surrogate (error "
                     << GetLastError() << ")";
    const std::string line = MakeLine({.Action = 901}) + "\r\n";
    DWORD n = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
    CloseHandle(h);
    const test::TCliResult r = test::RunCli({dir.Str(), "--nick", "Alice"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "bad\xEF\xBF\xBD_cached.log");
}

// A code page without a built-in table comes from the system, single-byte ones only; the
// names are those Linux takes (CodePageTablesTest runs there and here).
TEST(WindowsFiles, OtherCodePagesComeFromTheSystem) {
    const TCodePage greek("1253");
    EXPECT_EQ(greek.ToUnicode(0xC1), U'\u0391');
    EXPECT_EQ(greek.Lower(0xC1), 0xE1);
    EXPECT_EQ(TCodePage("windows-1253").ToUnicode(0xE1), U'\u03B1');
    for (const char* refused : {"65001", "CP932", "99999", "GREEK"})
        EXPECT_THROW(TCodePage{refused}, ELogError) << refused;
}

}  // namespace
#endif
