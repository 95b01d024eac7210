#pragma once
// Helpers of the block reading and parallel search tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ByteScan.h"
#include "ChunkReader.h"
#include "LogFiles.h"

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

// A test run with each byte scan: SSE2, AVX2 and the portable scalar one.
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
        default: return "Scalar";
    }
}

}  // namespace varn::test
