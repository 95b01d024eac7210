/*
 * Turns a list of log files into one sequence of chunks of whole lines. Next reads the current
 * file's lines through ReadPart, which opens a TChunkReader for it on demand. With packing,
 * PackFiles then appends whole small files to the same chunk. A failed open or read is kept with
 * the part it hit and handed out alone on the following Next call, ending the sequence. Archives
 * among the next files may be inflated ahead, sharing one room of text.
 */
#include "ChunkSource.h"

#include <algorithm>
#include <utility>

#include "GzipStream.h"
#include "LogFiles.h"

namespace varn {

// Resets the inherited file fields by assigning a default TChunkFile, and empties the text while
// keeping its buffer for the next chunk.
void TChunk::Clear() {
    static_cast<TChunkFile&>(*this) = TChunkFile();
    Packed.clear();
    ErrorInFile = false;
    Error = nullptr;
    Text.SetSize(0);
}

namespace {

std::vector<std::string> PathsOf(const std::string& dir, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const auto& name : names) paths.push_back(LogFilePath(dir, name));
    return paths;
}

}  // namespace

TChunkSource::TChunkSource(std::string dir, std::vector<std::string> names, std::size_t blockSize,
                           std::size_t maxLineSize, bool packSmallFiles)
    : TChunkSource(PathsOf(dir, names), blockSize, maxLineSize, packSmallFiles) {}

TChunkSource::TChunkSource(std::vector<std::string> paths, std::size_t blockSize,
                           std::size_t maxLineSize, bool packSmallFiles)
    : FPaths(std::move(paths)), FBlockSize(blockSize), FMaxLineSize(maxLineSize), FPack(packSmallFiles) {}

TChunkSource::~TChunkSource() = default;

void TChunkSource::InflateArchivesAtOnce(std::size_t count, std::size_t aheadBytes) {
    // A count of 0 is raised to 1; below 2, ReadArchivesAhead does nothing and archives inflate as
    // they are read.
    FArchivesAtOnce = std::max<std::size_t>(count, 1);
    FAheadRoom = std::make_shared<TReadAheadRoom>(aheadBytes);
}

void TChunkSource::MapFiles(std::size_t windowBytes, std::uint64_t minBytes) {
    FMapWindow = windowBytes;
    FMapMinBytes = minBytes;
}

void TChunkSource::ReadArchivesAhead() {
    if (FArchivesAtOnce < 2) return;
    // Example: FFile 3, FArchivesAtOnce 4, 10 paths: end is 7, so files 3 to 6 are looked at.
    const std::size_t end = std::min(FPaths.size(), FFile + FArchivesAtOnce);
    for (std::size_t f = FFile; f < end; ++f) {
        if (!IsGzipPath(FPaths[f]) || FAhead.contains(f)) continue;
        try {
            auto ahead = std::make_unique<TGzipReadAhead>(OpenLogFile(FPaths[f]), FPaths[f], FAheadRoom);
            // Only the current archive is started here; one further ahead is started by Open when
            // its turn comes.
            if (f == FFile) ahead->StartReading();
            FAhead.emplace(f, std::move(ahead));
        } catch (...) {
            // Opened (and failing) again in its turn.
        }
    }
}

void TChunkSource::Open() {
    // ReadPart resets FReader when a file ends, so this opens only at the start of each file.
    if (FReader) return;
    const std::string& path = FPaths[FFile];
    ReadArchivesAhead();
    // An archive opened ahead is taken over and removed from FAhead; mapped windows are set only
    // for files opened here.
    if (const auto ahead = FAhead.find(FFile); ahead != FAhead.end()) {
        ahead->second->StartReading();
        FReader = std::make_unique<TChunkReader>(std::move(ahead->second), path, FBlockSize, FMaxLineSize);
        FAhead.erase(ahead);
    } else {
        FReader = std::make_unique<TChunkReader>(OpenInFolder(path), path, FBlockSize, FMaxLineSize);
        if (FMapWindow != 0) FReader->MapWindows(FMapWindow, FMapMinBytes);
    }
    // Makes the next ReadPart mark its part FileStart.
    FStarted = false;
}

platform::TFile TChunkSource::OpenInFolder(const std::string& path) {
    const std::size_t end = path.rfind(platform::kPathSeparator);
    // A path with no separator, one only at its start (end 0, as in "/a.log"), or one at its end
    // is opened by its full path.
    if (end == std::string::npos || end == 0 || end + 1 == path.size()) return OpenLogFile(path);
    const std::string_view folder(path.data(), end);
    // The folder handle is reused while consecutive files share the same folder and it is open.
    if (!FFolder.IsOpen() || folder != FFolderPath) {
        FFolderPath = folder;
        try {
            FFolder = platform::TDirectory::Open(FFolderPath);
        } catch (const platform::ESystemError&) {
            FFolder = {};  // its files are opened by their paths, and fail as such
        }
    }
    if (!FFolder.IsOpen()) return OpenLogFile(path);
    return OpenLogFile(FFolder, path.substr(end + 1), path);
}

