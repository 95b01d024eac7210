#pragma once
// A multiset of 32-bit values: how many times each stands in a list. Appending,
// membership and removal of one occurrence behave like an unsorted list of decimal
// texts with duplicates, at constant cost.
//
// Every selected line asks it once or twice, so it is an open-addressing table (linear
// probing, at most half full) rather than a node-based map: one multiply and usually
// one cache line per question.
//
// TCountedMap keeps a payload with each value, the one given with its latest Add, in the
// value's own slot: a map with the multiset's membership at the same cost.
#include <cstdint>
#include <vector>

namespace varn {

struct TNoPayload {};

template <class TPayload = TNoPayload>
class TCountedMap {
public:
    void Add(std::int32_t v, const TPayload& payload = {}) {
        if (2 * (FUsed + 1) > FSlots.size()) Grow();
        TSlot& s = FSlots[Slot(v)];
        if (s.Count++ == 0) {
            s.Value = v;
            ++FUsed;
        }
        s.Payload = payload;
    }
    // The payload of v's latest Add; null when v is not in.
    const TPayload* Find(std::int32_t v) const {
        if (FUsed == 0) return nullptr;
        const TSlot& s = FSlots[Slot(v)];
        return s.Count != 0 ? &s.Payload : nullptr;
    }
    bool Contains(std::int32_t v) const { return FUsed != 0 && FSlots[Slot(v)].Count != 0; }
    // Removes one occurrence when there is one; false when there was none.
    bool RemoveOne(std::int32_t v) {
        if (FUsed == 0) return false;
        const std::size_t i = Slot(v);
        if (FSlots[i].Count == 0) return false;
        if (--FSlots[i].Count == 0) {
            --FUsed;
            CloseGap(i);
        }
        return true;
    }
    std::uint32_t Count(std::int32_t v) const { return FUsed == 0 ? 0 : FSlots[Slot(v)].Count; }
    bool Empty() const { return FUsed == 0; }
    void Clear() {
        FSlots.clear();
        FUsed = 0;
    }

private:
    struct TSlot {
        std::int32_t Value = 0;
        std::uint32_t Count = 0;  // 0: the slot is free
        [[no_unique_address]] TPayload Payload{};
    };

    std::size_t Mask() const { return FSlots.size() - 1; }
    std::size_t Home(std::int32_t v) const {
        // Fibonacci hashing: item ids are often close together, the top bits spread them.
        const std::uint32_t spread = static_cast<std::uint32_t>(v) * 0x9E3779B9u;
        return static_cast<std::size_t>(spread >> FShift) & Mask();
    }
    // The slot that holds v, or the free slot where it would go.
    std::size_t Slot(std::int32_t v) const {
        std::size_t i = Home(v);
        while (FSlots[i].Count != 0 && FSlots[i].Value != v) i = (i + 1) & Mask();
        return i;
    }
    // Slot i has just been freed: moves later entries of its run back so that every value
    // can still be found from its home slot without crossing a free slot.
    void CloseGap(std::size_t i) {
        FSlots[i].Count = 0;
        for (std::size_t j = (i + 1) & Mask(); FSlots[j].Count != 0; j = (j + 1) & Mask()) {
            const std::size_t home = Home(FSlots[j].Value);
            // The entry at j stays when its home lies cyclically in (i, j].
            const bool stays = i < j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            FSlots[i] = FSlots[j];
            FSlots[j].Count = 0;
            i = j;
        }
    }
    void Grow() {
        std::vector<TSlot> old;
        old.swap(FSlots);
        const std::size_t size = old.empty() ? 16 : 2 * old.size();
        FSlots.assign(size, TSlot{});
        FShift = 32;
        for (std::size_t n = size; n > 1; n >>= 1) --FShift;
        for (const TSlot& s : old)
            if (s.Count != 0) FSlots[Slot(s.Value)] = s;
    }

    std::vector<TSlot> FSlots;  // a power of two in size, or empty
    std::size_t FUsed = 0;      // distinct values
    int FShift = 32;            // 32 - log2(size)
};

using TCountedSet = TCountedMap<>;

}  // namespace varn
