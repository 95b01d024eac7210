// The built varn-logsearch on hostile directories: stdout, stderr and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "ChunkReader.h"
#include "HardeningSupport.h"

using namespace varn;
using namespace varn::test;

namespace {

// Builds the report expected for a buy line by Alice, with the id and whatever follows it supplied
// by the caller: Report("3]\n") ends in "[id: 3]\n".
std::string Report(const std::string& idAndRest) {
    return "01/11/2026 10:00:00 : char Alice (Elf Mystic) buy item 80 (1) [id: " + idAndRest;
}

// Replaces every occurrence and resumes the search just past each inserted text, so a replacement
// that contains `from` is never rescanned; in these tests it swaps "{dir}" for the temporary
// directory's path.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// One hostile directory: `make` fills a fresh directory, `args` follow the directory on the
// command line, and the expected stdout and stderr may contain "{dir}", which is replaced before
// comparing.
struct TCase {
    const char* what;
    std::function<void(const TTempDir&)> make;
    std::vector<std::string> args;  // after DIR
    int status;
    std::string out, err;  // "{dir}" stands for the directory
};

// The fixed cases, then one case per kind of unreadable entry, each placed between two readable
// files.
std::vector<TCase> Cases() {
    std::vector<TCase> cases = {
        {"empty, line-end-only, CR-only and NUL-block files",
         [](const TTempDir& d) {
             d.Write("1_cached.log", "");
             d.Write("2_cached.log", std::string("\r\n\0\r", 4));
             d.Write("3_cached.log", BuyLine(3) + "\r" + BuyLine(4) + "\r");
             d.Write("4_cached.log", std::string(3 << 20, '\0') + BuyLine(5));
         },
         {"--nick", "ALICE"}, 0,
         "1_cached.log\n2_cached.log\n3_cached.log\n4_cached.log\n" + Report("3]\n") +
             Report("4]\n") + Report("5]\n"),
         ""},
        {"a name with a byte the code page does not map, and a nickname given in its bytes",
         [](const TTempDir& d) {
             // The shown name has the unmapped 0x98 replaced by U+FFFD (EF BF BD), while the
             // nickname given with the raw 0x98 byte still matches it, case ignored.
             d.WriteLines("x_cached.log", {MakeLine({.Action = 908, .Name = "Al\x98" "ce"})});
         },
         {"--nick", "AL\x98" "CE"}, 0,
         "x_cached.log\n01/11/2026 10:00:00 : char Al\xEF\xBF\xBD" "ce (Elf Mystic) dropped item 80 "
         "(-1) [id: 100]\n",
         ""},
        {"file names that are not UTF-8 are printed as they are",
         [](const TTempDir& d) { d.WriteLines("\xff\xfe_cached.log", {BuyLine(1)}); },
         {}, 0, "\xff\xfe_cached.log\n" + Report("1]\n"), ""},
        {"numbers with a thousand leading blanks",
         [](const TTempDir& d) {
             std::string line = BuyLine(1, 1000);
             // The last ",1" is the item id column; 1000 blanks then "$FF" must be read as 255,
             // and the types filter padded with 1000 blanks must still match 80.
             line.replace(line.rfind(",1"), 2, "," + std::string(1000, ' ') + "$FF");
             d.WriteLines("x_cached.log", {line});
         },
         {"--types", std::string(1000, ' ') + "80"}, 0, "x_cached.log\n" + Report("255]\n"), ""},
        {"a line of several blocks",
         [](const TTempDir& d) {
             std::string line = BuyLine(1);
             line.insert(line.find(",acc,") + 1, 3 * TChunkReader::kDefaultBlockSize, 'a');
             d.WriteLines("x_cached.log", {line, BuyLine(2)});
         },
         {}, 0, "x_cached.log\n" + Report("1]\n") + Report("2]\n"), ""},
        {"binary junk as the date",
         [](const TTempDir& d) {
             d.WriteLines("1_cached.log", {BuyLine(1)});
             // The first date piece checked is the two bytes at positions 4 and 5 (see DateError),
             // hence the expected '\x04\x05' in the message.
             d.Write("2_cached.log", "\x01\x02\x03\x04\x05\x06\x07\x08 junk");
         },
         {}, 2, "1_cached.log\n2_cached.log\n" + Report("1]\n"),
         "'\x04\x05' is not a valid integer value\n  in {dir}/2_cached.log, line 1\n"},
        {"a file whose reading fails: the start of a process's own memory",
         [](const TTempDir& d) {
             d.WriteLines("1_cached.log", {BuyLine(1)});
             std::filesystem::create_symlink("/proc/self/mem", d.Path() / "2_cached.log");
         },
         {}, 2, "1_cached.log\n2_cached.log\n" + Report("1]\n"),
         "Cannot read file \"{dir}/2_cached.log\". Input/output error\n  in {dir}/2_cached.log, line 1\n"},
    };
    for (const auto& kind : UnreadableKinds()) {
        // The lambda captures `kind` by reference; this holds after Cases returns only because
        // UnreadableKinds returns a static vector.
        cases.push_back({kind.What,
                         [&kind](const TTempDir& d) {
                             d.WriteLines("1_cached.log", {BuyLine(1)});
                             kind.Make(d.Path() / "2_cached.log");
                             d.WriteLines("3_cached.log", {BuyLine(3)});
                         },
                         {}, 2, "1_cached.log\n2_cached.log\n3_cached.log\n" + Report("1]\n"),
                         "Cannot open file \"{dir}/2_cached.log\". " + std::string(kind.Reason) +
                             "\n"});
    }
    return cases;
}

// Each case gets its own directory, so one case's files never reach another's run.
TEST(CommandLineCorpus, HostileDirectories) {
    for (const auto& c : Cases()) {
        TTempDir dir;
        c.make(dir);
        std::vector<std::string> args = {dir.Str()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunCli(args, "");
        EXPECT_EQ(r.Status, c.status) << c.what;
        EXPECT_EQ(r.Out, Replace(c.out, "{dir}", dir.Str())) << c.what;
        EXPECT_EQ(r.Err, Replace(c.err, "{dir}", dir.Str())) << c.what;
    }
}

// 4096 bytes of whole buy lines, numbered on from id.
std::string PageOfLines(int& id) {
    // Fills exactly 4096 bytes: whole lines are added while room for two remains, then the last
    // line is padded to the page's end. The remaining room is at least one line plus CR LF, so the
    // pad is never negative.
    constexpr std::size_t kPage = 4096;
    std::string page;
    while (kPage - page.size() >= 2 * (BuyLine(id).size() + 2)) page += BuyLine(id++) + "\r\n";
    page += BuyLine(id, kPage - page.size() - BuyLine(id).size() - 2) + "\r\n";
    // `id` is passed by reference, so consecutive pages continue the numbering without a gap.
    ++id;
    return page;
}

// The log grows or is cut while varn-logsearch reads it. Both happen a page of whole lines
// at a time, so no read can end inside a line: whatever the timing, what was read is
// searched, in order, without a torn, lost or repeated line, and the run ends normally.
TEST(CommandLineCorpus, AFileChangedWhileItIsRead) {
    // 8192 pages of 4096 bytes make 32 MiB.
    constexpr int kPages = 8192;  // 32 MiB: the change comes while the file is being read
    for (const bool grow : {true, false}) {
        SCOPED_TRACE(grow ? "growing" : "shrinking");
        TTempDir dir;
        const std::string path = (dir.Path() / "x_cached.log").string();
        int id = 1;
        std::string text;
        for (int i = 0; i < kPages; ++i) text += PageOfLines(id);
        dir.Write("x_cached.log", text);
        const int written = id - 1;

        std::atomic<bool> done = false;
        // The writer works in steps of 64 pages (256 KiB), either appending or cutting, and stops
        // once the run has ended or the original page count is used up.
        std::thread change([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            for (int pages = kPages; pages > 0 && !done; pages -= 64) {
                if (grow) {
                    for (int i = 0; i < 64; ++i) {
                        const std::string page = PageOfLines(id);
                        if (::write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size())) break;
                    }
                } else if (::ftruncate(fd, static_cast<off_t>(pages - 64) * 4096) != 0) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            ::close(fd);
        });
        const auto r = RunCli({dir.Str(), "--nick", "alice"}, "");
        // Setting `done` before joining stops a growing writer, which would otherwise keep
        // appending.
        done = true;
        change.join();

        EXPECT_EQ(r.Err, "");
        const std::string listing = "x_cached.log\n";
        ASSERT_EQ(r.Out.substr(0, listing.size()), listing);
        int reported = 0;  // the report lines must be those of ids 1, 2, 3, ... (first wrong one shown)
        for (std::size_t at = listing.size(); at < r.Out.size(); ++reported) {
            // If the output does not end with a newline, its last line runs to the end of the
            // output.
            const std::size_t end = std::min(r.Out.find('\n', at), r.Out.size() - 1) + 1;
            const std::string line = r.Out.substr(at, end - at);
            if (line != Report(std::to_string(reported + 1) + "]\n")) {
                ADD_FAILURE() << "report " << reported + 1 << " is: " << line;
                break;
            }
            at = end;
        }
        // A run that reported nothing is expected to exit with 1, not 0.
        EXPECT_EQ(r.Status, reported > 0 ? 0 : 1);
        if (grow) {
            // While the file grows, every line written before the run is read, and no id beyond
            // the last one appended (id - 1) can appear.
            EXPECT_GE(reported, written);
            EXPECT_LT(reported, id);
        } else {
            EXPECT_LE(reported, written);
        }
    }
}

// Output that cannot be written is a failure, not a search that found nothing; after a
// search error, both are told.
TEST(CommandLineCorpus, AnUnwritableStdoutFailsTheRun) {
    const std::string unwritable = "Unable to write to standard output\n  No space left on device\n";
    TTempDir dir;
    dir.WriteLines("x_cached.log", {BuyLine(1)});
    // Writes to /dev/full fail with "No space left on device", so even a search that finds lines
    // must end with status 2.
    auto r = RunCli({dir.Str()}, "/dev/full");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, unwritable);

    dir.WriteLines("y_cached.log", {BuyLine(2), MakeLine({.Date = "xx/01/2026 10:00:00"})});
    r = RunCli({dir.Str()}, "/dev/full");
    EXPECT_EQ(r.Status, 2);
    // When a search error comes first, it is printed ahead of the write failure, in that order.
    EXPECT_EQ(r.Err, "'xx' is not a valid integer value\n  in " + dir.Str() + "/y_cached.log, line 2\n" + unwritable);
}

}  // namespace
