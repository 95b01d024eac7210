#pragma once
// The custody rule: where an item is after each of its lines, in file and line order, and
// which line cannot be if the item exists once. A line that cannot be is a sign of a
// duplicated item, to look at, not a proof: stacks, warehouse and related lines are not judged.
#include <array>
#include <cstdint>
#include <string_view>

#include "CodePage.h"

namespace varn {

// Characters by a 64-bit key of their name, trimmed and lower-cased in the code page as the
// nickname is compared: equal names have equal keys, and two different names share one with a
// chance of one in 2^64. 0 is a blank name, which is no one.
using TNameKey = std::uint64_t;
constexpr TNameKey kNoName = 0;

enum class TCustodyKind : std::uint8_t { Unknown, Held, Ground, Gone };

struct TCustodyState {
    TCustodyKind Kind = TCustodyKind::Unknown;
    TNameKey Holder = kNoName;  // who holds it, when Held (never kNoName then)

    static TCustodyState HeldBy(TNameKey holder) {
        return holder == kNoName ? TCustodyState{} : TCustodyState{TCustodyKind::Held, holder};
    }
    bool operator==(const TCustodyState&) const = default;
};

// What of a line the rule reads: its action, its character X and second character P, and
// whether it is a stack (adena, or an amount other than 1 and -1), which is never judged.
struct TCustodyLine {
    std::int32_t Action = 0;
    TNameKey Char = kNoName;
    TNameKey Peer = kNoName;
    bool Stack = false;
};

struct TCustodyStep {
    bool Conflict = false;  // the line cannot follow the state
    TCustodyState Next;
};

// A row of the rule: whom a line accepts as the holder before it, which states before it
// are conflicts whoever holds the item, and what the state is after it.
struct TCustodyRow {
    enum : std::uint8_t { kChar = 1, kPeer = 2, kAnyone = 4 };               // Accepts
    enum : std::uint8_t { kGroundBad = 1 << static_cast<int>(TCustodyKind::Ground),
                          kGoneBad = 1 << static_cast<int>(TCustodyKind::Gone) };  // BadKinds
    enum class TLeaves : std::uint8_t { Unknown, Ground, Gone, Char, Peer };
    std::uint8_t Accepts = 0;
    std::uint8_t BadKinds = 0;
    TLeaves Next = TLeaves::Unknown;
};

namespace custody_detail {
// The rows of the codes from kFirstCode on, and of every other code: looked up, not branched
// to, since the search judges every line of every item.
constexpr std::int32_t kFirstCode = 901, kCodes = 40;
struct TRowTable {
    TCustodyRow Rows[kCodes + 1];  // the last: any other code
};
extern const TRowTable kRowTable;
}  // namespace custody_detail

// The item's state after the line, and whether the line conflicts with the state before it.
inline TCustodyStep StepCustody(const TCustodyState& state, const TCustodyLine& line) {
    if (line.Stack) return {};
    // Unsigned: any action from the log, the least int too, wraps rather than overflows.
    const std::uint32_t code = static_cast<std::uint32_t>(line.Action) - std::uint32_t{custody_detail::kFirstCode};
    const TCustodyRow& row = custody_detail::kRowTable.Rows[code < custody_detail::kCodes ? code : custody_detail::kCodes];
    bool conflict = (row.BadKinds >> static_cast<int>(state.Kind)) & 1;
    if (state.Kind == TCustodyKind::Held)
        conflict = !((row.Accepts & TCustodyRow::kAnyone) || ((row.Accepts & TCustodyRow::kChar) && state.Holder == line.Char) ||
                     ((row.Accepts & TCustodyRow::kPeer) && state.Holder == line.Peer));
    switch (row.Next) {
        case TCustodyRow::TLeaves::Ground: return {conflict, {TCustodyKind::Ground, kNoName}};
        case TCustodyRow::TLeaves::Gone: return {conflict, {TCustodyKind::Gone, kNoName}};
        case TCustodyRow::TLeaves::Char: return {conflict, TCustodyState::HeldBy(line.Char)};
        case TCustodyRow::TLeaves::Peer: return {conflict, TCustodyState::HeldBy(line.Peer)};
        case TCustodyRow::TLeaves::Unknown: break;
    }
    return {conflict, {}};
}

// A line of adena, or of an amount other than 1 and -1, moves a stack, not one item.
bool IsStack(std::int32_t itemType, std::int32_t amount);

// The keys of names in one code page.
class TNameKeys {
public:
    explicit TNameKeys(const TCodePage& codePage);
    // The key of a stored name; kNoName for a blank one.
    TNameKey Of(std::string_view storedName) const;

private:
    std::array<unsigned char, 256> FLower{};
};

}  // namespace varn
