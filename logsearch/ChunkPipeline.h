#pragma once
// The files of a search as one ordered sequence of chunks, read and digested ahead on
// worker threads and handed to the caller strictly in file and line order.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "ByteScan.h"
#include "LineReader.h"

namespace varn {

// What the search needs to know of one line without decoding it whole. Only lines that
// can have an effect get one: a report case whose option is on, or a bad date.
struct TLineDigest {
    enum : std::uint8_t { kNameAndType = 1, kAdena = 2, kBadDate = 4 };
    std::uint32_t Offset;  // in the chunk's text
    std::uint32_t Length;
    std::uint32_t Index;   // line number within the chunk, from 0
    std::int32_t ItemId;
    std::int32_t Amount;   // only with kAdena
    std::uint8_t Flags;
};

struct TChunk {
    std::size_t File = 0;          // index in the search's file list
    bool FileStart = false;        // the first chunk of its file
    bool FileEnd = false;          // the last chunk of its file (its text may be empty)
    std::uint64_t FileBytes = 0;   // bytes of the file read so far
    std::exception_ptr Error;      // opening or reading failed here
    bool ErrorInFile = false;      // the error came while reading (not opening)
    TChunkText Text;

    // Filled by the digest.
    TByteMarks Marks;
    std::uint32_t LineCount = 0;
    std::vector<TLineDigest> Lines;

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

// Runs source and digest on `threads` worker threads (0: on the caller's thread) and
// returns the chunks in order. Memory: a few chunks of at most kLargeBlocks blocks in
// flight, and one larger chunk at most (a line longer than a block), whatever the file size
// and the lengths of its lines. A stop request ends the sequence at once, even inside a line.
class TChunkPipeline : private IReadGate {
public:
    using TDigest = std::function<void(TChunk&)>;
    // A chunk of ordinary lines holds at most a carried piece of a line and one block;
    // only a line longer than a block makes it grow past this, into the one large chunk.
    static constexpr std::size_t kLargeBlocks = 2;

    TChunkPipeline(TChunkSource& source, TDigest digest, unsigned threads,
                   std::stop_token stop = {});
    ~TChunkPipeline();  // stops and joins the workers
    TChunkPipeline(const TChunkPipeline&) = delete;
    TChunkPipeline& operator=(const TChunkPipeline&) = delete;

    // The next digested chunk, valid until the next call; nullptr after the last one and
    // once a stop has been requested.
    TChunk* Next();

private:
    enum class TSlot { Free, Busy, Ready };
    static constexpr std::size_t kNone = ~std::size_t{0};
    struct TStopWake {
        TChunkPipeline* Pipeline;
        void operator()() const { Pipeline->Stop(); }
    };
    void Work();
    void Digest(TChunk& chunk);  // a failing digest leaves its error in the chunk
    void Stop();                 // wakes every wait; nothing more is read or handed out
    // Lets the chunk being read grow past kLargeBlocks blocks once no other chunk in flight
    // has; ends the read once a stop is requested.
    bool MayGrow(std::size_t lineSize) override;

    TChunkSource& FSource;
    TDigest FDigest;
    std::vector<TChunk> FChunks;
    std::vector<TSlot> FSlots;
    std::vector<std::thread> FWorkers;
    std::mutex FReadMutex;   // the source is read by one worker at a time
    std::mutex FMutex;       // guards the slots and the counters below
    std::condition_variable FSpace, FReady;
    std::size_t FNextSeq = 0;      // next chunk number to read
    std::size_t FReading = kNone;  // the chunk being read
    std::size_t FLarge = kNone;    // the chunk allowed past kLargeBlocks blocks
    std::size_t FConsume = 0;      // next chunk number to hand out
    std::size_t FEnd = kNone;      // number of chunks, once the source is done
    std::size_t FHeld = kNone;     // the chunk the caller holds
    std::atomic<bool> FStop = false;  // written under FMutex
    std::stop_callback<TStopWake> FOnStop;  // last: it may call Stop while constructed
};

}  // namespace varn
