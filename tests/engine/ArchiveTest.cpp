// Gzip archives read in place: the same lines, origins and raw lines as their logs; archives
// that are not gzip, truncated or corrupt end the search naming the file, the lines before
// them kept.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "ChunkSource.h"
#include "DuplicateSearch.h"
#include "Errors.h"
#include "LogFiles.h"
#include "LogLayout.h"
#include "Platform.h"
#include "RawLine.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

const std::string kSep(1, platform::kPathSeparator);

// The bytes as one gzip member, as `gzip -6` writes them.
std::string Gzip(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A day's log: Alice's drops of items `first`.. (each reported), with filler between them
// so that the text spans several of the search's blocks.
std::string DayLog(int day, int first, int count) {
    std::string lines;
    const std::string date = "11/0" + std::to_string(day) + "/2026 10:00:00";
    for (int i = 0; i < count; ++i) {
        lines += MakeLine({.Date = date, .Action = 908, .ItemId = first + i}) + "\r\n";
        lines += MakeLine({.Date = date, .Action = 908, .Name = "Carol", .ItemId = 5}) + "\n";
    }
    return lines;
}

// What a search writes, with each report line's origin by file name.
struct TOriginCollect : test::TCollect {
    void AddFileName(std::string_view name, std::string_view path) override {
        Names.emplace_back(name);
        Paths.emplace_back(path);
        TCollect::AddFileName(name, path);
    }
    void AddLine(std::string_view line, const TLineOrigin& origin) override {
        Origins.push_back(Names.at(origin.FileIndex) + ":" + std::to_string(origin.LineNumber) + "@" +
                          std::to_string(origin.Offset));
        Raw.push_back(ReadRawLine(Paths.at(origin.FileIndex), origin.Offset));
        TCollect::AddLine(line, origin);
    }
    std::vector<std::string> Names, Paths, Origins, Raw;
};

struct TRun {
    TOriginCollect out;
    std::string Error;  // the search's error, "" when none
};

// threads: 1 reads and inflates on the calling thread; 4 lets three archives inflate at once.
TRun Search(const TLogLayout& layout, unsigned threads = 4) {
    TRun run;
    TLogParser parser(test::Options("alice"));
    parser.SetBlockSize(4096);  // many blocks a file: chunks cut inside the archives' text
    parser.SetDecodeThreads(threads);
    try {
        parser.Run(layout, run.out, nullptr);
    } catch (const ELogError& e) {
        run.Error = e.what();
    }
    return run;
}

std::string WithoutGz(std::string text) {
    for (std::size_t at; (at = text.find(".gz")) != std::string::npos;) text.erase(at, 3);
    return text;
}

TEST(Archives, ReadLikeTheirLogsWithTheSameOriginsAndRawLines) {
    const std::string day1 = DayLog(1, 1000, 200), day2 = DayLog(2, 2000, 200), day3 = DayLog(3, 3000, 200);
    test::TTempDir plain, mixed;
    plain.Write("item_cached_01.log", day1);
    plain.Write("item_cached_02.log", day2);
    plain.Write("item_cached_03.log", day3);
    // An archive, a plain log beside it, and a multi-member archive cut mid-line.
    mixed.Write("item_cached_01.log.gz", Gzip(day1));
    mixed.Write("item_cached_02.log", day2);
    const std::size_t cut = day3.size() / 2 + 7;
    mixed.Write("Item_Cached_03.log.GZ", Gzip(day3.substr(0, cut)) + Gzip(day3.substr(cut)));
    mixed.Write("notes.log.gz", Gzip(day1));  // not a cached log

    const TRun expected = Search({.Dirs = {plain.Str()}});
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        const TRun got = Search({.Dirs = {mixed.Str()}, .Archives = true}, threads);
        ASSERT_EQ(got.Error, "");
        EXPECT_EQ(got.out.Names, (std::vector<std::string>{"item_cached_01.log.gz", "item_cached_02.log",
                                                           "Item_Cached_03.log.GZ"}));
        ASSERT_EQ(expected.out.Reports().size(), 600u);
        EXPECT_EQ(got.out.Reports(), expected.out.Reports());
        std::vector<std::string> origins;
        for (const std::string& origin : got.out.Origins) origins.push_back(WithoutGz(origin));
        for (std::string& origin : origins)
            if (origin.starts_with("Item_Cached_03.log.GZ")) origin.replace(0, 21, "item_cached_03.log");
        std::vector<std::string> expectedOrigins = expected.out.Origins;
        EXPECT_EQ(origins.size(), expectedOrigins.size());
        EXPECT_EQ(origins, expectedOrigins);
        EXPECT_EQ(got.out.Raw, expected.out.Raw);  // each line read back from its archive
    }

    // Without the option the archives are not listed.
    EXPECT_EQ(Search({.Dirs = {mixed.Str()}}).out.Names, std::vector<std::string>{"item_cached_02.log"});
}

