#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "CountedSet.h"

using namespace varn;

namespace {

// The reference: the followed items as the plain counted list they stand for.
void ExpectSame(const TCountedSet& set, const std::map<std::int32_t, std::uint32_t>& model,
                const std::vector<std::int32_t>& probes) {
    for (const std::int32_t v : probes) {
        const auto it = model.find(v);
        const std::uint32_t want = it == model.end() ? 0 : it->second;
        ASSERT_EQ(set.Count(v), want) << "value " << v;
        ASSERT_EQ(set.Contains(v), want != 0) << "value " << v;
    }
    ASSERT_EQ(set.Empty(), model.empty());
}

TEST(CountedSet, DuplicatesAreRemovedOneAtATime) {
    TCountedSet set;
    EXPECT_FALSE(set.Contains(0));
    set.RemoveOne(5);  // removing what is not there changes nothing
    EXPECT_TRUE(set.Empty());
    for (const std::int32_t v : {500, 500, INT32_MIN, 0, -500}) set.Add(v);
    EXPECT_EQ(set.Count(500), 2u);
    set.RemoveOne(500);
    EXPECT_TRUE(set.Contains(500));
    set.RemoveOne(500);
    EXPECT_FALSE(set.Contains(500));
    EXPECT_TRUE(set.Contains(INT32_MIN));
    EXPECT_TRUE(set.Contains(0));
    EXPECT_TRUE(set.Contains(-500));
    EXPECT_FALSE(set.Contains(-501));
}

// Many adds and removals, among them values that share their home slot and long runs of
// neighbours, through several growths: every value stays findable after each removal.
TEST(CountedSet, AgreesWithACountedListUnderRandomUse) {
    std::mt19937 rnd(7);
    std::vector<std::int32_t> pool;
    for (std::int32_t v = 268435456; v < 268435456 + 300; ++v) pool.push_back(v);  // item ids
    for (std::int32_t k = 0; k < 200; ++k) pool.push_back(k << 20);  // same low bits
    for (const std::int32_t v : {0, -1, 1, INT32_MIN, INT32_MAX, 57, -200000}) pool.push_back(v);

    TCountedSet set;
    std::map<std::int32_t, std::uint32_t> model;
    for (int step = 0; step < 40000; ++step) {
        const std::int32_t v = pool[rnd() % pool.size()];
        // Grow for the first half, shrink for the second, so that the table fills and empties.
        const bool add = rnd() % 100 < (step < 20000 ? 70u : 30u);
        if (add) {
            set.Add(v);
            ++model[v];
        } else {
            set.RemoveOne(v);
            if (auto it = model.find(v); it != model.end() && --it->second == 0) model.erase(it);
        }
        if (step % 1000 == 0) ExpectSame(set, model, pool);
    }
    ExpectSame(set, model, pool);
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(pool.front()));
}

// The map's payload is its latest Add's while the value is in, through growths and the
// moves that close gaps; RemoveOne says whether it found an occurrence.
TEST(CountedMap, KeepsTheLatestPayloadWhileItsValueIsIn) {
    std::mt19937 rnd(11);
    std::vector<std::int32_t> pool;
    for (std::int32_t v = 268435456; v < 268435456 + 300; ++v) pool.push_back(v);
    for (std::int32_t k = 0; k < 200; ++k) pool.push_back(k << 20);  // same home slot when small

    TCountedMap<std::int64_t> map;
    std::map<std::int32_t, std::pair<std::uint32_t, std::int64_t>> model;  // count, latest payload
    for (std::int64_t step = 0; step < 40000; ++step) {
        const std::int32_t v = pool[rnd() % pool.size()];
        if (rnd() % 100 < (step < 20000 ? 70u : 30u)) {
            map.Add(v, step);
            auto& [count, payload] = model[v];
            ++count;
            payload = step;
        } else {
            const auto it = model.find(v);
            ASSERT_EQ(map.RemoveOne(v), it != model.end()) << "value " << v;
            if (it != model.end() && --it->second.first == 0) model.erase(it);
        }
        if (step % 1000 != 0) continue;
        for (const std::int32_t probe : pool) {
            const auto it = model.find(probe);
            const std::int64_t* payload = map.Find(probe);
            ASSERT_EQ(payload != nullptr, it != model.end()) << "value " << probe;
            if (payload) ASSERT_EQ(*payload, it->second.second) << "value " << probe;
        }
    }
}

}  // namespace
