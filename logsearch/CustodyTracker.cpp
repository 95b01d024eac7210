#include "CustodyTracker.h"

#include <algorithm>
#include <bit>

#include "Errors.h"

namespace varn {

namespace {

// The state word of a slot: the kind, and whether the item's first conflict is recorded.
constexpr std::uint32_t kKindBits = 3, kSignedBit = 4;
// A line's place in 8 bytes: its file's index above its line number.
constexpr int kLineBits = 40;
constexpr std::uint64_t kMaxLine = (std::uint64_t{1} << kLineBits) - 1;
constexpr std::uint64_t kMaxFile = (std::uint64_t{1} << (64 - kLineBits)) - 1;

constexpr std::size_t kMinSlots = 16;
// libstdc++ keeps a deque in blocks of 512 bytes (others in blocks of about that size).
constexpr std::size_t kSignsPerBlock = 512 / sizeof(TDuplicateSign) + 1;
constexpr std::uint32_t kMaxGroups = std::uint32_t{1} << 31;

TLineOrigin OriginOf(const TCustodyTracker::TEntry& e) {
    return {static_cast<std::uint32_t>(e.FileAndLine >> kLineBits), e.FileAndLine & kMaxLine, e.Offset};
}

// Most loaded three-quarters full: a new item past that grows the table or splits the group.
bool Crowded(std::size_t count, std::size_t slots) { return 4 * count > 3 * slots; }

}  // namespace

TCustodyTracker::TCustodyTracker(const TCodePage& codePage, TItemGroup group, std::size_t budgetBytes)
    : FNameKeys(codePage), FGroup(group), FBudget(budgetBytes) {
    Rebuild(kMinSlots);
}

std::size_t TCustodyTracker::Bytes() const {
    // The signs with a block to come: a new sign never takes more than is counted.
    return FSlots.capacity() * kSlotBytes + (FSigns.size() + kSignsPerBlock) * sizeof(TDuplicateSign);
}

void TCustodyTracker::NoteBytes() { FPeakBytes = std::max(FPeakBytes, Bytes()); }

TCustodyTracker::TEntry* TCustodyTracker::Find(std::int32_t itemId) {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = TItemGroup::Hash(itemId) >> FShift;; i = (i + 1) & mask) {
        if (FSlots[i].ItemId == itemId) return &FSlots[i];
        if (FSlots[i].ItemId == 0) return nullptr;
    }
}

TCustodyTracker::TEntry* TCustodyTracker::Insert(std::int32_t itemId) {
    if (Crowded(FCount + 1, FSlots.size())) {
        // Growing keeps what is held within half the budget, so that the copy made while
        // growing or splitting stays within the whole.
        const bool fits = FBudget == 0 || Bytes() + FSlots.size() * kSlotBytes <= FBudget / 2;
        if (fits || FGroup.Count >= kMaxGroups) Rebuild(2 * FSlots.size());
        else Split();
        if (!FGroup.Contains(itemId)) return nullptr;
    }
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = TItemGroup::Hash(itemId) >> FShift;
    while (FSlots[i].ItemId != 0) i = (i + 1) & mask;
    ++FCount;
    FSlots[i].ItemId = itemId;
    return &FSlots[i];
}

// Moves the tracked items of the group into a table of this many slots.
void TCustodyTracker::Rebuild(std::size_t capacity) {
    std::vector<TEntry> old = std::move(FSlots);
    FSlots.assign(capacity, TEntry{});
    FShift = 64 - std::countr_zero(capacity);
    FCount = 0;
    const std::size_t mask = capacity - 1;
    for (const TEntry& e : old) {
        if (e.ItemId == 0 || !FGroup.Contains(e.ItemId)) continue;
        std::size_t i = TItemGroup::Hash(e.ItemId) >> FShift;
        while (FSlots[i].ItemId != 0) i = (i + 1) & mask;
        FSlots[i] = e;
        ++FCount;
    }
    // At its fullest, both tables are held.
    FPeakBytes = std::max(FPeakBytes, Bytes() + old.capacity() * kSlotBytes);
}

// Lets go of the items of one half of the group, their names and their signs.
void TCustodyTracker::Split() {
    FLetGo.push_back(FGroup.LetGo());
    FGroup = FGroup.Kept();
    std::erase_if(FSigns, [&](const TDuplicateSign& s) { return !FGroup.Contains(s.ItemId); });
    FSigns.shrink_to_fit();  // the blocks of the signs let go
    std::size_t kept = 0;
    for (const TEntry& e : FSlots) kept += e.ItemId != 0 && FGroup.Contains(e.ItemId);
    std::size_t capacity = kMinSlots;
    while (Crowded(kept + 1, capacity)) capacity *= 2;
    Rebuild(capacity);
}

bool TCustodyTracker::Step(const TLogRecord& rec, const TLineOrigin& origin) {
    TCustodyLine line{.Action = rec.Action, .Stack = IsStack(rec.ItemType, rec.Amount)};
    if (!line.Stack) {
        line.Char = FNameKeys.Of(rec.CharName.View());
        line.Peer = FNameKeys.Of(rec.PeerName.View());
    }
    return Step(rec.ItemId, line, origin);
}

bool TCustodyTracker::Step(std::int32_t itemId, const TCustodyLine& line, const TLineOrigin& origin) {
    if (itemId == 0 || !FGroup.Contains(itemId)) return false;
    if (origin.FileIndex > kMaxFile || origin.LineNumber > kMaxLine)
        throw ELogError(TErrorKind::BadOption, "", "too many files or lines to track items over");
    TEntry* e = Find(itemId);
    if (!e && !(e = Insert(itemId))) return false;

    const TCustodyStep step =
        StepCustody({static_cast<TCustodyKind>(e->State & kKindBits), e->Holder}, line);
    if (step.Conflict && !(e->State & kSignedBit)) {
        // Signs count against the budget as the items do; room is made before one is added.
        while (FBudget != 0 && Bytes() + sizeof(TDuplicateSign) > FBudget / 2 && FGroup.Count < kMaxGroups) Split();
        if (!FGroup.Contains(itemId)) return true;  // let go: judged again by a later read
        e = Find(itemId);
        FSigns.push_back({itemId, OriginOf(*e), origin});
        e->State |= kSignedBit;
        NoteBytes();
    }
    e->State = static_cast<std::uint32_t>(step.Next.Kind) | (e->State & kSignedBit);
    e->Holder = step.Next.Holder;
    e->FileAndLine = (std::uint64_t{origin.FileIndex} << kLineBits) | origin.LineNumber;
    e->Offset = origin.Offset;
    return step.Conflict;
}

}  // namespace varn
