#pragma once
// The custody state of every item a search meets, kept compactly and within a memory
// budget: when the items outgrow it, the items of half of the group being tracked are let go,
// to be tracked again by a later read of the logs.
#include <cstdint>
#include <deque>
#include <vector>

#include "CustodyRule.h"
#include "LineOrigin.h"
#include "LogRecord.h"
#include "Platform.h"

namespace varn {

// The item ids whose mixed hash has Index in its low bits, of Count (a power of two) groups.
struct TItemGroup {
    std::uint32_t Index = 0;
    std::uint32_t Count = 1;

    static std::uint64_t Hash(std::int32_t itemId) {
        std::uint64_t h = static_cast<std::uint32_t>(itemId) * 0x9E3779B97F4A7C15u;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9u;
        return h ^ (h >> 32);
    }
    bool Contains(std::int32_t itemId) const { return (Hash(itemId) & (Count - 1)) == Index; }
    // The two halves of the group.
    TItemGroup Kept() const { return {Index, Count * 2}; }
    TItemGroup LetGo() const { return {Index + Count, Count * 2}; }
    bool operator==(const TItemGroup&) const = default;
};

// An item's first conflict: the item's line before it and the conflicting line.
struct TDuplicateSign {
    std::int32_t ItemId = 0;
    TLineOrigin Before, Conflict;
};

class TCustodyTracker {
public:
    // budgetBytes 0: no limit (an item history, of a few items). The table starts with
    // startSlots slots, or small.
    TCustodyTracker(const TCodePage& codePage, TItemGroup group, std::size_t budgetBytes,
                    std::size_t startSlots = 0);

    // Takes the next line of an item (id 0 and items outside the group are passed over):
    // true when it conflicts with where the item was.
    bool Step(std::int32_t itemId, const TCustodyLine& line, const TLineOrigin& origin);
    // The same for a decoded line: reads the action, item type, amount, both names and the item id.
    bool Step(const TLogRecord& rec, const TLineOrigin& origin);
    // Asks for the item's slot to be brought into the cache: a line or so ahead of its Step,
    // the wait for memory overlaps the work on the lines between.
    void Prefetch(std::int32_t itemId) const {
#if defined(__GNUC__)
        __builtin_prefetch(&FSlots[Home(itemId)]);
#endif
    }

    // The items still tracked; narrower than the group given after a split.
    TItemGroup Group() const { return FGroup; }
    // The groups let go, each to be read again from the start.
    const std::vector<TItemGroup>& LetGo() const { return FLetGo; }
    // Each tracked item's first conflict, in line order.
    const std::deque<TDuplicateSign>& Signs() const { return FSigns; }
    std::size_t ItemCount() const { return FCount; }
    std::size_t SlotCount() const { return FSlots.size(); }
    // What the items and signs take now, and the most they took at once.
    std::size_t Bytes() const;
    std::size_t PeakBytes() const { return FPeakBytes; }

    // One item's slot: its state, whether its conflict is recorded, and its last line, whose
    // file, line number and offset share Head's upper bits and Place (CustodyTracker.cpp).
    struct TEntry {
        std::int32_t ItemId = 0;  // 0: a free slot
        std::uint32_t Head = 0;   // kind (2 bits), signed (1 bit), file, the line's upper bits
        TNameKey Holder = kNoName;
        std::uint64_t Place = 0;  // the line's lower bits, offset
    };
    static constexpr std::size_t kSlotBytes = sizeof(TEntry);

private:
    // Where an item's probe starts: its hash's upper half scaled to the table, whatever its size.
    std::size_t Home(std::int32_t itemId) const {
        return static_cast<std::size_t>(((TItemGroup::Hash(itemId) >> 32) * FSlots.size()) >> 32);
    }
    std::size_t NextSlot(std::size_t i) const { return i + 1 == FSlots.size() ? 0 : i + 1; }
    TEntry* Find(std::int32_t itemId);
    // A new item's slot; nullptr when a split let its item go.
    TEntry* Insert(std::int32_t itemId);
    // The size the table grows to when it is crowded; 0 when the budget leaves no room.
    std::size_t GrownCapacity() const;
    std::size_t TableLimit() const;
    void Rebuild(std::size_t capacity);
    void Split();
    void NoteBytes();

    TNameKeys FNameKeys;
    TItemGroup FGroup;
    std::size_t FBudget;
    using TSlots = platform::TPageArray<TEntry>;  // all free (zero) when made
    TSlots FSlots;  // open addressing, linear probing; given back to the system when dropped
    std::size_t FCount = 0;
    std::vector<TItemGroup> FLetGo;
    std::deque<TDuplicateSign> FSigns;  // grows by blocks, never copied whole
    std::size_t FPeakBytes = 0;
};

}  // namespace varn