// Names of every mix of case, archives among them: ordered by their lower-cased names (an
// archive's without ".gz"), names equal but for case by their bytes; matched as logs and
// archives with case ignored.
TEST(Archives, ListingOrderOfNamesInEveryCase) {
    std::mt19937 rnd(3);
    const char* const stems[] = {"a", "A", "b", "item_", "ITEM_", "Item_", "_", "z"};
    const char* const ends[] = {"cached.log", "CACHED.LOG", "Cached.log.gz", "cached.log.GZ", "cached.log.a.log",
                                "cached.txt", "cache.log", "cachedlog.gz"};
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back(std::string(stems[rnd() % 8]) + stems[rnd() % 8] + ends[rnd() % 8]);
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const auto key = [&](const std::string& name) {
        const std::string l = lower(name);
        return l.ends_with(".log.gz") ? l.substr(0, l.size() - 3) : l;
    };
    std::vector<std::string> expected = names;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
        return key(a) != key(b) ? key(a) < key(b) : a < b;
    });
    for (const std::string& name : names) {
        const std::string l = lower(name);
        EXPECT_EQ(MatchesCachedLog(name), l.ends_with(".log") && l.substr(0, l.size() - 4).find("cached") != std::string::npos) << name;
        EXPECT_EQ(MatchesCachedArchive(name), l.ends_with(".log.gz") && l.substr(0, l.size() - 7).find("cached") != std::string::npos) << name;
    }
    SortByListingOrder(names);
    EXPECT_EQ(names, expected);
}

TEST(Archives, SortByTheirNameWithoutGzInTreesToo) {
    std::vector<std::string> names = {"a_cached.log.a.log", "b_cached.log", "a_cached.log.gz", "b_cached.log.gz"};
    SortByListingOrder(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a_cached.log.gz", "a_cached.log.a.log", "b_cached.log",
                                               "b_cached.log.gz"}));
    // A month: the older days archived in a sub-folder, the recent ones beside it.
    test::TTempDir month;
    std::filesystem::create_directories(month.Path() / "2026-10");
    month.Write("2026-10/item_cached_30.log.gz", Gzip(DayLog(1, 100, 1)));
    month.Write("item_cached_01.log", DayLog(2, 200, 1));
    const TRun run = Search({.Dirs = {month.Str()}, .Recursive = true, .Archives = true});
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(run.out.Names, (std::vector<std::string>{"2026-10" + kSep + "item_cached_30.log.gz",
                                                       "item_cached_01.log"}));
    EXPECT_EQ(run.out.Reports().size(), 2u);
}

TEST(Archives, FaultsEndTheSearchNamingTheArchiveWithTheLinesBeforeKept) {
    const std::string day2 = DayLog(2, 2000, 400);
    const std::string good = Gzip(day2);
    std::string badCheck = good;
    badCheck[badCheck.size() - 6] ^= 0x55;  // the trailer's CRC
    // A gzip header, then a deflate block of the reserved type.
    const std::string badBlock = std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10) + "\xff\xff\xff";
    struct TCase {
        const char* name;
        std::string bytes;
        const char* says;
        bool linesOfItsOwn;  // the archive's own lines before the fault are searched
    } cases[] = {
        {"not gzip", day2, "Not a gzip file.", false},
        {"empty", "", "The archive is empty: not a gzip file.", false},
        {"truncated", good.substr(0, good.size() / 2), "The archive is truncated", true},
        {"bad check", badCheck, "The archive is corrupt: incorrect data check.", true},
        {"bad block", badBlock, "The archive is corrupt: invalid block type.", false},
        {"garbage after a member", good + "garbage", "The archive is corrupt", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TTempDir dir;
        // The fault is found ahead, while the archive before it is read: it is told in turn.
        dir.Write("item_cached_01.log.gz", Gzip(DayLog(1, 1000, 3)));
        dir.Write("item_cached_02.log.gz", c.bytes);
        dir.Write("item_cached_03.log", DayLog(3, 3000, 3));
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            const TRun run = Search({.Dirs = {dir.Str()}, .Archives = true}, threads);
            const std::string path = dir.Str() + kSep + "item_cached_02.log.gz";
            EXPECT_EQ(run.Error.find("Cannot read file \"" + path + "\". " + c.says), 0u) << run.Error;
            const std::size_t reports = run.out.Reports().size();
            EXPECT_GE(reports, 3u);  // the first log's
            EXPECT_EQ(reports > 3, c.linesOfItsOwn) << reports;
            EXPECT_LE(reports, 3u + 400u);  // never the last log's
        }
    }
}

