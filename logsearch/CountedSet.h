#pragma once
// A multiset of 32-bit values: how many times each stands in a list. Appending,
// membership and removal of one occurrence behave like an unsorted list of decimal
// texts with duplicates, at constant cost.
#include <cstdint>
#include <unordered_map>

namespace varn {

class TCountedSet {
public:
    void Add(std::int32_t v) { ++FCounts[v]; }
    bool Contains(std::int32_t v) const { return !FCounts.empty() && FCounts.count(v) != 0; }
    // Removes one occurrence when there is one.
    void RemoveOne(std::int32_t v) {
        auto it = FCounts.find(v);
        if (it != FCounts.end() && --it->second == 0) FCounts.erase(it);
    }
    std::uint32_t Count(std::int32_t v) const {
        auto it = FCounts.find(v);
        return it == FCounts.end() ? 0 : it->second;
    }
    bool Empty() const { return FCounts.empty(); }
    void Clear() { FCounts.clear(); }

private:
    std::unordered_map<std::int32_t, std::uint32_t> FCounts;
};

}  // namespace varn
