#pragma once
// The chunks of a search read ahead and worked on by a few threads, then handed to the
// caller strictly in file and line order. What is made of a chunk (the payload) is the
// caller's: the pipeline knows only chunks, slots and whose turn it is.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "ChunkSource.h"
#include "OrderedHandOver.h"

namespace varn {

// The untyped part of TChunkPipeline: threads, slots of chunks, the order of hand-over.
// Memory: at most Slots() chunks of at most kLargeBlocks blocks in flight, and one larger
// chunk at most (a line longer than a block), whatever the file size and the lengths of its
// lines. A stop request ends the sequence at once, even inside a line.
class TChunkFlow : private IReadGate {
public:
    // A chunk of ordinary lines holds at most a carried piece of a line and one block;
    // only a line longer than a block makes it grow past this, into the one large chunk.
    static constexpr std::size_t kLargeBlocks = 2;
    // Works on the chunk that lies in the slot; a failure is left in the chunk as its error.
    using TProcess = std::function<void(const TChunk& chunk, std::size_t slot)>;

    // Each worker processes one chunk while another waits to be handed out and one is held.
    static std::size_t SlotCount(unsigned threads) { return threads == 0 ? 1 : 2 * threads + 1; }

    // threads 0: read and process on the caller's thread, in Next.
    TChunkFlow(TChunkSource& source, TProcess process, unsigned threads, std::stop_token stop);
    ~TChunkFlow();  // stops and joins the workers
    TChunkFlow(const TChunkFlow&) = delete;
    TChunkFlow& operator=(const TChunkFlow&) = delete;

    // The slot of the next chunk, valid until the next call; nullopt after the last one and
    // once a stop has been requested.
    std::optional<std::size_t> Next();
    const TChunk& Chunk(std::size_t slot) const { return FChunks[slot]; }

private:
    // Lets one chunk at a time grow past kLargeBlocks blocks: two long lines in a row would
    // otherwise be held at once, one read while the other waits to be handed out.
    class TLargeChunkGate {
    public:
        explicit TLargeChunkGate(std::stop_token stop) : FStopToken(std::move(stop)) {}
        bool Enter(std::size_t number);  // waits while another holds it; false once stopped
        bool Holds(std::size_t number);
        void Leave();
        void Stop();

    private:
        static constexpr std::size_t kNone = ~std::size_t{0};
        std::mutex FMutex;
        std::condition_variable FLeft;
        std::size_t FHolder = kNone;
        bool FStop = false;
        const std::stop_token FStopToken;
    };

    void Work();
    void Process(std::size_t slot);
    void Stop();
    // Asked before a line grows by another block: lets it grow past kLargeBlocks blocks once
    // no other chunk in flight has; ends the read once a stop is requested.
    bool MayGrow(std::size_t lineSize) override;

    TChunkSource& FSource;
    TProcess FProcess;
    std::vector<TChunk> FChunks;
    TOrderedHandOver FOrder;
    TLargeChunkGate FLarge;
    std::mutex FReadMutex;    // the source is read by one worker at a time, in number order
    std::size_t FReading = 0;  // the number of the chunk being read (under FReadMutex)
    std::optional<std::size_t> FHeld;  // the number of the chunk the caller holds
    std::vector<std::thread> FWorkers;  // growing while the first ones already run
};

// A chunk and what was made of it, as the pipeline hands them out.
template <class TPayload>
struct TProcessedChunk {
    const TChunk& Chunk;
    const TPayload& Payload;
};

// Runs `process` on every chunk of the source on `threads` worker threads (0: on the
// caller's thread) and hands the chunks out in order, each with its payload. A payload is
// reused from chunk to chunk: process fills it anew. It does not run on a chunk that carries
// an error.
template <class TPayload>
class TChunkPipeline {
public:
    using TProcess = std::function<void(const TChunk&, TPayload&)>;

    TChunkPipeline(TChunkSource& source, TProcess process, unsigned threads,
                   std::stop_token stop = {})
        : FProcess(std::move(process)),
          FPayloads(TChunkFlow::SlotCount(threads)),
          FFlow(source, [this](const TChunk& chunk, std::size_t slot) { FProcess(chunk, FPayloads[slot]); },
                threads, std::move(stop)) {}

    // The next chunk, valid until the next call; nullopt after the last one and once a stop
    // has been requested.
    std::optional<TProcessedChunk<TPayload>> Next() {
        const std::optional<std::size_t> slot = FFlow.Next();
        if (!slot) return std::nullopt;
        return TProcessedChunk<TPayload>{FFlow.Chunk(*slot), FPayloads[*slot]};
    }

private:
    TProcess FProcess;
    std::vector<TPayload> FPayloads;  // one per slot
    TChunkFlow FFlow;                 // last: its workers use the payloads
};

}  // namespace varn
