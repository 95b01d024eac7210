/*
 * Keeps the claimed, taken and released counts under one mutex: producers wait on FFree for a slot
 * to be let go, the consumer waits on FFilled for the item it takes next, and End or Stop wake
 * both.
 */
#include "OrderedHandOver.h"

#include "StopPolling.h"

namespace varn {

TOrderedHandOver::TOrderedHandOver(std::size_t slots, std::stop_token stop)
    : FReady(slots, 0), FStopToken(std::move(stop)) {}

std::optional<std::size_t> TOrderedHandOver::Claim() {
    std::unique_lock lock(FMutex);
    // With 4 slots, items 1 to 3 claimed and item 0 held by the consumer, 4 - 0 is not below 4, so
    // claiming 4 (slot 0) waits for the next Next.
    WaitUnlessStopped(FFree, lock, FStopToken,
                      [&] { return FStop || FEnd != kNone || FClaimed - FReleased < Slots(); });
    if (StoppedLocked() || FEnd != kNone) return std::nullopt;
    return FClaimed++;
}

void TOrderedHandOver::Ready(std::size_t number) {
    bool awaited;
    {
        std::lock_guard lock(FMutex);
        FReady[number % Slots()] = 1;
        awaited = number == FTaken;
    }
    // The consumer waits for the item it takes next alone: waking it for a later one would
    // only switch to its thread and back.
    if (awaited) FFilled.notify_all();
}

void TOrderedHandOver::End(std::size_t number) {
    {
        std::lock_guard lock(FMutex);
        FEnd = number;
    }
    FFilled.notify_all();
    FFree.notify_all();
}

std::optional<std::size_t> TOrderedHandOver::Next() {
    std::unique_lock lock(FMutex);
    // Taken above Released means the consumer still holds its last item, whose slot is freed only
    // when it asks again.
    if (FTaken > FReleased) {
        FReady[FReleased++ % Slots()] = 0;
        FFree.notify_all();
    }
    WaitUnlessStopped(FFilled, lock, FStopToken,
                      [&] { return FStop || FReady[FTaken % Slots()] || FTaken == FEnd; });
    if (StoppedLocked() || FTaken == FEnd) return std::nullopt;
    return FTaken++;
}

void TOrderedHandOver::Stop() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FFree.notify_all();
    FFilled.notify_all();
}

bool TOrderedHandOver::Stopped() const {
    std::lock_guard lock(FMutex);
    return StoppedLocked();
}

}  // namespace varn
