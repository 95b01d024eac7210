// The look for a nickname before a line's columns are located: it finds the name
// case-folded in the code page wherever it stands in a line of any length (the vector steps
// and the bytes after them), and refuses only lines that cannot hold it.
#include <gtest/gtest.h>

#include <string>

#include "LineSelector.h"
#include "NamePrefilter.h"
#include "TestSupport.h"

using namespace varn;

namespace {

TNamePrefilter PrefilterFor(const std::string& nick) {
    const TLineSelector selector(test::Options(nick));
    return TNamePrefilter(selector.NickName(), selector.LowerCase());
}

// The name, written as stored, at every place in lines of every length up to past three
// vector steps, among bytes that hold its first or last byte but never the whole name.
TEST(NamePrefilter, FindsTheNameAtEveryPlaceInLinesOfEveryLength) {
    struct TCase {
        const char* Nick;
        const char* Stored;  // as a log holds it
        char Filler;         // a byte that folds to the name's first or last
    };
    const TCase cases[] = {
        {"Alice", "aLICE", 'A'},
        {"alice", "Alice", 'e'},
        {"\xC0\xCB\xC8\xD1\xC0", "\xE0\xEB\xE8\xF1\xE0", '\xC0'},  // Cyrillic, in CP1251
        {"z", "Z", 'y'},
        {"Ab", "aB", 'a'},
    };
    for (const TCase& c : cases) {
        const TNamePrefilter prefilter = PrefilterFor(c.Nick);
        ASSERT_TRUE(prefilter.Active()) << c.Nick;
        const std::string stored = c.Stored;
        for (std::size_t length = stored.size(); length <= 56; ++length) {
            const std::string filler(length, c.Filler);
            EXPECT_EQ(prefilter.MayHold(filler), false) << c.Nick << ", length " << length;
            for (std::size_t at = 0; at + stored.size() <= length; ++at) {
                std::string line = filler;
                line.replace(at, stored.size(), stored);
                EXPECT_TRUE(prefilter.MayHold(line)) << c.Nick << ", length " << length << ", at " << at;
                // The same line cut one byte into the name, at either end, cannot hold it.
                if (stored.size() > 1) {
                    EXPECT_FALSE(prefilter.MayHold(std::string_view(line).substr(0, at + stored.size() - 1)))
                        << c.Nick << ", length " << length << ", at " << at;
                    EXPECT_FALSE(prefilter.MayHold(std::string_view(line).substr(at + 1)))
                        << c.Nick << ", length " << length << ", at " << at;
                }
            }
        }
    }
}

// Ends that match with a middle that differs, a name that only folds to another (the
// Cyrillic capital A is not the Latin one), and lines shorter than the name are refused.
TEST(NamePrefilter, RefusesLinesThatCannotHoldTheName) {
    const TNamePrefilter prefilter = PrefilterFor("Alice");
    const std::string padding(40, ',');
    for (const std::string inner : {"Alxce", "Alic", "lice", "\xC0lice", "A lice", "Alic e"}) {
        EXPECT_FALSE(prefilter.MayHold(padding + inner + padding)) << inner;
        EXPECT_FALSE(prefilter.MayHold(inner)) << inner;
    }
    EXPECT_FALSE(prefilter.MayHold(""));
    EXPECT_TRUE(prefilter.MayHold(padding + "xALICEx" + padding));
}

// Without a name every line may be wanted: the prefilter stays out of the way.
TEST(NamePrefilter, NoNameMakesItInactive) {
    const TNamePrefilter prefilter = PrefilterFor("  ");
    EXPECT_FALSE(prefilter.Active());
    EXPECT_TRUE(prefilter.MayHold("anything"));
}

}  // namespace
