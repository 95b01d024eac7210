// Selection of lines, report lines and the following of dropped items.
#include <gtest/gtest.h>

#include <optional>

#include "ActionCatalogue.h"
#include "Follower.h"
#include "TextReport.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;
using test::TLine;
using test::kAdenaWarning;
using test::kItemWarning;

namespace {

// Lines scanned one by one, as the reference path does, with all six options on unless
// a test switches one off.
struct Search {
    // Read only when Scan builds the parser, so a test switches an option off on this field before
    // its first Scan call.
    TReportOptions options;
    // Rebuilt by each Scan, so drops followed in one call never carry into the next; tests read
    // the tracked ids and adena amounts from it after Scan returns.
    std::optional<TLogParser> parser;
    // The parser writes each report line here, including warning lines and the empty lines that
    // follow them.
    test::TCollect out;
    // Builds the parser from the nickname, the type filter text and the current options, feeds it
    // the lines in order, and returns a copy of only the lines this call produced.
    std::vector<std::string> Scan(const std::string& nick, const std::string& types,
                                  const std::vector<std::string>& lines) {
        parser.emplace(test::Options(nick, types, options));
        parser->SetOutput(out);
        // Without this, a second Scan on the same Search would also return the lines of the first.
        out.Lines.clear();
        parser->ScanLines(lines);
        return out.Lines;
    }
};

// An empty nickname with only the type text set; getAdena is on by default, so callers that want
// the bare parse must switch it off, as the Table test does.
std::vector<std::string> ItemTypesOf(const std::string& text, bool getAdena = true) {
    return TLogParser(test::Options("", text, {.GetAdena = getAdena})).ItemTypes();
}

// Entries are split on commas and trimmed; empty, non-numeric, zero and negative entries are
// dropped, trailing text such as "80 x" rejects the entry, and "$50" is read as hex, 0x50 = 80.
// Types come back as plain numbers, so " 0080" gives "80".
TEST(ItemTypeFilter, Table) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"80, 2626 ,365", {"80", "2626", "365"}}, {" 0080", {"80"}}, {"80,,365", {"80", "365"}},
        {"80,abc,365", {"80", "365"}},            {"80,", {"80"}},   {"0", {}},
        {"-5", {}},                               {"abc", {}},       {"", {}},
        {" , ", {}},                              {"$50", {"80"}},   {"80 x", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ItemTypesOf(text, false), expected) << "text [" << text << "]";
}

// Get adena appends 57 after the parsed types without removing a duplicate, so "57" gives two
// entries; a blank filter stays empty instead of becoming "57".
TEST(ItemTypeFilter, GetAdenaAddsAdenaToANonEmptyFilter) {
    EXPECT_EQ(ItemTypesOf("80"), (std::vector<std::string>{"80", "57"}));
    EXPECT_EQ(ItemTypesOf("57"), (std::vector<std::string>{"57", "57"}));
    EXPECT_TRUE(ItemTypesOf("  ").empty());
}

TEST(Selection, NicknameIsTrimmedAndCaseBlindButNeverAPrefix) {
    Search s;
    const auto lines = s.Scan("  BOB ", "", {
        MakeLine({.Action = 901, .Name = "bob", .ItemId = 1}),
        MakeLine({.Action = 901, .Name = " Bob\t", .ItemId = 2}),
        MakeLine({.Action = 901, .Name = "Alice", .Peer = "BoB", .ItemId = 3}),
        MakeLine({.Action = 901, .Name = "Bobby", .ItemId = 4}),
        MakeLine({.Action = 901, .Name = "Bo", .ItemId = 5}),
    });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[id: 1]"), std::string::npos);
    // The name keeps its spaces and tab in the report, so "char " is followed by " Bob\t" and then
    // " (".
    EXPECT_NE(lines[1].find("char  Bob\t ("), std::string::npos);  // printed as stored
    EXPECT_NE(lines[2].find("[id: 3]"), std::string::npos);
}

TEST(Selection, CyrillicNicknameMatchesInAnyCase) {
    Search s;
    // "ВЕДЬМА" typed, "Ведьма" logged, both CP1251.
    const auto lines =
        s.Scan("\xC2\xC5\xC4\xDC\xCC\xC0", "",
               {MakeLine({.Action = 901, .Name = "\xC2\xE5\xE4\xFC\xEC\xE0", .ItemId = 1})});
    EXPECT_EQ(lines.size(), 1u);
}

