/*
 * Maps each reported action code to its TReportCase through a table built at compile time. kCases
 * lists the cases, and kByCode holds each code's index among them, so FindReportCase is a range
 * check and one array lookup instead of a search.
 */
#include "ReportCases.h"

#include <array>
#include <iterator>

namespace varn {

namespace {

// Codes must be distinct and lie within kFirstReported to kLastReported: a code outside that range
// would index past kByCode when the table is built, and with a duplicate code only its last entry
// could be found.
constexpr TReportCase kCases[] = {
    {901, &TReportOptions::BuySell, ") buy item ", false, true},
    {902, &TReportOptions::BuySell, ") sell item ", true, true},
    {903, &TReportOptions::DeletedDeposit, ") item in deposit ", true, true},
    {kGetAction, &TReportOptions::DropGet, ") get item ", false, false},
    {907, &TReportOptions::DeletedDeposit, ") deleted item ", true, false},
    {kDropAction, &TReportOptions::DropGet, ") dropped item ", true, false},
    {kTradeGiveAction, &TReportOptions::TradeStore, ") trade give item ", true, true},
    {kTradeGetAction, &TReportOptions::TradeStore, ") trade get item ", true, true},
    {kStoreSellAction, &TReportOptions::TradeStore, ") private store sell item ", true, true},
    {kStoreBuyAction, &TReportOptions::TradeStore, ") private store buy item ", true, true},
    {940, &TReportOptions::Related, ") related item ", true, true},
};

// Each code's index in kCases, -1 for none: a table by code rather than a search.
constexpr auto kByCode = [] {
    // There is one slot for each code from 901 to 940, so 40 slots; std::int8_t can hold the
    // indices as long as kCases has at most 127 entries.
    std::array<std::int8_t, kLastReported - kFirstReported + 1> byCode{};
    for (auto& k : byCode) k = -1;
    for (std::size_t k = 0; k < std::size(kCases); ++k)
        byCode[static_cast<std::size_t>(kCases[k].Code - kFirstReported)] = static_cast<std::int8_t>(k);
    return byCode;
}();

}  // namespace

// For example, 908 is slot 7, which holds index 5, the dropped item case; 905 is inside the range,
// but its slot still holds -1, so it gives nullptr.
const TReportCase* FindReportCase(std::int32_t action) {
    if (action < kFirstReported || action > kLastReported) return nullptr;
    const int k = kByCode[static_cast<std::size_t>(action - kFirstReported)];
    return k < 0 ? nullptr : &kCases[k];
}

}  // namespace varn
