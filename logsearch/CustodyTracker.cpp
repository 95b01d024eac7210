#include "CustodyTracker.h"

#include <algorithm>

#include "Errors.h"

namespace varn {

namespace {

constexpr std::size_t kMinSlots = 16;
// libstdc++ keeps a deque in blocks of 512 bytes (others in blocks of about that size).
constexpr std::size_t kSignsPerBlock = 512 / sizeof(TDuplicateSign) + 1;
constexpr std::uint32_t kMaxGroups = std::uint32_t{1} << 31;

}  // namespace

TLineOrigin TCustodyTracker::OriginOf(const TEntry& e) {
    const std::uint64_t line = (std::uint64_t{e.Head >> kLineHighShift} << kLineLowBits) | (e.Place >> kOffsetBits);
    return {(e.Head >> kFileShift) & static_cast<std::uint32_t>(kMaxFile), line, e.Place & kMaxOffset};
}

void TCustodyTracker::TooManyLines() {
    throw ELogError(TErrorKind::BadOption, "", "too many files or lines to track items over");
}

TCustodyTracker::TCustodyTracker(const TCodePage& codePage, TItemGroup group, std::size_t budgetBytes,
                                 std::size_t startSlots)
    : FNameKeys(codePage), FGroup(group), FBudget(budgetBytes) {
    if (FBudget != 0) startSlots = std::min(startSlots, TableLimit());
    Rebuild(std::max(kMinSlots, startSlots));
}

std::size_t TCustodyTracker::Bytes() const {
    // The signs with a block to come: a new sign never takes more than is counted.
    return FSlots.size() * kSlotBytes + (FSigns.size() + kSignsPerBlock) * sizeof(TDuplicateSign);
}

void TCustodyTracker::NoteBytes() { FPeakBytes = std::max(FPeakBytes, Bytes()); }

TCustodyTracker::TEntry* TCustodyTracker::Find(std::int32_t itemId) {
    for (std::size_t i = HomeOf(itemId);; i = NextSlot(i)) {
        if (FSlots[i].ItemId == itemId) return &FSlots[i];
        if (FSlots[i].ItemId == 0) return nullptr;
    }
}

// The table leaves an eighth of the budget (and a few blocks at least) to the signs: when they
// fill it, splitting the group gives back the signs of the half let go.
std::size_t TCustodyTracker::TableLimit() const {
    const std::size_t signRoom = std::max(FBudget / 8, 2 * kSignsPerBlock * sizeof(TDuplicateSign));
    return FBudget > signRoom ? (FBudget - signRoom) / kSlotBytes : 0;
}

// While growing, the old table and the new one are held at once: the table doubles while the
// two fit the budget, and the last time it grows it takes what the old one leaves of it.
std::size_t TCustodyTracker::GrownCapacity() const {
    const std::size_t slots = FSlots.size(), twice = 2 * slots;
    if (FBudget == 0) return twice;
    const std::size_t held = Bytes();  // the old table and the signs
    const std::size_t room = std::min(TableLimit(), (FBudget - std::min(FBudget, held)) / kSlotBytes);
    if (room < twice) return 0;
    // Doubling once more would not fit: this is the last growth, to all of the room.
    const std::size_t heldAfter = held - slots * kSlotBytes + twice * kSlotBytes;
    const bool last = 2 * twice > TableLimit() || heldAfter + 2 * twice * kSlotBytes > FBudget;
    return last ? room : twice;
}

TCustodyTracker::TEntry* TCustodyTracker::InsertCrowded(std::int32_t itemId) {
    const std::size_t capacity = GrownCapacity();
    if (capacity != 0 || FGroup.Count >= kMaxGroups) Rebuild(std::max(capacity, 2 * FSlots.size()));
    else Split();
    if (!FGroup.Contains(itemId)) return nullptr;
    std::size_t i = HomeOf(itemId);
    while (FSlots[i].ItemId != 0) i = NextSlot(i);
    ++FCount;
    FSlots[i].ItemId = itemId;
    return &FSlots[i];
}

// Moves the tracked items of the group into a table of this many slots.
void TCustodyTracker::Rebuild(std::size_t capacity) {
    TSlots old = std::move(FSlots);
    // The table is written all over from the first lines on: its pages are asked for at once.
    FSlots = TSlots(capacity);
    FCount = 0;
    for (const TEntry& e : old) {
        if (e.ItemId == 0) continue;
        std::size_t i = HomeOf(e.ItemId);
        while (FSlots[i].ItemId != 0) i = NextSlot(i);
        FSlots[i] = e;
        ++FCount;
    }
    // At its fullest, both tables are held.
    FPeakBytes = std::max(FPeakBytes, Bytes() + old.size() * kSlotBytes);
}

// Lets go of the items of one half of the group and their signs. The table keeps its size
// (the kept half fills it again), so nothing is copied: the let-go slots are emptied and the
// items after them moved back to where their probes now find them.
void TCustodyTracker::Split() {
    FLetGo.push_back(FGroup.LetGo());
    FGroup = FGroup.Kept();
    std::erase_if(FSigns, [&](const TDuplicateSign& s) { return !FGroup.Contains(s.ItemId); });
    FSigns.shrink_to_fit();  // the blocks of the signs let go
    for (TEntry& e : FSlots)
        if (e.ItemId != 0 && !FGroup.Contains(e.ItemId)) {
            e = TEntry{};
            --FCount;
        }
    // From a free slot on, no run of slots wraps past the start: each item is put back at the
    // first free slot of its probe, which is at or before its own.
    std::size_t start = 0;
    while (FSlots[start].ItemId != 0) ++start;
    for (std::size_t n = 0, i = start; n < FSlots.size(); ++n, i = NextSlot(i)) {
        if (FSlots[i].ItemId == 0) continue;
        const TEntry e = FSlots[i];
        FSlots[i] = TEntry{};
        std::size_t to = HomeOf(e.ItemId);
        while (FSlots[to].ItemId != 0) to = NextSlot(to);
        FSlots[to] = e;
    }
}

bool TCustodyTracker::Step(const TLogRecord& rec, const TLineOrigin& origin) {
    TCustodyLine line{.Action = rec.Action, .Stack = IsStack(rec.ItemType, rec.Amount)};
    if (!line.Stack) {
        line.Char = FNameKeys.Of(rec.CharName.View());
        line.Peer = FNameKeys.Of(rec.PeerName.View());
    }
    return Step(rec.ItemId, line, origin);
}

TCustodyTracker::TEntry* TCustodyTracker::Sign(std::int32_t itemId, const TLineOrigin& origin) {
    // Signs count against the budget as the items do; room is made before one is added.
    while (FBudget != 0 && Bytes() + sizeof(TDuplicateSign) > FBudget && FGroup.Count < kMaxGroups) Split();
    if (!FGroup.Contains(itemId)) return nullptr;  // let go: judged again by a later read
    TEntry* e = Find(itemId);
    FSigns.push_back({itemId, OriginOf(*e), origin});
    e->Head |= kSignedBit;
    NoteBytes();
    return e;
}

}  // namespace varn
