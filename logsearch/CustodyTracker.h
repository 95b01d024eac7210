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
    bool Contains(std::int32_t itemId) const { return ContainsHash(Hash(itemId)); }
    bool ContainsHash(std::uint64_t hash) const { return (hash & (Count - 1)) == Index; }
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
    // true when it conflicts with where the item was. Inline: the duplicates search takes
    // every line of every item here.
    bool Step(std::int32_t itemId, const TCustodyLine& line, const TLineOrigin& origin) {
        if (itemId == 0) return false;
        const std::uint64_t hash = TItemGroup::Hash(itemId);
        if (!FGroup.ContainsHash(hash)) return false;
        if (origin.FileIndex > kMaxFile || origin.LineNumber > kMaxLine || origin.Offset > kMaxOffset) TooManyLines();
        TEntry* e = SlotOf(itemId, hash);
        if (!e) return false;
        const TCustodyStep step = StepCustody({static_cast<TCustodyKind>(e->Head & kKindBits), e->Holder}, line);
        if (step.Conflict && !(e->Head & kSignedBit) && !(e = Sign(itemId, origin))) return true;
        e->Head = static_cast<std::uint32_t>(step.Next.Kind) | (e->Head & kSignedBit) | FileAndLineHigh(origin);
        e->Holder = step.Next.Holder;
        e->Place = (origin.LineNumber << kOffsetBits) | origin.Offset;
        return step.Conflict;
    }
    // The same for a decoded line: reads the action, item type, amount, both names and the item id.
    bool Step(const TLogRecord& rec, const TLineOrigin& origin);
    // Asks for the item's slot to be brought into the cache: a line or so ahead of its Step,
    // the wait for memory overlaps the work on the lines between.
    void Prefetch(std::int32_t itemId) const {
#if defined(__GNUC__)
        __builtin_prefetch(&FSlots[HomeOf(itemId)]);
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
    // A slot's state and last line in 3 + 93 bits: Head holds the kind (2 bits), the signed
    // bit, the file's index (20 bits) and the line number's upper 9 bits; Place the line
    // number's lower 26 bits above the offset (38 bits).
    static constexpr std::uint32_t kKindBits = 3, kSignedBit = 4;
    static constexpr int kFileShift = 3, kFileBits = 20, kLineHighShift = kFileShift + kFileBits;
    static constexpr int kOffsetBits = 38, kLineLowBits = 64 - kOffsetBits, kLineBits = kLineLowBits + 9;
    static constexpr std::uint64_t kMaxFile = (std::uint64_t{1} << kFileBits) - 1;
    static constexpr std::uint64_t kMaxLine = (std::uint64_t{1} << kLineBits) - 1;
    static constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << kOffsetBits) - 1;
    static std::uint32_t FileAndLineHigh(const TLineOrigin& origin) {
        return (origin.FileIndex << kFileShift) |
               static_cast<std::uint32_t>(origin.LineNumber >> kLineLowBits) << kLineHighShift;
    }
    static TLineOrigin OriginOf(const TEntry& e);
    [[noreturn]] static void TooManyLines();

    // Where an item's probe starts: its hash's upper half scaled to the table, whatever its size.
    std::size_t Home(std::uint64_t hash) const {
        return static_cast<std::size_t>(((hash >> 32) * FSlots.size()) >> 32);
    }
    std::size_t HomeOf(std::int32_t itemId) const { return Home(TItemGroup::Hash(itemId)); }
    std::size_t NextSlot(std::size_t i) const { return i + 1 == FSlots.size() ? 0 : i + 1; }
    // The item's slot, a new one for a new item; nullptr when a split let its item go.
    TEntry* SlotOf(std::int32_t itemId, std::uint64_t hash) {
        std::size_t i = Home(hash);
        for (; FSlots[i].ItemId != 0; i = NextSlot(i))
            if (FSlots[i].ItemId == itemId) return &FSlots[i];
        if (Crowded(FCount + 1, FSlots.size())) return InsertCrowded(itemId);
        ++FCount;
        FSlots[i].ItemId = itemId;
        return &FSlots[i];
    }
    // Most loaded three-quarters full: a new item past that grows the table or splits the group.
    static bool Crowded(std::size_t count, std::size_t slots) { return 4 * count > 3 * slots; }
    TEntry* Find(std::int32_t itemId);
    // A new item's slot when the table is crowded; nullptr when a split let its item go.
    TEntry* InsertCrowded(std::int32_t itemId);
    // Records the item's first conflict, at origin: its slot (which a split may have moved), or
    // nullptr when the split let the item go (to be judged again by a later read).
    TEntry* Sign(std::int32_t itemId, const TLineOrigin& origin);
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
