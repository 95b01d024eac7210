#pragma once
// The files of a search as one sequence of chunks of whole lines, read one file after the
// other.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ChunkReader.h"

namespace varn {

struct TChunk {
    std::size_t File = 0;          // index in the search's file list
    bool FileStart = false;        // the first chunk of its file
    bool FileEnd = false;          // the last chunk of its file (its text may be empty)
    std::uint64_t FileBytes = 0;   // bytes of the file read so far
    std::uint64_t TextOffset = 0;  // where in the file the text begins
    std::exception_ptr Error;      // opening or reading failed here
    bool ErrorInFile = false;      // the error came while reading (not opening)
    TChunkText Text;

    void Clear();
};

// Reads the listed files one after the other: for each, its chunks, the last one marked
// FileEnd (a small file is a single chunk; an empty one, or one whose end was not yet seen
// with its last text, ends with an empty chunk). An open or read error ends the sequence
// with a chunk that carries it.
class TChunkSource {
public:
    TChunkSource(std::string dir, std::vector<std::string> names, std::size_t blockSize,
                 std::size_t maxLineSize = TChunkReader::kMaxLineSize);
    ~TChunkSource();
    // False at the end of the last file, and when the gate ended the read of a line.
    bool Next(TChunk& chunk, IReadGate* gate = nullptr);
    const std::string& Path(std::size_t file) const { return FPaths[file]; }
    std::size_t BlockSize() const { return FBlockSize; }

private:
    std::vector<std::string> FPaths;
    std::size_t FBlockSize;
    std::size_t FMaxLineSize;
    std::size_t FFile = 0;
    std::unique_ptr<TChunkReader> FReader;
    bool FDone = false;
};

}  // namespace varn
