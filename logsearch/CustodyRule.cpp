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

TNameNumbers::TNameNumbers(const TCodePage& codePage) {
    for (int b = 0; b < 256; ++b) FLower[b] = codePage.Lower(static_cast<unsigned char>(b));
}

TNameNumber TNameNumbers::Of(std::string_view storedName) {
    const std::string_view name = Trim(storedName);
    if (name.empty()) return kNoName;
    FKey.assign(name);
    for (char& c : FKey) c = static_cast<char>(FLower[static_cast<unsigned char>(c)]);
    return OfText(FKey);
}

TNameNumber TNameNumbers::OfText(const std::string& text) {
    if (const auto found = FNumbers.find(text); found != FNumbers.end()) return found->second;
    const auto it = FNumbers.emplace(text, static_cast<TNameNumber>(FTexts.size() + 1)).first;
    FTexts.push_back(&it->first);
    // A node with its hash and links, a text longer than a string keeps inline, a bucket.
    FBytes += sizeof(*it) + 3 * sizeof(void*) + (text.size() > 15 ? text.size() + 1 : 0) + sizeof(void*);
    return it->second;
}

}  // namespace varn
