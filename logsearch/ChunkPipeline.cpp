#include "ChunkPipeline.h"

#include "Platform.h"
#include "StopPolling.h"

namespace varn {

TChunkFlow::TChunkFlow(TChunkSource& source, TProcess process, unsigned threads,
                       std::stop_token stop)
    : FSource(source),
      FProcess(std::move(process)),
      FChunks(SlotCount(threads)),
      // A stop request is looked at in their waits (no stop callback: see StopPolling.h).
      FOrder(SlotCount(threads), stop),
      FLarge(stop) {
    // Workers run at their starter's priority (a window lowers its search's; Windows
    // threads do not inherit it).
    const int priority = platform::ThisThreadPriority();
    for (unsigned t = 0; t < threads; ++t)
        FWorkers.emplace_back([this, priority] {
            platform::SetThisThreadPriority(priority);
            Work();
        });
}

TChunkFlow::~TChunkFlow() {
    Stop();
    for (auto& w : FWorkers) w.join();
}

void TChunkFlow::Stop() {
    FOrder.Stop();
    FLarge.Stop();
}

bool TChunkFlow::MayGrow(std::size_t lineSize) {
    // With a single chunk (read on the caller's thread) no other is held.
    if (FChunks.size() == 1 || lineSize <= kLargeBlocks * FSource.BlockSize()) return !FOrder.Stopped();
    return FLarge.Enter(FReading);
}

void TChunkFlow::Process(std::size_t slot) {
    TChunk& chunk = FChunks[slot];
    if (chunk.Error) return;
    try {
        FProcess(chunk, slot);
    } catch (...) {
        chunk.Error = std::current_exception();
    }
}

void TChunkFlow::Work() {
    for (;;) {
        // The view the slot's last text showed is let go once the lock is: unmapping 16 MiB
        // takes about a millisecond, in which no other worker could read.
        std::shared_ptr<const platform::TMappedView> shown;
        std::unique_lock readLock(FReadMutex);
        const std::optional<std::size_t> number = FOrder.Claim();
        if (!number) return;
        FReading = *number;
        const std::size_t slot = *number % FChunks.size();
        shown = FChunks[slot].Text.ReleaseView();
        if (!FSource.Next(FChunks[slot], this)) {
            FOrder.End(*number);
            return;
        }
        readLock.unlock();  // the next worker reads while this one processes
        shown.reset();
        if (!FOrder.Stopped()) Process(slot);  // a stopped search hands out nothing more
        FOrder.Ready(*number);
    }
}

std::optional<std::size_t> TChunkFlow::Next() {
    if (FChunks.size() == 1) {  // no workers: read here
        if (FOrder.Stopped() || !FSource.Next(FChunks[0], this)) return std::nullopt;
        Process(0);
        return 0;
    }
    if (FHeld) {
        // The large chunk's room is freed before the next long line may take as much.
        const std::size_t slot = *FHeld % FChunks.size();
        if (FLarge.Holds(*FHeld)) {
            FChunks[slot].Text = TChunkText();
            FLarge.Leave();
        }
    }
    FHeld = FOrder.Next();  // lets go of the held chunk's slot
    if (!FHeld) return std::nullopt;
    return *FHeld % FChunks.size();
}

bool TChunkFlow::TLargeChunkGate::Enter(std::size_t number) {
    std::unique_lock lock(FMutex);
    WaitUnlessStopped(FLeft, lock, FStopToken, [&] { return FStop || FHolder == kNone || FHolder == number; });
    if (FStop || FStopToken.stop_requested()) return false;
    FHolder = number;
    return true;
}

bool TChunkFlow::TLargeChunkGate::Holds(std::size_t number) {
    std::lock_guard lock(FMutex);
    return FHolder == number;
}

void TChunkFlow::TLargeChunkGate::Leave() {
    {
        std::lock_guard lock(FMutex);
        FHolder = kNone;
    }
    FLeft.notify_all();
}

void TChunkFlow::TLargeChunkGate::Stop() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FLeft.notify_all();
}

}  // namespace varn
