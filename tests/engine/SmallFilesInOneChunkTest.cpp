// Small files read together in one chunk: each keeps its own lines, line numbers, offsets
// and errors, exactly as when every file is read on its own.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "ChunkSource.h"
#include "Errors.h"
#include "LogFiles.h"
#include "Platform.h"
#include "RawLine.h"
#include "ScanTestSupport.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

using test::TOutcome;

// The search as the front ends run it, on `threads` decoding threads in blocks of `block`.
TOutcome Search(const test::TTempDir& dir, unsigned threads, std::size_t block) {
    return test::RunSearch(dir, test::Options("alice"), threads, block, /*withProgress=*/true);
}

// Each file on its own, split plainly and scanned line by line.
TOutcome SearchFileByFile(const test::TTempDir& dir) { return test::ScanLineByLine(dir, test::Options("alice")); }

const std::string kBadDate = MakeLine({.Date = "1/2/2026 10:00", .Action = 901, .ItemId = 9});

struct TCase {
    const char* What;
    std::vector<std::string> Files;  // 1_cached.log, 2_cached.log, ...
    std::size_t Reports;             // report and warning lines expected
    int ErrorFile = 0;               // 1-based; 0: no error
    std::int64_t ErrorLine = 0;
};

// Every case is a few files small enough to share one chunk at the larger block sizes.
const TCase kCases[] = {
    {"a last line without a line end is not continued by the next file",
     {MakeLine({.Action = 908, .ItemId = 7}), MakeLine({.Action = 906, .Name = "Bob", .ItemId = 7}) + "\r\n"},
     4},
    {"empty files between others",
     {"", MakeLine({.Action = 901, .ItemId = 1}) + "\n", "", "", MakeLine({.Action = 901, .ItemId = 2}), ""},
     2},
    {"a CR at a file's end does not pair with an LF that starts the next",
     {MakeLine({.Action = 901, .ItemId = 1}) + "\r", "\n" + MakeLine({.Action = 901, .ItemId = 2}) + "\r\n\r\n" +
                                                         MakeLine({.Action = 901, .ItemId = 3})},
     3},
    {"a drop in one file is followed into the files after it",
     {MakeLine({.Action = 908, .ItemId = 7}) + "\r\n" + MakeLine({.Action = 908, .ItemId = 8}) + "\r\n", "",
      MakeLine({.Action = 906, .Name = "Bob", .ItemId = 8}) + "\n",
      MakeLine({.Action = 906, .Name = "Eve", .ItemId = 7}) + "\n"},
     8},
    {"a bad date in the second file of a chunk",
     {MakeLine({.Action = 901, .ItemId = 1}) + "\r\n",
      MakeLine({.Action = 901, .ItemId = 2}) + "\r\n" + kBadDate + "\r\n" + MakeLine({.Action = 901, .ItemId = 3}),
      MakeLine({.Action = 901, .ItemId = 4})},
     2, 2, 2},
    {"a bad date in the third file of a chunk, after an empty line",
     {MakeLine({.Action = 901, .ItemId = 1}) + "\r\n", MakeLine({.Action = 901, .ItemId = 2}),
      "\r\n" + MakeLine({.Action = 901, .ItemId = 3}) + "\n" + kBadDate, MakeLine({.Action = 901, .ItemId = 4})},
     3, 3, 3},
};

// The search gives what each file read on its own gives, whether a chunk holds one file
// or several: report lines, the log line behind each (file, line number, offset, read back
// from the file) and the place of an error.
TEST(SmallFilesInOneChunk, FileBoundariesInsideAChunk) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.What);
        test::TTempDir dir;
        std::vector<std::string> paths;
        for (std::size_t f = 0; f < c.Files.size(); ++f) {
            const std::string name = std::to_string(f + 1) + "_cached.log";
            dir.Write(name, c.Files[f]);
            paths.push_back(LogFilePath(dir.Str(), name));
        }
        const TOutcome expected = SearchFileByFile(dir);
        ASSERT_EQ(expected.Lines.size(), c.Files.size() + c.Reports);
        if (c.ErrorFile != 0) {
            EXPECT_EQ(expected.ErrorFile, paths[c.ErrorFile - 1]);
            EXPECT_EQ(expected.ErrorLine, c.ErrorLine);
        } else {
            ASSERT_EQ(expected.Error, "");
        }
        for (const TLineOrigin& at : expected.Origins) {
            const auto lines = test::SplitPlainly(c.Files[at.FileIndex]);
            ASSERT_LE(at.LineNumber, lines.size());
            EXPECT_EQ(ReadRawLine(paths[at.FileIndex], at.Offset), lines[at.LineNumber - 1]);
        }
        for (const unsigned threads : {1u, 2u})
            for (const std::size_t block : {std::size_t{64}, std::size_t{4096}, std::size_t{1} << 20})
                EXPECT_TRUE(Search(dir, threads, block) == expected)
                    << "threads " << threads << ", block " << block;
    }
}

