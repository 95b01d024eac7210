#pragma once
// The custody rule: where an item is after each of its lines, in file and line order, and
// which line cannot be if the item exists once. A line that cannot be is a sign of a
// duplicated item, to look at, not a proof: stacks, warehouse and related lines are not judged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CodePage.h"

namespace varn {

// Characters by number: 0 is a blank name, which is no one.
using TNameNumber = std::uint32_t;
constexpr TNameNumber kNoName = 0;

enum class TCustodyKind : std::uint8_t { Unknown, Held, Ground, Gone };

struct TCustodyState {
    TCustodyKind Kind = TCustodyKind::Unknown;
    TNameNumber Holder = kNoName;  // who holds it, when Held (never kNoName then)

    static TCustodyState HeldBy(TNameNumber holder) {
        return holder == kNoName ? TCustodyState{} : TCustodyState{TCustodyKind::Held, holder};
    }
    bool operator==(const TCustodyState&) const = default;
};

// What of a line the rule reads: its action, its character X and second character P, and
// whether it is a stack (adena, or an amount other than 1 and -1), which is never judged.
struct TCustodyLine {
    std::int32_t Action = 0;
    TNameNumber Char = kNoName;
    TNameNumber Peer = kNoName;
    bool Stack = false;
};

struct TCustodyStep {
    bool Conflict = false;  // the line cannot follow the state
    TCustodyState Next;
};

// The item's state after the line, and whether the line conflicts with the state before it.
TCustodyStep StepCustody(const TCustodyState& state, const TCustodyLine& line);

// A line of adena, or of an amount other than 1 and -1, moves a stack, not one item.
bool IsStack(std::int32_t itemType, std::int32_t amount);

// Numbers for names, compared as the nickname is: trimmed and lower-cased in the code page.
class TNameNumbers {
public:
    explicit TNameNumbers(const TCodePage& codePage);
    // Empty, comparing names as other does.
    static TNameNumbers Like(const TNameNumbers& other) { return TNameNumbers(other.FLower); }

    // The number of a stored name; kNoName for a blank one.
    TNameNumber Of(std::string_view storedName);
    // The name of a number, trimmed and lower-cased.
    std::string_view Text(TNameNumber number) const { return *FTexts[number - 1]; }
    // The number of a name as Text gives it.
    TNameNumber OfText(const std::string& text);
    std::size_t Count() const { return FTexts.size(); }
    // Roughly what the names take in memory: a node, its text, its bucket and its way back.
    std::size_t Bytes() const { return FBytes; }

private:
    explicit TNameNumbers(const std::array<unsigned char, 256>& lower) : FLower(lower) {}

    std::array<unsigned char, 256> FLower{};
    std::unordered_map<std::string, TNameNumber> FNumbers;
    std::vector<const std::string*> FTexts;  // by number - 1; map keys do not move
    std::string FKey;  // reused for every lookup
    std::size_t FBytes = 0;
};

}  // namespace varn