TEST(Selection, TypeFilterAndEmptyNickname) {
    Search s;
    // With no nickname, lines are selected by item type alone: type 81 is dropped, and 57 is kept
    // only because get adena is on by default.
    const auto lines = s.Scan("", "80", {
        MakeLine({.Action = 901, .ItemType = 80, .Name = "A", .ItemId = 1}),
        MakeLine({.Action = 901, .ItemType = 81, .Name = "B", .ItemId = 2}),
        MakeLine({.Action = 901, .ItemType = 57, .Name = "C", .ItemId = 3}),  // 57 added by get adena
    });
    ASSERT_EQ(lines.size(), 2u);
    // The second report line is the third log line, the adena one with id 3.
    EXPECT_NE(lines[1].find("[id: 3]"), std::string::npos);
}

struct ReportCase {
    int action;
    const char* text;  // empty: no output
};

// MakeLine's defaults give the date 11/01/2026 10:00:00, shown day first as 01/11/2026, Alice, Elf
// Mystic, type 80 and id 100. With an amount of -3, buy and get show -3 and every other reported
// case shows 3.
TEST(Report, EveryCaseWithItsTextAndSignOfTheAmount) {
    const ReportCase cases[] = {
        {901, "01/11/2026 10:00:00 : char Alice (Elf Mystic) buy item 80 (-3) [id: 100]"},
        {902, "01/11/2026 10:00:00 : char Alice (Elf Mystic) sell item 80 (3) [id: 100]"},
        {903, "01/11/2026 10:00:00 : char Alice (Elf Mystic) item in deposit 80 (3) [id: 100]"},
        {906, "01/11/2026 10:00:00 : char Alice (Elf Mystic) get item 80 (-3) [id: 100]"},
        {907, "01/11/2026 10:00:00 : char Alice (Elf Mystic) deleted item 80 (3) [id: 100]"},
        {908, "01/11/2026 10:00:00 : char Alice (Elf Mystic) dropped item 80 (3) [id: 100]"},
        {909, "01/11/2026 10:00:00 : char Alice (Elf Mystic) trade give item 80 (3) [id: 100]"},
        {910, "01/11/2026 10:00:00 : char Alice (Elf Mystic) trade get item 80 (3) [id: 100]"},
        {931, "01/11/2026 10:00:00 : char Alice (Elf Mystic) private store sell item 80 (3) [id: 100]"},
        {932, "01/11/2026 10:00:00 : char Alice (Elf Mystic) private store buy item 80 (3) [id: 100]"},
        {940, "01/11/2026 10:00:00 : char Alice (Elf Mystic) related item 80 (3) [id: 100]"},
        {0, ""}, {904, ""}, {905, ""}, {911, ""}, {930, ""}, {933, ""}, {941, ""}, {1115, ""},
    };
    for (const auto& c : cases) {
        Search s;
        const auto lines = s.Scan("alice", "", {MakeLine({.Action = c.action, .Amount = -3})});
        // An empty text marks a code that is not reported; such a line must also leave id 100
        // unfollowed.
        if (*c.text == 0) {
            EXPECT_TRUE(lines.empty()) << c.action;
            EXPECT_FALSE(s.parser->TrackedIds().Contains(100)) << c.action;
        } else {
            ASSERT_FALSE(lines.empty()) << c.action;
            EXPECT_EQ(lines[0], c.text);
        }
    }
}

// The fields a report line is made of, as other outputs take them: the amount as the
// line shows it, the texts as stored.
TEST(Report, FieldsOfALineAreWhatItShows) {
    TLogRecord rec;
    // A sell line of adena with a negative amount and a name padded with spaces, decoded as the
    // scan decodes it.
    DecodeLine(rec, MakeLine({.Date = "12/31/2005 23:59:59", .Action = 902, .ItemType = 57,
                              .Amount = -500, .Name = " Bob ", .Info = "Orc", .ItemId = 9}));
    // An empty nickname, so the line is selected whoever wrote it.
    const TSelectionRules rules(test::Options(""));
    TFollower follower(rules);
    const TReportedLine reported = follower.Follow(rec);
    // A null Case would mean the line is not reported, and ReportFields below needs a reported
    // line.
    ASSERT_NE(reported.Case, nullptr);
    const TReportFields f = ReportFields(rec, reported);
    // The logged date 12/31/2005 is month first; the field holds it day first.
    EXPECT_EQ(f.Date, "31/12/2005");
    EXPECT_EQ(f.Time, "23:59:59");
    EXPECT_EQ(f.CharName, " Bob ");
    EXPECT_EQ(f.CharInfo, "Orc");
    EXPECT_EQ(f.Action, 902);
    EXPECT_EQ(f.ActionName, "sell item");
    EXPECT_EQ(f.ItemType, 57);
    // The sell case shows -500 as 500, the same sign rule as in the report text.
    EXPECT_EQ(f.Amount, 500);
    EXPECT_EQ(f.ItemId, 9);
    TTextPrinter printer;
    // The printer builds its text from these fields alone; the two spaces after "char" come from
    // the name's own leading space.
    EXPECT_EQ(printer.Line({.Fields = f, .Origin = {}}), "31/12/2005 23:59:59 : char  Bob  (Orc) sell item 57 (500) [id: 9]");
}

