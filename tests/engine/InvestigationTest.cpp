// The investigation questions: an item's whole history, a date range, the raw line behind a
// result, and the report as records (TSV, JSON Lines).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodePage.h"
#include "Errors.h"
#include "LogFiles.h"
#include "OptionValues.h"
#include "RawLine.h"
#include "RecordPrinters.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

// Runs a search over one file of these lines; the report in UTF-8, the listing left out.
std::vector<std::string> Search(const TSearchOptions& options, const std::vector<std::string>& lines) {
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    TLogParser parser(options);
    test::TCollect out;
    parser.Run(dir.Str(), out, nullptr);
    std::vector<std::string> shown;
    for (const auto& line : out.Reports()) shown.push_back(options.CodePage.ToUtf8(line));
    return shown;
}

TSearchOptions History(std::vector<std::int32_t> ids) {
    TSearchOptions options = test::Options("", "", TReportOptions::None());
    options.ItemIds = std::move(ids);
    return options;
}

// Every line of the item, whoever's and whatever its action: cases as their report lines
// though every option is off, other codes with the catalogue's description (converted from
// the code page), a code without a row by its number alone. No warning, no following.
TEST(ItemHistory, ShowsEveryLineOfItsItemsAndNothingElse) {
    const std::vector<std::string> lines = {
        MakeLine({.Action = 908, .Amount = -1, .Name = "Alice", .ItemId = 5}),
        MakeLine({.Action = 906, .Name = "Bob", .Info = "Orc", .ItemId = 5}),
        MakeLine({.Action = 912, .ItemType = 57, .Amount = -30, .Name = "Bob", .Info = "Orc", .ItemId = 5}),
        MakeLine({.Action = 906, .Name = "Bob", .Info = "Orc", .ItemId = 6}),  // another item
        MakeLine({.Action = 5, .Name = "Eve", .ItemId = 9}),
        MakeLine({.Action = 2, .Name = "Eve", .ItemId = 9}),
        MakeLine({.Action = 1120, .Name = "\xC2\xE5\xE4\xFC\xEC\xE0", .ItemId = 9}),
        MakeLine({.Action = 902, .Amount = -2, .Name = "Eve", .ItemId = 9}),
        MakeLine({.Action = 906, .Name = "Eve", .ItemId = 5}),
    };
    const std::string t = "01/11/2026 10:00:00 : char ";
    EXPECT_EQ(Search(History({5, 9}), lines), (std::vector<std::string>{
        t + "Alice (Elf Mystic) dropped item 80 (1) [id: 5]",
        t + "Bob (Orc) get item 80 (1) [id: 5]",
        t + "Bob (Orc) action 912 \"Предмет упал с NPC\" item 57 (-30) [id: 5]",
        t + "Eve (Elf Mystic) action 5 item 80 (1) [id: 9]",
        t + "Eve (Elf Mystic) action 2 item 80 (1) [id: 9]",
        t + "Ведьма (Elf Mystic) action 1120 \"Игрок терпит урон от\" item 80 (1) [id: 9]",
        t + "Eve (Elf Mystic) sell item 80 (2) [id: 9]",
        t + "Eve (Elf Mystic) get item 80 (1) [id: 5]",
    }));
    EXPECT_TRUE(Search(History({7}), lines).empty());
}

// A description the code page cannot hold is shown as its "?"s, as any text typed for it.
TEST(ItemHistory, DescriptionsAreLogTextOfTheCodePage) {
    TSearchOptions options = History({5});
    options.CodePage = TCodePage("CP1252");
    EXPECT_EQ(Search(options, {MakeLine({.Action = 912, .ItemId = 5})}),
              std::vector<std::string>{"01/11/2026 10:00:00 : char Alice (Elf Mystic) action 912 "
                                       "\"??????? ???? ? NPC\" item 80 (1) [id: 5]"});
}

TSearchOptions Range(std::string nick, std::optional<TLogDate> from, std::optional<TLogDate> to) {
    TSearchOptions options = test::Options(std::move(nick));
    options.From = from;
    options.To = to;
    return options;
}

