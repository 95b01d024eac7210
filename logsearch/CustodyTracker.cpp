#include "CustodyTracker.h"

#include <algorithm>
#include <bit>

#include "Errors.h"

namespace varn {

namespace {

// The state word of a slot: the kind, whether the item's first conflict is recorded, the holder.
constexpr std::uint32_t kKindBits = 3, kSignedBit = 4, kHolderShift = 3;
constexpr std::uint32_t kMaxHolder = (std::uint32_t{1} << (32 - kHolderShift)) - 1;
// A line's place in 8 bytes: its file's index above its line number.
constexpr int kLineBits = 40;
constexpr std::uint64_t kMaxLine = (std::uint64_t{1} << kLineBits) - 1;
constexpr std::uint64_t kMaxFile = (std::uint64_t{1} << (64 - kLineBits)) - 1;

constexpr std::size_t kMinSlots = 16;
constexpr std::uint32_t kMaxGroups = std::uint32_t{1} << 31;

TCustodyState StateOf(std::uint32_t word) {
    return {static_cast<TCustodyKind>(word & kKindBits), word >> kHolderShift};
}
std::uint32_t WordOf(const TCustodyState& state, bool signedAlready) {
    return static_cast<std::uint32_t>(state.Kind) | (signedAlready ? kSignedBit : 0) |
           (state.Holder << kHolderShift);
}

TLineOrigin OriginOf(const TCustodyTracker::TEntry& e) {
    return {static_cast<std::uint32_t>(e.FileAndLine >> kLineBits), e.FileAndLine & kMaxLine, e.Offset};
}

// Most loaded three-quarters full: a new item past that grows the table or splits the group.
bool Crowded(std::size_t count, std::size_t slots) { return 4 * count > 3 * slots; }

}  // namespace

TCustodyTracker::TCustodyTracker(const TCodePage& codePage, TItemGroup group, std::size_t budgetBytes)
    : FNames(codePage), FGroup(group), FBudget(budgetBytes) {
    Rebuild(kMinSlots, true);
}

std::size_t TCustodyTracker::Bytes() const {
    return FSlots.capacity() * kSlotBytes + FNames.Bytes() + FSigns.capacity() * sizeof(TDuplicateSign);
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
        if (fits || FGroup.Count >= kMaxGroups) Rebuild(2 * FSlots.size(), true);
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

// Moves the tracked items into a table of this many slots; without keepNames, their holders'
// names are numbered afresh, so that the names of items let go are let go too.
void TCustodyTracker::Rebuild(std::size_t capacity, bool keepNames) {
    std::vector<TEntry> old = std::move(FSlots);
    FSlots.assign(capacity, TEntry{});
    FShift = 64 - std::countr_zero(capacity);
    TNameNumbers names = TNameNumbers::Like(FNames);
    FCount = 0;
    const std::size_t mask = capacity - 1;
    for (const TEntry& e : old) {
        if (e.ItemId == 0 || !FGroup.Contains(e.ItemId)) continue;
        std::size_t i = TItemGroup::Hash(e.ItemId) >> FShift;
        while (FSlots[i].ItemId != 0) i = (i + 1) & mask;
        FSlots[i] = e;
        ++FCount;
        if (keepNames) continue;
        TCustodyState state = StateOf(e.State);
        if (state.Holder != kNoName) state.Holder = names.OfText(std::string(FNames.Text(state.Holder)));
        FSlots[i].State = WordOf(state, (e.State & kSignedBit) != 0);
    }
    // At its fullest, both tables and both numberings are held.
    FPeakBytes = std::max(FPeakBytes, Bytes() + old.capacity() * kSlotBytes + names.Bytes());
    if (!keepNames) FNames = std::move(names);
}

// Lets go of the items of one half of the group, their names and their signs.
void TCustodyTracker::Split() {
    FLetGo.push_back(FGroup.LetGo());
    FGroup = FGroup.Kept();
    std::erase_if(FSigns, [&](const TDuplicateSign& s) { return !FGroup.Contains(s.ItemId); });
    FSigns.shrink_to_fit();
    std::size_t kept = 0;
    for (const TEntry& e : FSlots) kept += e.ItemId != 0 && FGroup.Contains(e.ItemId);
    std::size_t capacity = kMinSlots;
    while (Crowded(kept + 1, capacity)) capacity *= 2;
    Rebuild(capacity, false);
}

void TCustodyTracker::SplitWhileOver() {
    while (FBudget != 0 && Bytes() > FBudget / 2 && FCount > 0 && FGroup.Count < kMaxGroups) Split();
}

bool TCustodyTracker::Step(const TLogRecord& rec, const TLineOrigin& origin) {
    if (rec.ItemId == 0 || !FGroup.Contains(rec.ItemId)) return false;
    if (origin.FileIndex > kMaxFile || origin.LineNumber > kMaxLine)
        throw ELogError(TErrorKind::BadOption, "", "too many files or lines to track items over");
    TEntry* e = Find(rec.ItemId);
    if (!e && !(e = Insert(rec.ItemId))) return false;

    TCustodyLine line{.Action = rec.Action, .Stack = IsStack(rec.ItemType, rec.Amount)};
    if (!line.Stack) {
        line.Char = FNames.Of(rec.CharName.View());
        line.Peer = FNames.Of(rec.PeerName.View());
    }
    const TCustodyStep step = StepCustody(StateOf(e->State), line);
    bool signedAlready = (e->State & kSignedBit) != 0;
    if (step.Conflict && !signedAlready) {
        FSigns.push_back({rec.ItemId, OriginOf(*e), origin});
        signedAlready = true;
    }
    e->State = WordOf(step.Next, signedAlready);
    e->FileAndLine = (std::uint64_t{origin.FileIndex} << kLineBits) | origin.LineNumber;
    e->Offset = origin.Offset;
    // New names and signs count against the budget as the items do.
    if (FNames.Count() > kMaxHolder && FGroup.Count < kMaxGroups) Split();
    if (FBudget != 0 && Bytes() > FBudget / 2) SplitWhileOver();
    NoteBytes();
    return step.Conflict;
}

}  // namespace varn
