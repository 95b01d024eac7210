#pragma once
// The item types a search is restricted to, read from the item-type text of the search page.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace varn {

constexpr std::int32_t kAdenaType = 57;  // the item type of adena

class TItemTypeFilter {
public:
    // "80, 2626 ,365": comma-separated pieces, each trimmed and read by the integer rules;
    // pieces that are empty, not integers, zero or negative are dropped without notice. With
    // addAdena ("get adena") a filter that holds any type also holds adena, once more.
    TItemTypeFilter(std::string_view text, bool addAdena);

    // No type given: every item type passes.
    bool Empty() const { return FTexts.empty(); }
    bool Contains(std::int32_t type) const { return FTypes.count(type) != 0; }
    // The types as decimal texts, in the order given, duplicates kept.
    const std::vector<std::string>& Texts() const { return FTexts; }

private:
    std::vector<std::string> FTexts;
    std::unordered_set<std::int32_t> FTypes;
};

}  // namespace varn