// Both days count; a line outside is absent: its drop is not followed, its pick-up of a
// followed item is not shown (nor warned of).
TEST(DateRange, LinesOutsideAreAbsentBothEndsIncluded) {
    const std::vector<std::string> lines = {
        MakeLine({.Date = "10/31/2026 23:59:59", .Action = 908, .Name = "Alice", .ItemId = 1}),
        MakeLine({.Date = "11/01/2026 00:00:00", .Action = 906, .Name = "Bob", .ItemId = 1}),
        MakeLine({.Date = "11/01/2026 00:00:01", .Action = 908, .Name = "Alice", .ItemId = 2}),
        MakeLine({.Date = "11/02/2026 23:59:59", .Action = 901, .Name = "Alice", .ItemId = 3}),
        MakeLine({.Date = "11/03/2026 00:00:00", .Action = 906, .Name = "Bob", .ItemId = 2}),
        MakeLine({.Date = "11/03/26 00:00:00", .Action = 901, .Name = "Alice", .ItemId = 4}),
    };
    const auto shown = Search(Range("alice", TLogDate{1, 11, 2026}, TLogDate{2, 11, 2026}), lines);
    EXPECT_EQ(shown, (std::vector<std::string>{
        "01/11/2026 00:00:01 : char Alice (Elf Mystic) dropped item 80 (-1) [id: 2]",
        "02/11/2026 23:59:59 : char Alice (Elf Mystic) buy item 80 (1) [id: 3]"}));
    // Open at one end; the two-digit year is a date before any four-digit one.
    EXPECT_EQ(Search(Range("alice", std::nullopt, TLogDate{31, 10, 2026}), lines).size(), 2u);
    EXPECT_EQ(Search(Range("bob", TLogDate{1, 11, 2026}, std::nullopt), lines),
              (std::vector<std::string>{"01/11/2026 00:00:00 : char Bob (Elf Mystic) get item 80 (1) [id: 1]",
                                        "03/11/2026 00:00:00 : char Bob (Elf Mystic) get item 80 (1) [id: 2]"}));
}

// Outside the range a line is still read: a bad date ends the search at its line.
TEST(DateRange, ABadDateOutsideStillEndsTheSearch) {
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 901}), MakeLine({.Date = "1/2/2026 10:00", .Action = 901})});
    for (const TSearchOptions& options : {Range("", TLogDate{1, 1, 2030}, std::nullopt), [] {
             TSearchOptions o = Range("", TLogDate{1, 1, 2030}, std::nullopt);
             o.ItemIds = {100};
             return o;
         }()}) {
        TLogParser parser(options);
        test::TCollect out;
        try {
            parser.Run(dir.Str(), out, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const ELogError& e) {
            EXPECT_EQ(std::string(e.what()), "'/2' is not a valid integer value");
            EXPECT_EQ(e.LineNumber(), 2);
        }
        EXPECT_TRUE(out.Reports().empty());
    }
}

// The raw line: where it ends by every line end, bounded, the last line without one.
TEST(RawLine, ReadsToTheLineEndTheSearchSees) {
    test::TTempDir dir;
    const std::string text = std::string("first\r\nsecond\rthird\nfou") + '\0' + "rth\r\n\r\nlast";
    dir.Write("x_cached.log", text);
    const std::string path = LogFilePath(dir.Str(), "x_cached.log");
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "first"}, {7, "second"}, {14, "third"}, {20, "fou"}, {24, "rth"}, {29, ""}, {31, "last"}, {35, ""}};
    for (const auto& [offset, line] : cases) EXPECT_EQ(ReadRawLine(path, offset), line) << offset;
    const TRawLine cut = ReadRawLine(path, 7, 3);
    EXPECT_EQ(cut.Bytes, "sec");
    EXPECT_FALSE(cut.Whole);
    const TRawLine exact = ReadRawLine(path, 7, 6);
    EXPECT_EQ(exact.Bytes, "second");
    EXPECT_TRUE(exact.Whole);
    try {
        ReadRawLine(LogFilePath(dir.Str(), "gone_cached.log"), 0);
        ADD_FAILURE() << "no error";
    } catch (const ELogError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::Open);
    }
}

// A line longer than the read blocks comes back whole.
TEST(RawLine, ALongLineComesBackWhole) {
    test::TTempDir dir;
    const std::string longLine(200000, 'x');
    dir.Write("x_cached.log", "a\n" + longLine + "\r\nb");
    EXPECT_EQ(ReadRawLine(LogFilePath(dir.Str(), "x_cached.log"), 2), longLine);
}

TReportRecord Record(const TReportFields& fields, TWarning warning = TWarning::None) {
    return {.Fields = fields, .Warning = warning, .Origin = {0, 42, 0}};
}

