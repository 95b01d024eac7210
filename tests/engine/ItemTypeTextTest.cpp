// Item-type text with pieces the filter ignores: which pieces, by the filter's own rule, and
// what the command line says of them (the search and its status stay as they were).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ItemTypeFilter.h"
#include "ItemTypeText.h"
#include "TestSupport.h"
#include "TextPrimitives.h"

using namespace varn;

namespace {

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

TEST(ItemTypeText, IgnoredPiecesAsTheFilterIgnoresThem) {
    struct Case {
        std::string text;
        std::vector<std::string> ignored;
        bool allItems;
    };
    const Case cases[] = {
        {"", {}, false},
        {"  \t ", {}, false},
        {"80,2626,365", {}, false},
        {" 80 , 2626 ", {}, false},
        {"80,,2626,", {}, false},  // empty pieces mean nothing
        {"+80,$50,0x50,2147483647", {}, false},  // what the integer rule reads
        {"80 2626", {"80 2626"}, true},
        {"80;2626", {"80;2626"}, true},
        {"abc", {"abc"}, true},
        {"-80", {"-80"}, true},
        {"0", {"0"}, true},
        {"99999999999999", {"99999999999999"}, true},
        {"2147483648", {"2147483648"}, true},
        {"0x80000000", {"0x80000000"}, true},  // fits 32 bits, but below 0
        {"\xEF\xBC\x98\xEF\xBC\x90", {"\xEF\xBC\x98\xEF\xBC\x90"}, true},  // full-width 80 in UTF-8
        {"\xC0\xE1", {"\xC0\xE1"}, true},  // CP1251 letters
        {"80x, 1e3 ,57", {"80x", "1e3"}, false},
        {"80,abc,2626", {"abc"}, false},
        {" abc , -1 ,, 7 ", {"abc", "-1"}, false},
    };
    for (const auto& c : cases) {
        const TItemTypeReading reading = ReadItemTypeText(c.text);
        EXPECT_EQ(Strings(reading.Ignored), c.ignored) << c.text;
        EXPECT_EQ(reading.AllItems, c.allItems) << c.text;
    }
}

// The pieces kept give the filter of the whole text, one item type each; the ignored ones
// give none. Checked on the search's filter itself, over many texts.
TEST(ItemTypeText, AgreesWithTheSearchsFilter) {
    std::mt19937 random(16);
    const std::string alphabet = "0123456789,,, -+$xXaF;\t\xC0";
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int n = random() % 16; n > 0; --n) text += alphabet[random() % alphabet.size()];
        const TItemTypeReading reading = ReadItemTypeText(text);
        std::string kept, ignored;
        std::size_t keptCount = 0;
        for (std::string_view rest = text; !rest.empty();) {
            const std::size_t comma = rest.find(',');
            const std::string_view piece = Trim(rest.substr(0, comma));
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
            if (piece.empty()) continue;
            const bool isIgnored = std::find(reading.Ignored.begin(), reading.Ignored.end(), piece) !=
                                   reading.Ignored.end();
            (isIgnored ? ignored : kept).append(piece).append(",");
            keptCount += isIgnored ? 0 : 1;
        }
        const TItemTypeFilter whole(text, false), fromKept(kept, false), fromIgnored(ignored, false);
        EXPECT_EQ(fromKept.Texts(), whole.Texts()) << text;
        EXPECT_EQ(fromKept.Texts().size(), keptCount) << text;
        EXPECT_TRUE(fromIgnored.Empty()) << text;
        EXPECT_EQ(reading.AllItems, !Trim(text).empty() && whole.Empty()) << text;
    }
}

TEST(ItemTypeText, MessageNamesThePiecesAndSaysWhenAllItemsAreSearched) {
    EXPECT_EQ(IgnoredItemTypesMessage(ReadItemTypeText("80,2626")), "");
    EXPECT_EQ(IgnoredItemTypesMessage(ReadItemTypeText("80 2626")),
              "item types ignored (not a whole number above 0; separate types with commas): \"80 2626\"; "
              "no item type is left, so all items are searched");
    EXPECT_EQ(IgnoredItemTypesMessage(ReadItemTypeText("80,abc,-1")),
              "item types ignored (not a whole number above 0; separate types with commas): \"abc\", \"-1\"");
    // Many pieces: the first few, and how many more.
    const std::string message = IgnoredItemTypesMessage(ReadItemTypeText("a,b,c,d,e,f,g,h,i,j,5"));
    EXPECT_NE(message.find("\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\" and 2 more"), std::string::npos)
        << message;
    EXPECT_EQ(message.find("\"i\""), std::string::npos);
    EXPECT_EQ(message.find("all items"), std::string::npos);
}

// The command line: one line on stderr, the same lines on stdout and the same status as the
// search the filter makes of the text.
TEST(ItemTypeText, CommandLineNamesIgnoredPieces) {
    const std::string prefix =
        "varn-logsearch: item types ignored (not a whole number above 0; separate types with commas): ";
    const std::string allItems = "; no item type is left, so all items are searched\n";
    struct Case {
        std::string nick, types;
        std::string sameSearchAs;  // the types of the search it equals
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"Stalker", "80,2626,365", "80,2626,365", 0, ""},
        {"Stalker", "80 2626", "", 0, prefix + "\"80 2626\"" + allItems},
        {"Stalker", "80;2626", "", 0, prefix + "\"80;2626\"" + allItems},
        {"Stalker", "abc", "", 0, prefix + "\"abc\"" + allItems},
        {"Stalker", "-80", "", 0, prefix + "\"-80\"" + allItems},
        {"Stalker", "99999999999999", "", 0, prefix + "\"99999999999999\"" + allItems},
        {"Stalker", "８０", "", 0, prefix + "\"８０\"" + allItems},  // as typed, not as "??"
        {"Stalker", "80, abc ,2626", "80,2626", 0, prefix + "\"abc\"\n"},
        {"nobody", "abc", "", 1, prefix + "\"abc\"" + allItems},
    };
    for (const auto& c : cases) {
        const auto r = test::RunCli({VARN_EXAMPLES_DIR, "--nick", c.nick, "--types", c.types});
        const auto same = test::RunCli({VARN_EXAMPLES_DIR, "--nick", c.nick, "--types", c.sameSearchAs});
        EXPECT_EQ(r.Status, c.status) << c.types;
        EXPECT_EQ(r.Status, same.Status) << c.types;
        EXPECT_EQ(r.Out, same.Out) << c.types;
        EXPECT_EQ(r.Err, c.err) << c.types;
    }
    // A directory that cannot be searched is all it speaks of.
    const auto r = test::RunCli({std::string(VARN_EXAMPLES_DIR) + "/missing", "--types", "abc"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err.rfind("Enter the directory with Cached *.log files\n", 0), 0u) << r.Err;
    EXPECT_EQ(r.Err.find("item types"), std::string::npos) << r.Err;
}

}  // namespace