// A file's text and how the source told it: where each chunk of it began and whether it
// started or ended there.
struct TFileText {
    std::string Text;
    std::string Marks;
    std::string Error;
    bool operator==(const TFileText&) const = default;
};

std::vector<TFileText> ReadSource(TChunkSource& source, std::size_t files, std::size_t maxChunks = ~std::size_t{0}) {
    std::vector<TFileText> out(files);
    TChunk chunk;
    for (std::size_t n = 0; n < maxChunks && source.Next(chunk); ++n) {
        if (chunk.Error) {
            try {
                std::rethrow_exception(chunk.Error);
            } catch (const ELogError& e) {
                out[chunk.File].Error = std::string(chunk.ErrorInFile ? "read: " : "open: ") + e.what();
            }
            continue;
        }
        for (std::size_t f = 0; f < chunk.FileCount(); ++f) {
            const TChunkFile& file = chunk.FileAt(f);
            TFileText& text = out[file.File];
            EXPECT_EQ(file.TextOffset, text.Text.size());
            text.Text.append(chunk.Text.Data() + file.TextBegin, file.TextEnd - file.TextBegin);
            text.Marks += (file.FileStart ? "<" : "") + std::to_string(file.TextOffset) + (file.FileEnd ? ">" : "") + " ";
        }
    }
    return out;
}

TEST(Archives, SeveralInflateAtOnceAndAreHandedOutInOrder) {
    // Archives of several read-ahead blocks each, a log between them, a fault in the last,
    // one that cannot be opened before it.
    std::vector<std::string> days;
    for (int d = 1; d <= 4; ++d) days.push_back(DayLog(d, 1000 * d, 9000 + 1000 * d));  // 2-3 MB each
    test::TTempDir plain, archives;
    const std::vector<std::string> names = {"a_cached.log", "b_cached.log", "c_cached.log", "d_cached.log"};
    std::vector<std::string> plainPaths, archivePaths;
    for (std::size_t f = 0; f < days.size(); ++f) {
        plain.Write(names[f], days[f]);
        plainPaths.push_back(plain.Str() + kSep + names[f]);
        const std::string name = f == 1 ? names[f] : names[f] + ".gz";
        archives.Write(name, f == 1 ? days[f] : Gzip(days[f]));
        archivePaths.push_back(archives.Str() + kSep + name);
    }
    const std::string good = Gzip(days[3]);
    archives.Write("f_cached.log.gz", good.substr(0, good.size() * 2 / 3));
    archivePaths.push_back(archives.Str() + kSep + "e_cached.log.gz");  // not there
    archivePaths.push_back(archives.Str() + kSep + "f_cached.log.gz");

    constexpr std::size_t kBlock = 64 << 10;
    TChunkSource plainSource(plainPaths, kBlock, TChunkReader::kMaxLineSize, true);
    const std::vector<TFileText> expected = ReadSource(plainSource, plainPaths.size());
    // The room of one block: those ahead wait for each other as well as for the reader.
    for (const std::size_t room : {std::size_t{1}, std::size_t{64} << 20}) {
        SCOPED_TRACE(room);
        TChunkSource source(archivePaths, kBlock, TChunkReader::kMaxLineSize, true);
        source.InflateArchivesAtOnce(3, room);
        const std::vector<TFileText> got = ReadSource(source, archivePaths.size());
        for (std::size_t f = 0; f < expected.size(); ++f) EXPECT_TRUE(got[f] == expected[f]) << f;
        // Only the missing archive is told: the search ends there, before the truncated one.
        EXPECT_EQ(got[4].Error.find("open: "), 0u) << got[4].Error;
        EXPECT_EQ(got[5], TFileText());
    }
    // A search stopped while archives ahead wait for room ends at once.
    TChunkSource stopped(archivePaths, kBlock, TChunkReader::kMaxLineSize, true);
    stopped.InflateArchivesAtOnce(3, 1);
    const std::vector<TFileText> first = ReadSource(stopped, archivePaths.size(), 2);
    EXPECT_EQ(first[0].Text, days[0].substr(0, first[0].Text.size()));
    EXPECT_GT(first[0].Text.size(), 0u);
}

