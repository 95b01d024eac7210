#pragma once
// The files of a search as one sequence of chunks of whole lines, read one file after the
// other.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChunkReader.h"

namespace varn {

// What one file has in a chunk's text.
struct TChunkFile {
    std::size_t File = 0;          // index in the search's file list
    bool FileStart = false;        // its first lines
    bool FileEnd = false;          // its last lines (its text may be empty)
    std::uint64_t FileBytes = 0;   // bytes of the file read so far
    std::uint64_t TextOffset = 0;  // where in the file its text begins
    std::size_t TextBegin = 0;     // where its text lies in the chunk's text
    std::size_t TextEnd = 0;
};

// A chunk starts with the file it is named after (the fields it inherits). Small files
// after it may share its text, each whole or starting there (Packed), so that many small
// files cost one hand-over between threads, not one each.
struct TChunk : TChunkFile {
    std::vector<TChunkFile> Packed;  // in file order, each text right after the one before
    std::exception_ptr Error;        // opening or reading failed here (never with Packed)
    bool ErrorInFile = false;        // the error came while reading (not opening)
    TChunkText Text;

    void Clear();
    // The files of the text: 0 is the first, then the packed ones.
    std::size_t FileCount() const { return 1 + Packed.size(); }
    const TChunkFile& FileAt(std::size_t i) const { return i == 0 ? *this : Packed[i - 1]; }
};

// Reads the listed files one after the other: for each, its chunks, the last one marked
// FileEnd (a small file is a single chunk; an empty one, or one whose end was not yet seen
// with its last text, ends with an empty chunk). An open or read error ends the sequence
// with a chunk that carries it. With packing, files that fit whole into the rest of a
// chunk of kPackedBytes (or a block, when smaller) join the chunk of the file before them
// (an error in one is handed out in a chunk of its own after that chunk).
class TChunkSource {
public:
    // Files packed into one chunk at most: empty files take no room.
    static constexpr std::size_t kMaxPacked = 255;
    // The text packed files fill a chunk up to: a block, some hundreds of hand-overs for
    // 20,000 small files instead of 20,000 (each a wake-up of a worker that waited for its
    // turn to read), while the chunks in flight hold no more than those of large files.
    static constexpr std::size_t kPackedBytes = 1 << 20;
    // Text inflated ahead for the archives after the one being read, in all.
    static constexpr std::size_t kArchiveAheadBytes = 64 << 20;

    TChunkSource(std::string dir, std::vector<std::string> names, std::size_t blockSize,
                 std::size_t maxLineSize = TChunkReader::kMaxLineSize, bool packSmallFiles = false);
    // The files of these paths.
    TChunkSource(std::vector<std::string> paths, std::size_t blockSize, std::size_t maxLineSize,
                 bool packSmallFiles);
    ~TChunkSource();
    // Lets up to `count` archives inflate at once, each on a thread of its own: the one being
    // read and those among the next count - 1 files. Those ahead hold up to aheadBytes of
    // text between them, which is what lets them get on while the one before is read (they
    // wait once it is full). 1 (the default) inflates on the reading thread as it reads.
    void InflateArchivesAtOnce(std::size_t count, std::size_t aheadBytes = kArchiveAheadBytes);
    // Hands out the lines of plain files in place, through mapped views (TChunkReader::MapWindows).
    void MapFiles(std::size_t windowBytes, std::uint64_t minBytes);
    // False at the end of the last file, and when the gate ended the read of a line.
    bool Next(TChunk& chunk, IReadGate* gate = nullptr);
    const std::string& Path(std::size_t file) const { return FPaths[file]; }
    std::size_t BlockSize() const { return FBlockSize; }

private:
    enum class TRead { Done, Stopped, Failed };
    // Opens the current file unless its reader is open. Throws ELogError (Open).
    void Open();
    // Opens the file of path by its name in its folder, which is held open for the files
    // after it in the same folder. Throws ELogError (Open).
    platform::TFile OpenInFolder(const std::string& path);
    // Reads the current file's next lines into the chunk's text after what it holds, into
    // part; the first read asks for at most `limit` bytes. A failure is kept in FFailure.
    TRead ReadPart(TChunk& chunk, TChunkFile& part, IReadGate* gate, std::size_t limit);
    // Keeps the exception being handled as the failure of part.
    void Fail(const TChunkFile& part, bool inFile);
    // Starts inflating the archives among the current file and those after it that may
    // inflate at once. One that cannot be opened yet is left to Open, to fail in its turn.
    void ReadArchivesAhead();
    // Adds the files that fit whole into the rest of the chunk's packing room.
    bool PackFiles(TChunk& chunk, IReadGate* gate);

    std::vector<std::string> FPaths;
    std::size_t FBlockSize;
    std::size_t FMaxLineSize;
    bool FPack;
    std::size_t FFile = 0;
    std::unique_ptr<TChunkReader> FReader;
    std::string FFolderPath;  // the folder last asked for; FFolder when it could be opened
    platform::TDirectory FFolder;
    bool FStarted = false;  // the open reader has handed out text
    std::size_t FArchivesAtOnce = 1;
    std::size_t FMapWindow = 0;
    std::uint64_t FMapMinBytes = 0;
    std::shared_ptr<TReadAheadRoom> FAheadRoom;
    std::map<std::size_t, std::unique_ptr<TGzipReadAhead>> FAhead;  // by file index
    bool FDone = false;
    // A failure and the part it happened in; one in a packed file waits for the next chunk.
    std::exception_ptr FFailure;
    bool FFailureInFile = false;
    TChunkFile FFailedPart;
};

}  // namespace varn