// A warning names the drop it refers to: the latest drop of the item, or of the adena
// amount, wherever it came from; a pick-up without a warning names none.
TEST(Report, AWarningCarriesTheLineOfItsDrop) {
    const TSelectionRules rules(test::Options("alice"));
    TFollower follower(rules, true);
    // Each call decodes a fresh record and hands the follower its origin, so a later warning can
    // name the origin recorded at the drop.
    const auto follow = [&](const test::TLine& line, TLineOrigin origin) {
        TLogRecord rec;
        DecodeLine(rec, MakeLine(line));
        return follower.Follow(rec, origin);
    };
    const TLineOrigin itemDrop{0, 3, 120}, laterItemDrop{1, 7, 400}, adenaDrop{1, 9, 500};
    // Id 100 is dropped twice at different origins, and a warning must name the later drop,
    // laterItemDrop.
    follow({.Action = 908, .ItemId = 100}, itemDrop);
    follow({.Action = 908, .ItemId = 200}, {0, 4, 160});
    follow({.Action = 908, .ItemId = 100}, laterItemDrop);
    // The adena drop is followed by its amount: a pick-up of 5000 under another id (301) still
    // matches it.
    follow({.Action = 908, .ItemType = 57, .Amount = -5000, .ItemId = 300}, adenaDrop);  // logged negative
    const struct {
        test::TLine Line;
        TWarning Warning;
        std::optional<TLineOrigin> Drop;
    } cases[] = {
        {{.Action = 906, .Name = "Bob", .ItemId = 100}, TWarning::Item, laterItemDrop},
        {{.Action = 906, .ItemType = 57, .Amount = 5000, .Name = "Bob", .ItemId = 301}, TWarning::Adena, adenaDrop},
        {{.Action = 906, .ItemId = 200}, TWarning::None, std::nullopt},  // Alice's own pick-up
        {{.Action = 906, .Name = "Bob", .ItemId = 999}, TWarning::Item, std::nullopt},  // never dropped
    };
    for (const auto& c : cases) {
        // Every pick-up gets the same origin, so only the drop origin it reports tells the cases
        // apart.
        const TReportedLine reported = follow(c.Line, {2, 20, 900});
        EXPECT_EQ(reported.Warning, c.Warning) << c.Line.ItemId;
        EXPECT_EQ(reported.DropOrigin, c.Drop) << c.Line.ItemId;
    }
    // A sale ends the following, and the drop goes with it.
    follow({.Action = 902, .ItemId = 100}, {2, 21, 950});
    follow({.Action = 902, .ItemId = 100}, {2, 22, 990});
    EXPECT_EQ(follow({.Action = 906, .Name = "Bob", .ItemId = 100}, {2, 23, 1000}).DropOrigin, std::nullopt);
}

TEST(Report, EachOptionSwitchesItsCasesOff) {
    // Pointers to members let one loop switch off each flag in turn; each row lists the codes that
    // flag alone hides.
    const std::pair<bool TReportOptions::*, std::vector<int>> options[] = {
        {&TReportOptions::DropGet, {906, 908}},
        {&TReportOptions::DeletedDeposit, {903, 907}},
        {&TReportOptions::BuySell, {901, 902}},
        {&TReportOptions::TradeStore, {909, 910, 931, 932}},
        {&TReportOptions::Related, {940}},
    };
    const int all[] = {901, 902, 903, 906, 907, 908, 909, 910, 931, 932, 940};
    for (const auto& [flag, codes] : options) {
        Search s;
        s.options.*flag = false;
        std::vector<std::string> lines;
        // The id equals the action code, so each code's report line can be found by its "[id: N]"
        // text.
        for (int code : all) lines.push_back(MakeLine({.Action = code, .ItemId = code}));
        const auto out = s.Scan("alice", "", lines);
        for (int code : all) {
            // A code counts as shown if any report line carries its id.
            const bool shown = std::any_of(out.begin(), out.end(), [&](const std::string& l) {
                return l.find("[id: " + std::to_string(code) + "]") != std::string::npos;
            });
            const bool off = std::find(codes.begin(), codes.end(), code) != codes.end();
            EXPECT_EQ(shown, !off) << "code " << code;
        }
    }
}

