// A case of several characters: several nicknames, adena followed for a while only, and the
// same answers on the line-by-line path and the chunked one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogDate.h"
#include "NickNames.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;
using test::TLine;

namespace {

constexpr const char* kItemWarning = "!!!!!!! Warning : Another user get dropped item(s) !";
constexpr const char* kAdenaWarning = "!!!!!!! Warning : May be another user get dropped adena !";

// The report of these lines by both paths, which must agree: line by line, and through the
// reading threads and the digest of whole chunks.
std::vector<std::string> Report(const TSearchOptions& options, const std::vector<std::string>& lines) {
    TLogParser plain(options);
    test::TCollect scanned;
    plain.SetOutput(scanned);
    plain.ScanLines(lines);

    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    TLogParser parser(options);
    test::TCollect read;
    parser.Run(dir.Str(), read, nullptr);
    EXPECT_EQ(read.Reports(), scanned.Lines);
    return scanned.Lines;
}

TEST(NickNames, AListIsSplitAtCommasAndTrimmed) {
    const std::pair<std::string, std::vector<std::string_view>> cases[] = {
        {"Kestrel", {"Kestrel"}},
        {" Kestrel , Alt,Gremlin ", {"Kestrel", "Alt", "Gremlin"}},
        {"Kestrel,,  ,Alt,", {"Kestrel", "Alt"}},
        {"Ив Ан, Вася", {"Ив Ан", "Вася"}},
        {" , ", {}},
        {"", {}},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(SplitNickNames(text), names) << text;
}

TEST(NickNames, ASetMatchesAsTheLogStoresNames) {
    const TCodePage& cp = TCodePage::Default();
    const TNickNameSet set(cp.FromUtf8("Kestrel, ALT, Вася"), cp);
    for (const std::string& name : {std::string("kestrel"), std::string(" Kestrel "), std::string("alt"),
                                    std::string("Alt"), cp.FromUtf8("ВАСЯ")})
        EXPECT_TRUE(set.Contains(name)) << name;
    for (const std::string_view name : {"Kestrel2", "Kes", "al", "", "  ", "Gremlin", "Ka"})
        EXPECT_FALSE(set.Contains(name)) << name;
    EXPECT_TRUE(TNickNameSet(" , ", cp).Empty());
}

TEST(SeveralCharacters, EachNamePassesAndNoneOfThemIsAnotherUser) {
    const std::vector<std::string> lines = {
        MakeLine({.Action = 901, .Name = "Alice", .ItemId = 1}),
        MakeLine({.Action = 901, .Name = "Bob", .ItemId = 2}),
        MakeLine({.Action = 909, .Name = "Carol", .Peer = " BOB ", .ItemId = 3}),
        MakeLine({.Action = 901, .Name = "Dave", .ItemId = 4}),
        MakeLine({.Action = 908, .Name = "Alice", .ItemId = 5}),
        MakeLine({.Action = 906, .Name = "Bob", .ItemId = 5}),    // one of them: no warning
        MakeLine({.Action = 908, .Name = "Bob", .ItemId = 6}),
        MakeLine({.Action = 906, .Name = "Carol", .ItemId = 6}),  // drops of any are followed
    };
    const auto out = Report(test::Options("alice, bob"), lines);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_NE(out[2].find("Carol (Elf Mystic) trade give item"), std::string::npos);
    EXPECT_NE(out[4].find("Bob (Elf Mystic) get item 80 (1) [id: 5]"), std::string::npos);
    EXPECT_NE(out[6].find("Carol (Elf Mystic) get item 80 (1) [id: 6]"), std::string::npos);
    EXPECT_EQ(out[7], kItemWarning);
    // One name, with blank entries around it, is the search of that name alone.
    EXPECT_EQ(Report(test::Options(" ,alice,, "), lines), Report(test::Options("alice"), lines));
    // A repeated name counts once.
    EXPECT_EQ(Report(test::Options("bob,alice,BOB"), lines), out);
}

TEST(LineSeconds, AreSecondsApartAcrossDaysMonthsAndYears) {
    const auto at = [](std::string_view date, std::string_view time) {
        return LineSeconds(ParseLogDate(date)->Key(), time);
    };
    EXPECT_EQ(at("01/11/2026", "09:54:47") - at("01/11/2026", "09:53:10"), 97);
    EXPECT_EQ(at("01/03/2024", "00:00:00") - at("29/02/2024", "23:59:00"), 60);
    EXPECT_EQ(at("01/01/2027", "00:00:05") - at("31/12/2026", "23:59:55"), 10);
    EXPECT_EQ(at("01/11/2026", "x") - at("01/11/2026", "00:00:00"), 0);
}

TEST(AdenaMinutes, AnAmountIsFollowedOnlyThatLongAfterItsDrop) {
    const std::vector<std::string> lines = {
        MakeLine({.Date = "11/01/2026 10:00:00", .Action = 908, .ItemType = 57, .Amount = -500, .ItemId = 1}),
        MakeLine({.Date = "11/01/2026 10:10:00", .Action = 906, .ItemType = 57, .Amount = 500, .Name = "Bob", .ItemId = 2}),
        MakeLine({.Date = "11/01/2026 10:10:01", .Action = 906, .ItemType = 57, .Amount = 500, .Name = "Bob", .ItemId = 3}),
        // the id is followed whatever the time; no warning, the amount is too old
        MakeLine({.Date = "11/02/2026 10:00:00", .Action = 906, .ItemType = 57, .Amount = 500, .Name = "Bob", .ItemId = 1}),
        // a new drop of the amount starts its time again
        MakeLine({.Date = "11/02/2026 11:00:00", .Action = 908, .ItemType = 57, .Amount = -500, .ItemId = 7}),
        MakeLine({.Date = "11/02/2026 11:05:00", .Action = 906, .ItemType = 57, .Amount = 500, .Name = "Bob", .ItemId = 8}),
    };
    TSearchOptions options = test::Options("alice");
    const auto always = Report(options, lines);
    EXPECT_EQ(always.size(), 6u + 2 * 4);  // every pick-up of the amount, each warned of

    options.AdenaMinutes = 10;
    const auto out = Report(options, lines);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_NE(out[1].find("[id: 2]"), std::string::npos);
    EXPECT_EQ(out[2], kAdenaWarning);
    EXPECT_NE(out[4].find("get item 57 (500) [id: 1]"), std::string::npos);
    EXPECT_NE(out[5].find("dropped item 57 (500) [id: 7]"), std::string::npos);
    EXPECT_NE(out[6].find("[id: 8]"), std::string::npos);
    EXPECT_EQ(out[7], kAdenaWarning);
}

}  // namespace
