#include <gtest/gtest.h>

#include "Errors.h"
#include "LogRecord.h"
#include "TestSupport.h"

using namespace varn;

namespace {

struct DateCase {
    const char* column0;
    const char* dateText;
    const char* timeText;
    std::int32_t dateKey;
};

class DateDecoding : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateDecoding, FillsDateKeyDateTextAndTime) {
    const auto& c = GetParam();
    TLogRecord r;
    DecodeDateTime(r, c.column0);
    EXPECT_EQ(r.DateText.View(), c.dateText);
    EXPECT_EQ(r.TimeText.View(), c.timeText);
    EXPECT_EQ(r.DateKey, c.dateKey);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateDecoding,
    ::testing::Values(DateCase{"12/31/2005 23:59:59", "31/12/2005", "23:59:59", 1026975},
                      DateCase{"12/31/2005", "31/12/2005", "12/31/2005", 1026975},
                      DateCase{"12.31.2005 10:00", "31/12/2005", "10:00", 1026975},
                      DateCase{"12/31/05 10:00", "31/12/05", "10:00", 2975},
                      DateCase{"12/31/2005  10:00", "31/12/2005", " 10:00", 1026975},
                      DateCase{"12/31/2005 10:00:00.123456", "31/12/2005", "10:00:00.123", 1026975},
                      DateCase{"01/02/200612 x", "02/01/2006", "x", 2 + 32 + 512 * 2006}));

TEST(DateDecoding, PiecesThatAreNotNumbersEndTheSearchWithThePiece) {
    const std::pair<const char*, const char*> cases[] = {
        {"1/2/2005 10:00", "'/2' is not a valid integer value"},   // day piece first
        {" 12/31/2005", "'' is not a valid integer value"},        // empty date part
        {"", "'' is not a valid integer value"},
        {"12/31/ab 1", "'ab' is not a valid integer value"},       // year last
        {"1x/31/2005 1", "'1x' is not a valid integer value"},     // month second
        {"12/31 10:00", "'' is not a valid integer value"},        // too short for a year
    };
    for (auto [column0, message] : cases) {
        TLogRecord r;
        try {
            DecodeDateTime(r, column0);
            ADD_FAILURE() << "no error for [" << column0 << "]";
        } catch (const ELogError& e) {
            EXPECT_STREQ(e.what(), message) << "for [" << column0 << "]";
        }
    }
}

bool DateDecodes(const std::string& column0) {
    try {
        TLogRecord r;
        DecodeDateTime(r, column0);
        return true;
    } catch (const ELogError&) {
        return false;
    }
}

// The digest asks IsValidDate of every line and decodes only lines that can matter; it must
// stop exactly where decoding would fail. Texts on both sides of its shortcut for the layout
// the server writes.
TEST(DateDecoding, ValidDateAgreesWithDecoding) {
    const char* texts[] = {
        "12/31/2005 23:59:59", "12/31/2005", "12.31.2005 10:00", "12x31x2005 10:00",
        "12/31/2005,", "12/31/20051 10:00", "12/31/200 10:00", "12/31/2005x10:00",
        "12 31/2005 10:00", "12/31 2005 10:00", "1/31/2005 10:00", "+1/31/2005 10:00",
        "12/+3/2005 10:00", "12/3 /2005 10:00", " 12/31/2005", "12/31/05 10:00",
        "12/31/2005  10:00", "1a/31/2005 10:00", "12/31/a005 10:00", "12/31/$7D5 10:00",
        "", " ", "12/31/2005 ", "99/99/9999 99:99:99",
    };
    for (const char* text : texts) EXPECT_EQ(IsValidDate(text), DateDecodes(text)) << "for [" << text << "]";
}

// The shortcut reads the date eight bytes at a time: any byte at any of its first eleven
// places must give the answer decoding gives.
TEST(DateDecoding, EveryByteAtEveryPlaceAgreesWithDecoding) {
    const std::string base = "12/31/2005 23:59:59";
    for (std::size_t at = 0; at <= 10; ++at) {
        for (int b = 0; b < 256; ++b) {
            std::string text = base;
            text[at] = static_cast<char>(b);
            ASSERT_EQ(IsValidDate(text), DateDecodes(text)) << "byte " << b << " at " << at;
        }
    }
}

TLogRecord Decode(const std::string& line) {
    TLogRecord r;
    r.Action = 12345;  // left over from a previous line: must be cleared
    r.ItemId = 999;
    DecodeLine(r, line);
    return r;
}

TEST(LineDecoding, ReadsTheColumnsTheSearchUses) {
    const auto r = Decode(test::MakeLine({.Date = "11/05/2026 08:01:02", .Action = 908,
                                          .ItemType = 57, .Amount = -500, .Name = " Bob ",
                                          .Info = "Orc", .Peer = "Eve", .ItemId = 77}));
    EXPECT_EQ(r.DateText.View(), "05/11/2026");
    EXPECT_EQ(r.TimeText.View(), "08:01:02");
    EXPECT_EQ(r.Action, 908);
    EXPECT_EQ(r.ItemType, 57);
    EXPECT_EQ(r.Amount, -500);
    EXPECT_EQ(r.CharName.View(), " Bob ");  // stored as it stands
    EXPECT_EQ(r.CharInfo.View(), "Orc");
    EXPECT_EQ(r.PeerName.View(), "Eve");
    EXPECT_EQ(r.ItemId, 77);
    EXPECT_EQ(r.Column9.View(), "acc");
}

TEST(LineDecoding, IntegerColumnsFallBackToZero) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {" 42", 42}, {"42 ", 0}, {"", 0}, {"$2A", 42}, {"2147483648", 0}, {"-2147483648", INT32_MIN},
        {"abc", 0}};
    for (auto [text, value] : cases) {
        const auto r = Decode(std::string("01/01/2026 1,") + text + ",0");
        EXPECT_EQ(r.Action, value) << "column [" << text << "]";
    }
}

TEST(LineDecoding, ShortLinesEmptyLinesAndTrailingCommas) {
    // Fields a line does not reach are empty, never the previous line's.
    auto r = Decode("01/01/2026 1,906,");
    EXPECT_EQ(r.Action, 906);
    EXPECT_EQ(r.ItemId, 0);
    r = Decode("");
    EXPECT_EQ(r.Action, 0);
    EXPECT_EQ(r.DateText.View(), "");
    // A line of one comma has an empty column 0, which is a bad date.
    TLogRecord rec;
    EXPECT_THROW(DecodeLine(rec, ","), ELogError);
}

TEST(LineDecoding, ExtraColumnsAreIgnoredAndCommasInNamesShiftColumns) {
    std::string line = test::MakeLine({.ItemId = 31337}) + ",28,29,30";
    EXPECT_EQ(Decode(line).ItemId, 31337);

    auto r = Decode(test::MakeLine({.Name = "Bob,the", .Info = "Orc", .ItemId = 5}));
    EXPECT_EQ(r.CharName.View(), "Bob");
    EXPECT_EQ(r.CharInfo.View(), "the");
    EXPECT_EQ(r.PeerName.View(), "Orc");
    EXPECT_EQ(r.ItemId, 0);  // column 26 now holds the empty peer info
}

TEST(LineDecoding, TextColumnsAreCutAtFiftyCharacters) {
    const std::string longName(60, 'n');
    const auto r = Decode(test::MakeLine({.Name = longName}));
    EXPECT_EQ(r.CharName.View(), longName.substr(0, 50));
}

}  // namespace