TEST(Report, AmountOfMinInt32IsShownWithoutOverflow) {
    Search s;
    // Negating the logged INT32_MIN cannot be held in 32 bits; the sell line must still show
    // -2147483648.
    const auto lines =
        s.Scan("", "", {MakeLine({.Action = 902, .Amount = INT32_MIN, .Name = "A"})});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sell item 80 (-2147483648)"), std::string::npos);
}

TEST(Following, DroppedItemPickedUpAndSoldByAnother) {
    Search s;
    // Alice's drop is reported, Bob's pick-up of id 77 is caught with a warning, and his sale is
    // reported, showing 1 for the logged -1, and ends the following, so his later buy is not
    // reported.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 908, .ItemId = 77}),
        MakeLine({.Action = 906, .Name = "Bob", .ItemId = 77}),
        MakeLine({.Action = 902, .Amount = -1, .Name = "Bob", .ItemId = 77}),
        MakeLine({.Action = 901, .Name = "Bob", .ItemId = 77}),  // no longer followed
    });
    // Drop, pick-up, warning, the empty line after the warning, and the sale make five lines.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_NE(out[0].find("Alice (Elf Mystic) dropped item"), std::string::npos);
    EXPECT_NE(out[1].find("Bob (Elf Mystic) get item"), std::string::npos);
    EXPECT_EQ(out[2], kItemWarning);
    EXPECT_EQ(out[3], "");
    EXPECT_NE(out[4].find("Bob (Elf Mystic) sell item 80 (1) [id: 77]"), std::string::npos);
    EXPECT_FALSE(s.parser->TrackedIds().Contains(77));
}

TEST(Following, OwnPickUpHasNoWarningAndGetDoesNotEndTheFollowing) {
    Search s;
    // The pick-up by " ALICE " is Alice's own after trimming and folding, so it has no warning;
    // Bob's deletion is reported yet leaves id 77 followed.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 908, .ItemId = 77}),
        MakeLine({.Action = 906, .Name = " ALICE ", .ItemId = 77}),
        MakeLine({.Action = 907, .Name = "Bob", .ItemId = 77}),
    });
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(s.parser->TrackedIds().Contains(77));
}

TEST(Following, TheSameIdDroppedTwiceNeedsTwoRemovals) {
    Search s;
    // Each trade give by Bob takes one of the two drops of id 5, so the third one is not reported:
    // two drops and two trades make four lines.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 908, .ItemId = 5}),
        MakeLine({.Action = 908, .ItemId = 5}),
        MakeLine({.Action = 909, .Name = "Bob", .ItemId = 5}),
        MakeLine({.Action = 909, .Name = "Bob", .ItemId = 5}),
        MakeLine({.Action = 909, .Name = "Bob", .ItemId = 5}),
    });
    EXPECT_EQ(out.size(), 4u);
}

TEST(Following, LinesBeforeTheDropAreNotCaught) {
    Search s;
    // Following starts at the drop, so Bob's earlier pick-up is not reported; only the drop line
    // is.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 906, .Name = "Bob", .ItemId = 9}),
        MakeLine({.Action = 908, .ItemId = 9}),
    });
    EXPECT_EQ(out.size(), 1u);
}

TEST(Following, DroppedAdenaIsFollowedByAmountWithGetAdena) {
    Search s;
    // Filter "80" plus get adena lets the adena drop through; Bob's pick-up of 500 under another
    // id gets the adena warning, while 501 matches no dropped amount and is not reported.
    const auto out = s.Scan("alice", "80", {
        MakeLine({.Action = 908, .ItemType = 57, .Amount = -500, .ItemId = 1}),
        MakeLine({.Action = 906, .ItemType = 57, .Amount = 500, .Name = "Bob", .ItemId = 2}),
        MakeLine({.Action = 906, .ItemType = 57, .Amount = 501, .Name = "Bob", .ItemId = 3}),
    });
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NE(out[0].find("dropped item 57 (500) [id: 1]"), std::string::npos);
    EXPECT_NE(out[1].find("Bob (Elf Mystic) get item 57 (500) [id: 2]"), std::string::npos);
    EXPECT_EQ(out[2], kAdenaWarning);
    EXPECT_EQ(out[3], "");
    // A pick-up warns without using up the dropped amount: 500 is still tracked once.
    EXPECT_EQ(s.parser->TrackedAdena().Count(500), 1u);
}

