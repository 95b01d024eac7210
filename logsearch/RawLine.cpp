#include "RawLine.h"

#include <algorithm>
#include <memory>

#include "ChunkReader.h"
#include "Errors.h"
#include "GzipStream.h"
#include "LogFiles.h"

namespace varn {

TRawLine ReadRawLine(const std::string& path, std::uint64_t offset, std::size_t maxBytes) {
    platform::TFile file = OpenLogFile(path);
    // An archive's line is found by inflating the archive up to it.
    std::unique_ptr<TGzipStream> gzip = IsGzipPath(path) ? std::make_unique<TGzipStream>(path) : nullptr;
    const auto read = [&](char* to, std::size_t want) {
        return gzip ? gzip->Read(file, to, want) : file.Read(to, want);
    };
    TRawLine line;
    // Small reads: the line is usually a few hundred bytes, and a window asks for one.
    constexpr std::size_t kBlock = 64 * 1024;
    std::string block(kBlock, '\0');
    try {
        if (!gzip)
            file.Seek(offset);
        else if (!gzip->Skip(file, offset))
            return line;  // past the text's end, as a seek past a file's end reads nothing
        for (;;) {
            const std::size_t n = read(block.data(), kBlock);
            if (n == 0) return line;  // the file's unterminated last line
            const auto end = std::find_if(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), IsLineEnd);
            line.Bytes.append(block.begin(), end);
            if (line.Bytes.size() > maxBytes) {
                line.Bytes.resize(maxBytes);
                line.Whole = false;
                return line;
            }
            if (end != block.begin() + static_cast<std::ptrdiff_t>(n)) return line;
        }
    } catch (const platform::ESystemError& e) {
        throw ELogError(TErrorKind::Read, path, e.what());
    }
}

std::string ReadRawLine(const std::string& path, std::uint64_t offset) {
    TRawLine line = ReadRawLine(path, offset, TChunkReader::kMaxLineSize);
    if (!line.Whole) ThrowLineTooLong(path, TChunkReader::kMaxLineSize);
    return std::move(line.Bytes);
}

}  // namespace varn