// Tabs, line breaks, backslashes, quotes and a byte the code page cannot map, in both formats.
TEST(RecordPrinters, ValuesStayOneFieldAndValidText) {
    const TCodePage& cp1251 = TCodePage::Default();
    const TReportFields fields{.Date = "01/11/2026", .Time = "10:00:00", .CharName = "A\tb\\c",
                               .CharInfo = "say \"hi\"", .PeerName = "\xC2\xE5\x98", .PeerInfo = "x\ry\nz",
                               .Action = 906, .ActionName = "get item", .ItemType = 57, .Amount = -5,
                               .ItemId = 7};
    std::string tsv = RecordHeader(TRecordFormat::Tsv);
    AppendRecord(tsv, TRecordFormat::Tsv, Record(fields, TWarning::Item), "x_cached.log", cp1251);
    EXPECT_EQ(tsv,
              "date\ttime\tchar\tchar_info\tpeer\tpeer_info\taction\taction_text\titem_type\tamount\titem_id\tfile\tline\twarning\n"
              "01/11/2026\t10:00:00\tA\\tb\\\\c\tsay \"hi\"\tВе\uFFFD\tx\\ry\\nz\t906\tget item\t57\t-5\t7\tx_cached.log\t42\t!!!!!!! Warning : Another user get dropped item(s) !\n");
    std::string json;
    AppendRecord(json, TRecordFormat::JsonLines, Record(fields), "\xFFx_cached.log", cp1251);
    EXPECT_EQ(json,
              "{\"date\":\"01/11/2026\",\"time\":\"10:00:00\",\"char\":\"A\\tb\\\\c\",\"char_info\":\"say \\\"hi\\\"\","
              "\"peer\":\"Ве\uFFFD\",\"peer_info\":\"x\\ry\\nz\",\"action\":906,\"action_text\":\"get item\","
              "\"item_type\":57,\"amount\":-5,\"item_id\":7,\"file\":\"\uFFFDx_cached.log\",\"line\":42,\"warning\":null}\n");
    EXPECT_EQ(RecordHeader(TRecordFormat::JsonLines), "");
}

// What the investigation options take, and the words of each refusal.
TEST(InvestigationOptions, ValuesAreReadOrRefusedByName) {
    using cli::ParseItemIds;
    EXPECT_EQ(ParseItemIds("268430001").Value, std::vector<std::int32_t>{268430001});
    EXPECT_EQ(ParseItemIds("1,007,2147483647").Value, (std::vector<std::int32_t>{1, 7, 2147483647}));
    const std::pair<std::string, std::string> refused[] = {
        {"", "--item needs one or more item ids, e.g. --item 268430001,268430002"},
        {"1,,2", "--item: an empty item id in \"1,,2\" (ids are separated by single commas)"},
        {"1,", "--item: an empty item id in \"1,\" (ids are separated by single commas)"},
        {"-5", "--item: \"-5\" is not an item id (a decimal number from 1 to 2147483647)"},
        {"+5", "--item: \"+5\" is not an item id (a decimal number from 1 to 2147483647)"},
        {"0", "--item: \"0\" is not an item id (a decimal number from 1 to 2147483647)"},
        {"2147483648", "--item: \"2147483648\" is not an item id (a decimal number from 1 to 2147483647)"},
        {"1, 2", "--item: \" 2\" is not an item id (a decimal number from 1 to 2147483647)"},
        {"$2A", "--item: \"$2A\" is not an item id (a decimal number from 1 to 2147483647)"},
    };
    for (const auto& [text, error] : refused) EXPECT_EQ(ParseItemIds(text).Error, error) << text;
    std::string many = "1";
    for (std::size_t i = 1; i < cli::kMaxItemIds; ++i) many += ",1";
    EXPECT_EQ(ParseItemIds(many).Value.size(), cli::kMaxItemIds);
    EXPECT_EQ(ParseItemIds(many + ",1").Error, "--item: more than 1000 item ids");

    EXPECT_EQ(cli::ParseDateOption("--from", "29/02/2028").Value, (TLogDate{29, 2, 2028}));
    for (const char* bad : {"29/02/2026", "1/11/2026", "01/13/2026", "11/01/26", "01-11-2026", "00/11/2026", ""})
        EXPECT_EQ(cli::ParseDateOption("--to", bad).Error,
                  "--to: \"" + std::string(bad) + "\" is not a date (DD/MM/YYYY, e.g. 01/11/2026)");

    EXPECT_EQ(cli::ParseFormat("text").Value, std::nullopt);
    EXPECT_EQ(cli::ParseFormat("tsv").Value, TRecordFormat::Tsv);
    EXPECT_EQ(cli::ParseFormat("jsonl").Value, TRecordFormat::JsonLines);
    EXPECT_EQ(cli::ParseFormat("JSON").Error, "--format: \"JSON\" is not a format (text, tsv or jsonl)");
}

}  // namespace
