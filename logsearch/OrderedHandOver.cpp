#include "OrderedHandOver.h"

namespace varn {

TOrderedHandOver::TOrderedHandOver(std::size_t slots) : FReady(slots, 0) {}

std::optional<std::size_t> TOrderedHandOver::Claim() {
    std::unique_lock lock(FMutex);
    FFree.wait(lock, [&] { return FStop || FEnd != kNone || FClaimed - FReleased < Slots(); });
    if (FStop || FEnd != kNone) return std::nullopt;
    return FClaimed++;
}

void TOrderedHandOver::Ready(std::size_t number) {
    {
        std::lock_guard lock(FMutex);
        FReady[number % Slots()] = 1;
    }
    FFilled.notify_all();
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
    if (FTaken > FReleased) {
        FReady[FReleased++ % Slots()] = 0;
        FFree.notify_all();
    }
    FFilled.wait(lock, [&] { return FStop || FReady[FTaken % Slots()] || FTaken == FEnd; });
    if (FStop || FTaken == FEnd) return std::nullopt;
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
    return FStop;
}

}  // namespace varn
