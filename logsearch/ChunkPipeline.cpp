#include "ChunkPipeline.h"

#include "LogFiles.h"
#include "Platform.h"

namespace varn {

void TChunk::Clear() {
    FileStart = FileEnd = ErrorInFile = false;
    FileBytes = 0;
    Error = nullptr;
    Text.SetSize(0);
    LineCount = 0;
    Lines.clear();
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

TChunkPipeline::TChunkPipeline(TChunkSource& source, TDigest digest, unsigned threads,
                               std::stop_token stop)
    : FSource(source), FDigest(std::move(digest)), FOnStop(std::move(stop), TStopWake{this}) {
    // Each worker digests one chunk while another waits to be handed out and one is held.
    const std::size_t slots = threads == 0 ? 1 : 2 * threads + 1;
    FChunks.resize(slots);
    FSlots.assign(slots, TSlot::Free);
    // Workers run at their starter's priority (a window lowers its search's; Windows
    // threads do not inherit it).
    const int priority = platform::ThisThreadPriority();
    for (unsigned t = 0; t < threads; ++t)
        FWorkers.emplace_back([this, priority] {
            platform::SetThisThreadPriority(priority);
            Work();
        });
}

TChunkPipeline::~TChunkPipeline() {
    Stop();
    for (auto& w : FWorkers) w.join();
}

void TChunkPipeline::Stop() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FSpace.notify_all();
    FReady.notify_all();
}

bool TChunkPipeline::MayGrow(std::size_t lineSize) {
    // With a single chunk (read on the caller's thread) no other is held.
    if (FChunks.size() == 1 || lineSize <= kLargeBlocks * FSource.BlockSize()) return !FStop;
    std::unique_lock lock(FMutex);
    // Two long lines in a row would otherwise be held at once, one read while the other
    // waits to be handed out: the second waits until the first has been let go.
    FSpace.wait(lock, [&] { return FStop || FLarge == kNone || FLarge == FReading; });
    if (FStop) return false;
    FLarge = FReading;
    return true;
}

void TChunkPipeline::Digest(TChunk& chunk) {
    if (chunk.Error) return;
    try {
        FDigest(chunk);
    } catch (...) {
        chunk.Error = std::current_exception();
    }
}

void TChunkPipeline::Work() {
    for (;;) {
        std::unique_lock readLock(FReadMutex);
        std::size_t seq;
        {
            std::unique_lock lock(FMutex);
            FSpace.wait(lock, [&] {
                return FStop || FEnd != kNone || FSlots[FNextSeq % FSlots.size()] == TSlot::Free;
            });
            if (FStop || FEnd != kNone) return;
            seq = FNextSeq++;
            FSlots[seq % FSlots.size()] = TSlot::Busy;
            FReading = seq;
        }
        TChunk& chunk = FChunks[seq % FSlots.size()];
        if (!FSource.Next(chunk, this)) {
            std::lock_guard lock(FMutex);
            FEnd = seq;
            FSlots[seq % FSlots.size()] = TSlot::Free;
            FReady.notify_all();
            FSpace.notify_all();
            return;
        }
        readLock.unlock();  // the next worker reads while this one digests
        if (!FStop) Digest(chunk);  // a stopped search hands out nothing more
        std::lock_guard lock(FMutex);
        FSlots[seq % FSlots.size()] = TSlot::Ready;
        FReady.notify_all();
    }
}

TChunk* TChunkPipeline::Next() {
    if (FWorkers.empty()) {
        TChunk& chunk = FChunks[0];
        if (FStop || !FSource.Next(chunk, this)) return nullptr;
        Digest(chunk);
        return &chunk;
    }
    std::unique_lock lock(FMutex);
    if (FHeld != kNone) {
        if (FHeld == FLarge) {
            // Freed before the next long line may take as much room.
            FChunks[FHeld % FSlots.size()].Text = TChunkText();
            FLarge = kNone;
        }
        FSlots[FHeld % FSlots.size()] = TSlot::Free;
        FHeld = kNone;
        FSpace.notify_all();
    }
    const std::size_t slot = FConsume % FSlots.size();
    FReady.wait(lock, [&] { return FStop || FSlots[slot] == TSlot::Ready || FConsume == FEnd; });
    if (FStop || FSlots[slot] != TSlot::Ready) return nullptr;
    FHeld = FConsume++;
    return &FChunks[slot];
}

}  // namespace varn
