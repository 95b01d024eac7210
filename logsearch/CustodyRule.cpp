#include "CustodyRule.h"

#include "LogRecord.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// Item actions by code (the server's): the rest move the item within its holder's hands.
constexpr std::int32_t kBuy = 901, kSell = 902, kWarehouse = 903, kGet = 906, kDelete = 907,
                       kDrop = 908, kTradeGive = 909, kTradeGet = 910, kStoreSell = 931,
                       kStoreBuy = 932, kRelated = 940;
constexpr std::int32_t kAdena = 57;

constexpr TCustodyRow RowOf(std::int32_t action) {
    using enum TCustodyRow::TLeaves;
    constexpr std::uint8_t kChar = TCustodyRow::kChar, kPeer = TCustodyRow::kPeer;
    constexpr std::uint8_t kGroundOrGone = TCustodyRow::kGroundBad | TCustodyRow::kGoneBad;
    switch (action) {
        case kDrop: return {kChar, kGroundOrGone, Ground};
        case kGet: return {0, TCustodyRow::kGoneBad, Char};
        // Either line of a deal may come first: each accepts the other side as the holder.
        case kTradeGive:
        case kStoreSell: return {kChar | kPeer, kGroundOrGone, Peer};
        case kTradeGet:
        case kStoreBuy: return {kChar | kPeer, kGroundOrGone, Char};
        // Bought back from a shop after a sale is fine; from someone's hands or the ground not.
        case kBuy: return {0, TCustodyRow::kGroundBad, Char};
        case kSell:
        case kDelete: return {kChar, kGroundOrGone, Gone};
        // A warehouse line does not say in or out; a related line is about another item.
        case kWarehouse:
        case kRelated: return {TCustodyRow::kAnyone, 0, Unknown};
        default: return {kChar, kGroundOrGone, Char};
    }
}

constexpr custody_detail::TRowTable MakeRowTable() {
    custody_detail::TRowTable table{};
    for (std::int32_t i = 0; i < custody_detail::kCodes; ++i) table.Rows[i] = RowOf(custody_detail::kFirstCode + i);
    table.Rows[custody_detail::kCodes] = RowOf(0);
    return table;
}

}  // namespace

constinit const custody_detail::TRowTable custody_detail::kRowTable = MakeRowTable();

bool IsStack(std::int32_t itemType, std::int32_t amount) {
    return itemType == kAdena || (amount != 1 && amount != -1);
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