// Only files that fit whole into the rest of the block join a chunk; one that does not
// starts the next chunk, and every file's text, offsets and ends are its own.
TEST(ChunkSource, PacksFilesThatFitIntoTheRestOfTheBlock) {
    test::TTempDir dir;
    const std::string line30 = std::string(29, 'x') + "\n";
    const std::vector<std::string> texts = {"one\r\n", "", "two\nthree", line30 + line30 + line30, "\n\rfive"};
    std::vector<std::string> names;
    for (std::size_t f = 0; f < texts.size(); ++f) {
        names.push_back(std::to_string(f) + "_cached.log");
        dir.Write(names.back(), texts[f]);
    }
    TChunkSource source(dir.Str(), names, 64, TChunkReader::kMaxLineSize, /*packSmallFiles=*/true);
    std::vector<std::vector<std::size_t>> filesOfChunks;
    std::vector<std::string> read(texts.size());
    TChunk chunk;
    while (source.Next(chunk)) {
        ASSERT_FALSE(chunk.Error);
        std::vector<std::size_t> files;
        for (std::size_t i = 0; i < chunk.FileCount(); ++i) {
            const TChunkFile& file = chunk.FileAt(i);
            if (i > 0) {
                EXPECT_TRUE(file.FileStart);
                EXPECT_EQ(file.TextBegin, chunk.FileAt(i - 1).TextEnd);
            }
            files.push_back(file.File);
            const std::string_view text = chunk.Text.View().substr(file.TextBegin, file.TextEnd - file.TextBegin);
            // The text lies in its file at its offset.
            EXPECT_EQ(texts[file.File].substr(file.TextOffset, text.size()), text) << names[file.File];
            read[file.File] += text;
            if (file.FileEnd) {
                EXPECT_EQ(file.FileBytes, texts[file.File].size());
            }
        }
        EXPECT_EQ(chunk.FileAt(chunk.FileCount() - 1).TextEnd, chunk.Text.Size());
        filesOfChunks.push_back(files);
    }
    // 3: 90 bytes, more than the 50 left; 4 fits after the last piece of 3.
    EXPECT_EQ(filesOfChunks, (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3}, {3, 4}}));
    EXPECT_EQ(read, texts);
}

// Empty files take no room: a chunk still holds at most so many files.
TEST(ChunkSource, PacksAtMostSoManyFiles) {
    test::TTempDir dir;
    std::vector<std::string> names;
    for (std::size_t f = 0; f < 2 * TChunkSource::kMaxPacked + 10; ++f) {
        names.push_back("f" + std::to_string(1000 + f) + "_cached.log");
        dir.Write(names.back(), f % 7 == 0 ? "x\n" : "");
    }
    TChunkSource source(dir.Str(), names, 1 << 20, TChunkReader::kMaxLineSize, true);
    TChunk chunk;
    std::size_t files = 0, chunks = 0;
    while (source.Next(chunk)) {
        EXPECT_LE(chunk.Packed.size(), TChunkSource::kMaxPacked);
        for (std::size_t i = 0; i < chunk.FileCount(); ++i) EXPECT_EQ(chunk.FileAt(i).File, files++);
        ++chunks;
    }
    EXPECT_EQ(files, names.size());
    EXPECT_EQ(chunks, 3u);
}

// Packed files fill a chunk only up to kPackedBytes, however large the block: the chunks in
// flight hold no more text than those of large files.
TEST(ChunkSource, PacksUpToSoManyBytes) {
    test::TTempDir dir;
    const std::size_t third = TChunkSource::kPackedBytes / 3 + 1;  // two fit, a third does not
    std::vector<std::string> names;
    for (int f = 0; f < 5; ++f) {
        names.push_back(std::to_string(f) + "_cached.log");
        dir.Write(names.back(), std::string(third - 1, 'a') + "\n");
    }
    TChunkSource source(dir.Str(), names, 4 * TChunkSource::kPackedBytes, TChunkReader::kMaxLineSize, true);
    TChunk chunk;
    std::vector<std::size_t> filesPerChunk;
    while (source.Next(chunk)) {
        EXPECT_LE(chunk.Text.Size(), TChunkSource::kPackedBytes);
        filesPerChunk.push_back(chunk.FileCount());
    }
    EXPECT_EQ(filesPerChunk, (std::vector<std::size_t>{2, 2, 1}));
}

#ifndef _WIN32
// A file that cannot be opened or read after files that share a chunk: their lines come
// first, then the error names that file (and, for a read, its first line).
TEST(SmallFilesInOneChunk, AnErrorAfterPackedFilesComesAfterTheirLines) {
    struct TFailure {
        const char* What;
        void (*Make)(const std::filesystem::path&);
        TErrorKind Kind;
        std::int64_t Line;
    };
    const TFailure failures[] = {
        {"a directory", [](const auto& p) { std::filesystem::create_directory(p); }, TErrorKind::Open, 0},
#ifdef __linux__
        // Reading the start of a process's own memory fails; its size reads as 0.
        {"a read error", [](const auto& p) { std::filesystem::create_symlink("/proc/self/mem", p); },
         TErrorKind::Read, 1},
#endif
    };
    for (const TFailure& failure : failures) {
        test::TTempDir dir;
        dir.WriteLines("1_cached.log", {MakeLine({.Action = 901, .ItemId = 1})});
        dir.WriteLines("2_cached.log", {MakeLine({.Action = 908, .ItemId = 2})});
        failure.Make(dir.Path() / "3_cached.log");
        dir.WriteLines("4_cached.log", {MakeLine({.Action = 901, .ItemId = 4})});
        for (const unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(std::string(failure.What) + ", threads " + std::to_string(threads));
            TLogParser parser(test::Options("alice"));
            parser.SetDecodeThreads(threads);
            test::TCollect out;
            try {
                parser.Run(dir.Str(), out, &out);
                ADD_FAILURE() << "no error";
            } catch (const ELogError& e) {
                EXPECT_EQ(e.Kind(), failure.Kind);
                EXPECT_NE(std::string(e.what()).find(dir.Str() + "/3_cached.log"), std::string::npos) << e.what();
                EXPECT_EQ(e.LineNumber(), failure.Line);
            }
            const auto reports = out.Reports();
            ASSERT_EQ(reports.size(), 2u);
            EXPECT_NE(reports[0].find("[id: 1]"), std::string::npos);
            EXPECT_NE(reports[1].find("[id: 2]"), std::string::npos);
            EXPECT_EQ(out.Positions, (std::vector<int>{1, 2}));
        }
    }
}
#endif

}  // namespace
