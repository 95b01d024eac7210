#pragma once
// Helpers of the block reading and parallel search tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ByteScan.h"
#include "ChunkReader.h"
#include "Errors.h"
#include "LogFiles.h"
#include "SearchRun.h"
#include "TestSupport.h"

namespace varn::test {

// The line rule written plainly, as a reference for the block reader: CR, LF, CR LF or
// NUL end a line; the last line needs no line end. offsets, when given, receives where
// each line starts.
inline std::vector<std::string> SplitPlainly(const std::string& text,
                                             std::vector<std::uint64_t>* offsets = nullptr) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\0') {
            lines.push_back(line);
            if (offsets) offsets->push_back(start);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        lines.push_back(line);
        if (offsets) offsets->push_back(start);
    }
    return lines;
}

// The lines of a file as the chunk reader hands them out, chunk after chunk: a chunk that
// ended inside a line would split it in two.
inline std::vector<std::string> ReadLines(const std::string& path, std::size_t block,
                                          std::uint64_t* bytesRead = nullptr) {
    TChunkReader reader(OpenLogFile(path), path, block);
    TChunkText text;
    std::vector<std::string> lines;
    while (reader.Next(text))
        for (auto& line : SplitPlainly(std::string(text.View()))) lines.push_back(std::move(line));
    if (bytesRead) *bytesRead = reader.BytesRead();
    return lines;
}

// Every byte scan: the portable scalar one, SSE2, AVX2 and AVX-512BW.
inline constexpr TByteScan kEveryByteScan[] = {TByteScan::Scalar, TByteScan::Vector, TByteScan::Wide,
                                               TByteScan::Wider};

// A test run with each byte scan the processor has (kEveryByteScan); the others are skipped.
class ByteScanKinds : public ::testing::TestWithParam<TByteScan> {
protected:
    void SetUp() override {
        if (!HasByteScan(GetParam())) GTEST_SKIP() << "this scan is not available here";
        FSaved = ActiveByteScan();
        UseByteScan(GetParam());
    }
    void TearDown() override { UseByteScan(FSaved); }

private:
    TByteScan FSaved = TByteScan::Vector;
};

inline std::string ScanName(const ::testing::TestParamInfo<TByteScan>& info) {
    switch (info.param) {
        case TByteScan::Vector: return "Vector";
        case TByteScan::Wide: return "Wide";
        case TByteScan::Wider: return "Wider";
        default: return "Scalar";
    }
}

// Every line written with the log line it came from, and the paths of the listing.
class TCollectOrigins : public TCollect {
public:
    void AddFileName(std::string_view name, std::string_view path) override {
        TCollect::AddFileName(name, path);
        Paths.emplace_back(path);
    }
    void AddLine(std::string_view line, const TLineOrigin& origin) override {
        TCollect::AddLine(line, origin);
        Origins.push_back(origin);
    }
    std::vector<std::string> Paths;
    std::vector<TLineOrigin> Origins;
};

// What a search wrote, where each line came from, and how it ended.
struct TOutcome {
    std::vector<std::string> Lines;
    std::vector<TLineOrigin> Origins;  // of the lines after the listing
    std::string Error, ErrorFile;
    std::int64_t ErrorLine = 0;
    bool operator==(const TOutcome&) const = default;
};

// The search as the front ends run it, on `threads` decoding threads in blocks of `block`
// bytes; with progress told to the collector when asked. Files are read, or with mapWindow
// read in place from mapped views of that size (where the system maps files).
inline TOutcome RunSearch(const TTempDir& dir, const TSearchOptions& options, unsigned threads,
                          std::size_t block, bool withProgress = false, std::size_t mapWindow = 0) {
    TLogParser p(options);
    p.SetDecodeThreads(threads);
    p.SetBlockSize(block);
    p.SetMapping(mapWindow, 0);
    TCollectOrigins out;
    TOutcome r;
    try {
        p.Run(dir.Str(), out, withProgress ? &out : nullptr);
    } catch (const ELogError& e) {
        r.Error = e.what();
        r.ErrorFile = e.FileName();
        r.ErrorLine = e.LineNumber();
    }
    r.Lines = out.Lines;
    r.Origins = out.Origins;
    return r;
}

// The straightforward search: each file read whole and split plainly, one ScanLine per
// line, each with its file, its number and the offset the plain split found.
inline TOutcome ScanLineByLine(const TTempDir& dir, const TSearchOptions& options) {
    TLogParser p(options);
    TCollectOrigins out;
    p.SetOutput(out);
    const auto names = ListLogFiles(dir.Str());
    for (const auto& name : names) out.AddFileName(name, name);
    TOutcome r;
    for (std::uint32_t file = 0; file < names.size() && r.Error.empty(); ++file) {
        const std::string path = LogFilePath(dir.Str(), names[file]);
        std::vector<std::uint64_t> offsets;
        const auto lines = SplitPlainly(ReadWholeFile(PathOf(path)), &offsets);
        for (std::size_t i = 0; i < lines.size() && r.Error.empty(); ++i) {
            try {
                p.ScanLine(lines[i], {file, i + 1, offsets[i]});
            } catch (const ELogError& e) {
                r.Error = e.what();
                r.ErrorFile = path;
                r.ErrorLine = static_cast<std::int64_t>(i + 1);
            }
        }
    }
    r.Lines = out.Lines;
    r.Origins = out.Origins;
    return r;
}

}  // namespace varn::test
