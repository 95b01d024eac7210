#pragma once
// Numbered items handed from several producers to one consumer strictly in number order,
// through a fixed ring of slots (item n uses slot n % Slots()). A producer claims the next
// number once its slot is free, fills the slot in its own time and marks it ready; the
// consumer takes the items one by one in number order, and lets go of the one it holds when
// it asks for the next. The slots themselves belong to the caller: this class only says
// whose turn it is.
//
// Invariant, under the mutex:  Released <= Taken <= Claimed <= Released + Slots, and
// Taken - Released <= 1 (the item the consumer holds). So at most Slots items are in flight,
// the held one included, and a slot is never filled while its last item is still in use.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace varn {

class TOrderedHandOver {
public:
    // A stop requested through `stop` stops it as Stop does (looked at while waiting).
    explicit TOrderedHandOver(std::size_t slots, std::stop_token stop = {});

    // Producer: the next number, once its slot is free; nullopt once stopped or ended.
    std::optional<std::size_t> Claim();
    // Producer: the item is filled.
    void Ready(std::size_t number);
    // Producer: there is no item of this number, nor after it; the consumer ends there.
    void End(std::size_t number);

    // Consumer: lets go of the item it holds, then waits for the next in order; nullopt at the
    // end and once stopped.
    std::optional<std::size_t> Next();

    // Wakes every wait; nothing more is claimed or handed out.
    void Stop();
    bool Stopped() const;
    std::size_t Slots() const { return FReady.size(); }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    mutable std::mutex FMutex;
    std::condition_variable FFree, FFilled;
    std::vector<char> FReady;  // per slot: its item is filled and not yet let go of
    std::size_t FClaimed = 0, FTaken = 0, FReleased = 0;
    std::size_t FEnd = kNone;
    bool FStop = false;
    const std::stop_token FStopToken;

    bool StoppedLocked() const { return FStop || FStopToken.stop_requested(); }
};

}  // namespace varn
