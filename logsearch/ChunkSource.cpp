#include "ChunkSource.h"

#include "LogFiles.h"

namespace varn {

void TChunk::Clear() {
    FileStart = FileEnd = ErrorInFile = false;
    FileBytes = TextOffset = 0;
    Error = nullptr;
    Text.SetSize(0);
}

TChunkSource::TChunkSource(std::string dir, std::vector<std::string> names, std::size_t blockSize,
                           std::size_t maxLineSize)
    : FBlockSize(blockSize), FMaxLineSize(maxLineSize) {
    for (const auto& name : names) FPaths.push_back(LogFilePath(dir, name));
}

TChunkSource::~TChunkSource() = default;

bool TChunkSource::Next(TChunk& chunk, IReadGate* gate) {
    chunk.Clear();
    if (FDone || FFile == FPaths.size()) return false;
    chunk.File = FFile;
    const std::string& path = FPaths[FFile];
    if (!FReader) {
        chunk.FileStart = true;
        try {
            FReader = std::make_unique<TChunkReader>(OpenLogFile(path), path, FBlockSize, FMaxLineSize);
        } catch (...) {
            chunk.Error = std::current_exception();
            FDone = true;
            return true;
        }
    }
    try {
        const bool more = FReader->Next(chunk.Text, gate);
        chunk.FileBytes = FReader->BytesRead();
        chunk.TextOffset = FReader->TextOffset();
        if (more && !FReader->AtEnd()) return true;
    } catch (const EReadStopped&) {
        FReader.reset();
        FDone = true;
        return false;
    } catch (...) {
        chunk.Error = std::current_exception();
        chunk.ErrorInFile = true;
        FDone = true;
        return true;
    }
    chunk.FileEnd = true;
    FReader.reset();
    ++FFile;
    return true;
}

}  // namespace varn