TEST(Archives, AFaultFoundAheadIsToldAfterTheTextBeforeIt) {
    const std::string day = DayLog(1, 1000, 20000);
    const std::string good = Gzip(day);
    test::TTempDir dir;
    dir.Write("a_cached.log.gz", good);
    dir.Write("b_cached.log.gz", good.substr(0, good.size() / 2));
    const std::vector<std::string> paths = {dir.Str() + kSep + "a_cached.log.gz", dir.Str() + kSep + "b_cached.log.gz"};
    TChunkSource source(paths, 64 << 10, TChunkReader::kMaxLineSize, true);
    source.InflateArchivesAtOnce(2, 1);
    const std::vector<TFileText> got = ReadSource(source, paths.size());
    EXPECT_EQ(got[0].Text, day);
    EXPECT_EQ(got[0].Error, "");
    EXPECT_GT(got[1].Text.size(), 0u);
    EXPECT_EQ(got[1].Text, day.substr(0, got[1].Text.size()));
    EXPECT_NE(got[1].Error.find("read: "), std::string::npos);
    EXPECT_NE(got[1].Error.find("truncated"), std::string::npos) << got[1].Error;
}

TEST(Archives, ADirectoryOfArchivesOnlyNamesThemWithoutTheOption) {
    test::TTempDir dir;
    dir.Write("item_cached_02.log.gz", Gzip(DayLog(2, 200, 1)));
    dir.Write("item_cached_01.log.gz", Gzip(DayLog(1, 100, 1)));
    const auto without = test::RunCli({dir.Str(), "--nick=alice"});
    EXPECT_EQ(without.Status, 1);
    EXPECT_NE(without.Err.find("archives are searched only with --archives (-z); passed over: "
                               "\"item_cached_01.log.gz\", \"item_cached_02.log.gz\"\n"),
              std::string::npos)
        << without.Err;
    const auto with = test::RunCli({"-z", dir.Str(), "--nick=alice", "--format", "tsv"});
    EXPECT_EQ(with.Status, 0) << with.Err;
    EXPECT_NE(with.Out.find("\titem_cached_01.log.gz\t1\t"), std::string::npos) << with.Out;
    EXPECT_NE(with.Out.find("\titem_cached_02.log.gz\t1\t"), std::string::npos) << with.Out;
}

}  // namespace

// The duplicates search reads both lines of each sign back from the archives, as from the logs:
// Alice drops every item again the next day, so each of those drops is a sign, more signs than
// one batch of read-backs holds, whose lines before lie in both archives.
TEST(Archives, DuplicatesReadTheirLinesBackAsFromTheLogs) {
    const std::string day1 = DayLog(1, 100, 5000), day2 = DayLog(2, 100, 5000);
    test::TTempDir plain, packed;
    plain.Write("item_cached_01.log", day1);
    plain.Write("item_cached_02.log", day2);
    packed.Write("item_cached_01.log.gz", Gzip(day1));
    packed.Write("item_cached_02.log.gz", Gzip(day2));
    const auto find = [](const std::string& dir, bool archives) {
        TDuplicateSearch search(TSearchOptions{}, std::size_t{1} << 20);  // read-backs of 4096 signs at a time
        test::TCollect out;
        search.Run(TLogLayout{.Dirs = {dir}, .Archives = archives}, out, nullptr);
        EXPECT_EQ(search.SignCount(), 5001u);  // and Carol's item 5, dropped again and again
        return out.Reports();
    };
    const std::vector<std::string> fromLogs = find(plain.Str(), false);
    ASSERT_EQ(fromLogs.size(), 4 * 5001u);
    EXPECT_EQ(find(packed.Str(), true), fromLogs);
}