TEST(Following, WithoutGetAdenaAnAdenaPickUpByAnotherIsNotSelected) {
    Search s;
    s.options.GetAdena = false;
    // With get adena off, Bob's pick-up of a matching amount under id 2 is not selected, while the
    // same amount under the dropped id 1 is, and it gets the adena warning.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 908, .ItemType = 57, .Amount = -500, .ItemId = 1}),
        MakeLine({.Action = 906, .ItemType = 57, .Amount = 500, .Name = "Bob", .ItemId = 2}),
        // followed by id: selected, and the adena warning does not need "get adena"
        MakeLine({.Action = 906, .ItemType = 57, .Amount = 500, .Name = "Bob", .ItemId = 1}),
    });
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NE(out[1].find("[id: 1]"), std::string::npos);
    EXPECT_EQ(out[2], kAdenaWarning);
}

TEST(Following, AdenaPickUpOfAnUnfollowedAmountHasNoWarningEvenWhenTheIdIsFollowed) {
    Search s;
    // Id 1 is followed, so the pick-up is reported, but 400 matches no dropped amount, so there is
    // no warning: two lines.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 908, .ItemType = 57, .Amount = -500, .ItemId = 1}),
        MakeLine({.Action = 906, .ItemType = 57, .Amount = 400, .Name = "Bob", .ItemId = 1}),
    });
    EXPECT_EQ(out.size(), 2u);
}

TEST(Following, EmptyNicknameWarnsOnEveryNamedPickUp) {
    Search s;
    // A blank nickname trims to empty, so Bob's pick-up is warned about, while the pick-up under a
    // blank name is reported without a warning: get, warning, empty line, get.
    const auto out = s.Scan(" ", "", {
        MakeLine({.Action = 906, .Name = "Bob"}),
        MakeLine({.Action = 906, .Name = "  "}),
    });
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], kItemWarning);
    EXPECT_NE(out[3].find("get item"), std::string::npos);
}

TEST(Following, DropGetOffNeitherReportsNorFollows) {
    Search s;
    s.options.DropGet = false;
    // With drop and get off, the drop is neither reported nor followed, so Bob's later sale of id
    // 7 is not reported either.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 908, .ItemId = 7}),
        MakeLine({.Action = 902, .Name = "Bob", .ItemId = 7}),
    });
    EXPECT_TRUE(out.empty());
}

TEST(Following, EmptyAndShortLinesDoNotRepeatThePreviousLine) {
    Search s;
    // The empty line and the line cut after its action code give no report line, and id 7 stays
    // followed exactly once.
    const auto out = s.Scan("alice", "", {
        MakeLine({.Action = 908, .ItemId = 7}),
        "",
        "11/01/2026 10:00:00,908",
    });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(s.parser->TrackedIds().Count(7), 1u);
}

TEST(ActionCatalogue, RowsInOrderAndTheTellingDescriptions) {
    // 77 rows, codes 0 to 1120, strictly rising as the loop below checks.
    ASSERT_EQ(std::size(kActionCatalogue), 77u);
    EXPECT_EQ(kActionCatalogue[0].Code, 0);
    EXPECT_EQ(kActionCatalogue[76].Code, 1120);
    for (std::size_t i = 1; i < std::size(kActionCatalogue); ++i)
        EXPECT_LT(kActionCatalogue[i - 1].Code, kActionCatalogue[i].Code) << i;
    // Code 5 has no row, and 909 has none even though it is reported.
    EXPECT_EQ(FindAction(5), nullptr);
    EXPECT_EQ(FindAction(909), nullptr);  // reported, yet without a row
    EXPECT_EQ(FindAction(2)->Description, "");
    EXPECT_EQ(FindAction(501)->Description, "Debug Char");
    EXPECT_EQ(FindAction(233)->Description, "Открыть\\закрыть дверь в замок");
    EXPECT_EQ(FindAction(908)->Description, "Бросил на землю");
    // Every description can be written in the logs' code page.
    for (const TActionRow& row : kActionCatalogue) {
        // Each UTF-8 description must survive the trip into the default code page and back
        // unchanged, so every character has a byte in that code page.
        const std::string bytes = TCodePage::Default().FromUtf8(row.Description);
        EXPECT_EQ(TCodePage::Default().ToUtf8(bytes), row.Description) << row.Code;
    }
}

}  // namespace
