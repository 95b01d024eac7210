#include "CustodyRule.h"

#include "LogRecord.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// What a row of the rule makes of a line: whom it accepts as the holder before it, and what
// the state is after it.
enum class TAccepts { Nobody, Char, CharOrPeer, Ground, Gone, Anything };
enum class TLeaves { Unknown, Ground, Gone, Char, Peer };

struct TCustodyRow {
    TAccepts Holder;       // held by someone else than these is a conflict
    bool GroundOk, GoneOk; // on the ground, gone: allowed
    TLeaves Next;
};

// Item actions by code (the server's): the rest move the item within its holder's hands.
constexpr std::int32_t kBuy = 901, kSell = 902, kWarehouse = 903, kGet = 906, kDelete = 907,
                       kDrop = 908, kTradeGive = 909, kTradeGet = 910, kStoreSell = 931,
                       kStoreBuy = 932, kRelated = 940;
constexpr std::int32_t kAdena = 57;

TCustodyRow RowOf(std::int32_t action) {
    switch (action) {
        case kDrop: return {TAccepts::Char, false, false, TLeaves::Ground};
        case kGet: return {TAccepts::Nobody, true, false, TLeaves::Char};
        // Either line of a deal may come first: each accepts the other side as the holder.
        case kTradeGive:
        case kStoreSell: return {TAccepts::CharOrPeer, false, false, TLeaves::Peer};
        case kTradeGet:
        case kStoreBuy: return {TAccepts::CharOrPeer, false, false, TLeaves::Char};
        // Bought back from a shop after a sale is fine; from someone's hands or the ground not.
        case kBuy: return {TAccepts::Nobody, false, true, TLeaves::Char};
        case kSell:
        case kDelete: return {TAccepts::Char, false, false, TLeaves::Gone};
        // A warehouse line does not say in or out; a related line is about another item.
        case kWarehouse:
        case kRelated: return {TAccepts::Anything, true, true, TLeaves::Unknown};
        default: return {TAccepts::Char, false, false, TLeaves::Char};
    }
}

bool Allowed(const TCustodyRow& row, const TCustodyState& state, const TCustodyLine& line) {
    switch (state.Kind) {
        case TCustodyKind::Unknown: return true;
        case TCustodyKind::Ground: return row.GroundOk;
        case TCustodyKind::Gone: return row.GoneOk;
        case TCustodyKind::Held: break;
    }
    switch (row.Holder) {
        case TAccepts::Anything: return true;
        case TAccepts::Char: return state.Holder == line.Char;
        case TAccepts::CharOrPeer: return state.Holder == line.Char || state.Holder == line.Peer;
        default: return false;
    }
}

TCustodyState After(TLeaves next, const TCustodyLine& line) {
    switch (next) {
        case TLeaves::Ground: return {TCustodyKind::Ground, kNoName};
        case TLeaves::Gone: return {TCustodyKind::Gone, kNoName};
        case TLeaves::Char: return TCustodyState::HeldBy(line.Char);
        case TLeaves::Peer: return TCustodyState::HeldBy(line.Peer);
        case TLeaves::Unknown: break;
    }
    return {};
}

}  // namespace

bool IsStack(std::int32_t itemType, std::int32_t amount) {
    return itemType == kAdena || (amount != 1 && amount != -1);
}

TCustodyStep StepCustody(const TCustodyState& state, const TCustodyLine& line) {
    if (line.Stack) return {};
    const TCustodyRow row = RowOf(line.Action);
    return {!Allowed(row, state, line), After(row.Next, line)};
}

TNameKeys::TNameKeys(const TCodePage& codePage) {
    for (int b = 0; b < 256; ++b) FLower[b] = codePage.Lower(static_cast<unsigned char>(b));
}

TNameKey TNameKeys::Of(std::string_view storedName) const {
    const std::string_view name = Trim(storedName);
    if (name.empty()) return kNoName;
    // FNV-1a over the lower-cased bytes, then mixed so that every bit depends on every byte.
    std::uint64_t h = 0xCBF29CE484222325u;
    for (const char c : name) h = (h ^ FLower[static_cast<unsigned char>(c)]) * 0x100000001B3u;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    return h != kNoName ? h : 1;
}

}  // namespace varn