void TChunkSource::Fail(const TChunkFile& part, bool inFile) {
    // Must run inside a catch handler: current_exception takes the exception being handled.
    FFailure = std::current_exception();
    FFailureInFile = inFile;
    FFailedPart = part;
}

TChunkSource::TRead TChunkSource::ReadPart(TChunk& chunk, TChunkFile& part, IReadGate* gate,
                                           std::size_t limit) {
    part.File = FFile;
    // The part's text starts where the chunk's text ends, so each packed file follows the one
    // before; FileStart stays true if Open throws.
    part.TextBegin = part.TextEnd = chunk.Text.Size();
    part.FileStart = true;
    try {
        Open();
    } catch (...) {
        Fail(part, false);
        return TRead::Failed;
    }
    // Only the first part read from a file is marked FileStart.
    part.FileStart = !FStarted;
    FStarted = true;
    try {
        const bool more = FReader->Next(chunk.Text, gate, part.TextBegin, limit);
        part.FileBytes = FReader->BytesRead();
        part.TextOffset = FReader->TextOffset();
        part.TextEnd = chunk.Text.Size();
        // More text and no end yet: the file goes on in later chunks; otherwise the part is its
        // last and the next file comes next.
        if (more && !FReader->AtEnd()) return TRead::Done;
    } catch (const EReadStopped&) {
        // A gate stop drops the reader and all archives ahead, and ends the sequence.
        FReader.reset();
        FAhead.clear();
        FDone = true;
        return TRead::Stopped;
    } catch (...) {
        Fail(part, true);
        return TRead::Failed;
    }
    part.FileEnd = true;
    FReader.reset();
    ++FFile;
    return TRead::Done;
}

bool TChunkSource::PackFiles(TChunk& chunk, IReadGate* gate) {
    while (chunk.Packed.size() < kMaxPacked && FFile < FPaths.size()) {
        const TChunkFile& last = chunk.Packed.empty() ? chunk : chunk.Packed.back();
        // Packing goes on only after a file that ended in this chunk.
        if (!last.FileEnd) return true;
        const std::size_t used = chunk.Text.Size(), limit = std::min(FBlockSize, kPackedBytes);
        if (used >= limit) return true;
        // Example: block 1 MiB (1,048,576 bytes), 300,000 used: room 748,576, so a file of 748,575
        // bytes packs and one of 748,576 waits.
        const std::size_t room = limit - used;
        std::uint64_t size = 0;
        try {
            Open();
        } catch (...) {
            // The failed part has no text and is marked as the start of the file at FFile.
            TChunkFile failed;
            failed.File = FFile;
            failed.FileStart = true;
            Fail(failed, false);
            return true;  // handed out with the next chunk
        }
        // A file that does not fit stays open for the next chunk. Room for one byte more
        // than the file lets its end be seen in this read.
        if (!FReader->SizeBeforeReading(size) || size >= room) return true;
        TChunkFile part;
        const TRead read = ReadPart(chunk, part, gate, room);
        if (read == TRead::Stopped) return false;
        if (read == TRead::Failed) return true;  // handed out with the next chunk
        chunk.Packed.push_back(part);
    }
    return true;
}

bool TChunkSource::Next(TChunk& chunk, IReadGate* gate) {
    chunk.Clear();
    if (FFailure) {
        // A failure ends the sequence, in a chunk of its own.
        static_cast<TChunkFile&>(chunk) = FFailedPart;
        // Clear emptied the text, so the failed part's text range is reset to match.
        chunk.TextBegin = chunk.TextEnd = 0;
        chunk.Error = std::exchange(FFailure, nullptr);
        chunk.ErrorInFile = FFailureInFile;
        FDone = true;
        FAhead.clear();  // nothing after it is read
        return true;
    }
    if (FDone || FFile == FPaths.size()) return false;
    // The chunk's own fields are the first part, read with a full block.
    switch (ReadPart(chunk, chunk, gate, FBlockSize)) {
        case TRead::Stopped: return false;
        // The failure just kept is handed out at once by the recursive call.
        case TRead::Failed: return Next(chunk, gate);
        case TRead::Done: break;
    }
    // PackFiles is false only when the gate stopped a read.
    return !FPack || PackFiles(chunk, gate);
}

}  // namespace varn
