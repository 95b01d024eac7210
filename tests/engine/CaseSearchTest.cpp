// A case of several characters: several nicknames, adena followed for a while only, and the
// same answers on the line-by-line path and the chunked one.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Errors.h"
#include "LogDate.h"
#include "NickNames.h"
#include "PartnerSummary.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;
using test::TLine;
using test::kAdenaWarning;
using test::kItemWarning;

namespace {

// The report of these lines by both paths, which must agree: line by line, and through the
// reading threads and the digest of whole chunks.
std::vector<std::string> Report(const TSearchOptions& options, const std::vector<std::string>& lines) {
    // Runs the lines through both paths: first straight through ScanLines, then written to a file
    // whose name matches a cached log and read by Run, whose reports must equal the scanned lines.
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
    // Entries are split at commas and trimmed of spaces. Blank or empty entries are dropped, so a
    // list of only blanks gives no names, and a space inside a name such as "Ив Ан" is kept.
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
    // The names are converted from UTF-8 to the code page the log uses. Contains ignores case and
    // surrounding spaces, but a prefix ("Kes") or a longer name ("Kestrel2") does not match. A
    // list of only blanks gives an empty set.
    const TNickNameSet set(cp.FromUtf8("Kestrel, ALT, Вася"), cp);
    for (const std::string& name : {std::string("kestrel"), std::string(" Kestrel "), std::string("alt"),
                                    std::string("Alt"), cp.FromUtf8("ВАСЯ")})
        EXPECT_TRUE(set.Contains(name)) << name;
    for (const std::string_view name : {"Kestrel2", "Kes", "al", "", "  ", "Gremlin", "Ka"})
        EXPECT_FALSE(set.Contains(name)) << name;
    EXPECT_TRUE(TNickNameSet(" , ", cp).Empty());
}

TEST(SeveralCharacters, EachNamePassesAndNoneOfThemIsAnotherUser) {
    // Carol's trade names " BOB " as its peer, so the peer is matched trimmed and with case
    // ignored. Bob picking up Alice's drop brings no warning because both are watched, but Carol
    // picking up Bob's drop does.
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
    // The warning comes right after Carol's pick-up of Bob's item 6, which is out[6].
    EXPECT_EQ(out[7], kItemWarning);
    // One name, with blank entries around it, is the search of that name alone.
    EXPECT_EQ(Report(test::Options(" ,alice,, "), lines), Report(test::Options("alice"), lines));
    // A repeated name counts once.
    EXPECT_EQ(Report(test::Options("bob,alice,BOB"), lines), out);
}

TEST(LineSeconds, AreSecondsApartAcrossDaysMonthsAndYears) {
    // Dates are day/month/year, as "29/02/2024" shows. The differences are 09:54:47 − 09:53:10 =
    // 97 s; 60 s across the leap day; 10 s across the new year. A time that cannot be read ("x")
    // gives the same seconds as midnight.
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
    // Without a limit, every pick-up of the amount is warned of, whenever it happens.
    TSearchOptions options = test::Options("alice");
    const auto always = Report(options, lines);
    EXPECT_EQ(always.size(), 6u + 2 * 4);  // every pick-up of the amount, each warned of

    // With a 10-minute limit, tracing from the drop at 10:00:00: the pick-up at 10:10:00, exactly
    // 10 minutes later, is warned of (out[2]). The one at 10:10:01 is not. Id 1 is still reported
    // the next day but brings no warning. The new drop at 11:00 restarts the time, so the pick-up
    // at 11:05 is warned of (out[7]).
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

// Lines whose date cannot be read are absent, each told of with its line, on both paths.
TEST(SkipBadLines, ABadDateIsAnAbsentLine) {
    // Keeps the line number of each line reported as skipped, so the skips can be compared across
    // both paths.
    struct TSkips : test::TCollect {
        void SkippedLine(const ELogError& e) override { Skipped.push_back(e.LineNumber()); }
        std::vector<std::int64_t> Skipped;
    };
    const std::vector<std::string> lines = {
        MakeLine({.Action = 908, .ItemId = 5}),
        MakeLine({.Date = "2006-01-30 10:00:00", .Action = 906, .Name = "Bob", .ItemId = 5}),
        MakeLine({.Action = 906, .Name = "Carol", .ItemId = 5}),
        MakeLine({.Date = "2006-01-30 10:00:00", .Action = 908, .ItemId = 6}),
        MakeLine({.Action = 906, .Name = "Dave", .ItemId = 6}),  // its drop was absent
    };
    TSearchOptions options = test::Options("alice");
    options.SkipBadLines = true;
    TLogParser plain(options);
    TSkips scanned;
    plain.SetOutput(scanned);
    plain.ScanLines(lines);
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    TLogParser parser(options);
    TSkips read;
    parser.Run(dir.Str(), read, nullptr);
    EXPECT_EQ(read.Reports(), scanned.Lines);
    ASSERT_EQ(scanned.Lines.size(), 4u);
    // Bob's line is skipped, so Carol's pick-up of item 5 is the second report line.
    EXPECT_NE(scanned.Lines[1].find("Carol"), std::string::npos);
    EXPECT_EQ(read.Skipped, (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(scanned.Skipped, read.Skipped);
    // Without the option, the first unreadable date ends the search with an ELogError out of
    // Report.
    options.SkipBadLines = false;
    EXPECT_THROW(Report(options, lines), ELogError);
}

namespace {

// Splits the text into rows at each '\n' and each row into cells at each '\t'. A final '\n' adds
// no empty row. An empty line gives a row of one empty cell, which is how the summary's blank line
// shows up below.
std::vector<std::vector<std::string>> TsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> cells;
        for (std::size_t c = 0;;) {
            const std::size_t tab = line.find('\t', c);
            cells.push_back(line.substr(c, tab - c));
            if (tab == std::string::npos) break;
            c = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// A ring of two characters, Alice and Bob: trades and store deals logged on both sides, in
// either order, with others and between themselves, and pick-ups of their drops.
std::vector<std::string> RingLines() {
    // Each trade (909 gives, 910 receives) and store deal (931, 932) is logged on both sides,
    // sometimes the receiver's line first. Alice and Bob trade with each other, and others pick up
    // their drops (908 drops, 906 pick-ups), including a pick-up by a non-ASCII name.
    return {
        MakeLine({.Action = 909, .ItemType = 57, .Amount = -300, .Name = "Alice", .Peer = "Carol", .ItemId = 1}),
        MakeLine({.Action = 910, .ItemType = 57, .Amount = -300, .Name = "Carol", .Peer = "Alice", .ItemId = 1}),
        MakeLine({.Action = 910, .Amount = -1, .Name = "Dave", .Peer = "Bob", .ItemId = 2}),
        MakeLine({.Action = 909, .Amount = -1, .Name = "Bob", .Peer = "Dave", .ItemId = 2}),
        MakeLine({.Action = 909, .Amount = -2, .Name = "Bob", .Peer = "Alice", .ItemId = 3}),
        MakeLine({.Action = 910, .Amount = -2, .Name = "Alice", .Peer = "Bob", .ItemId = 3}),
        MakeLine({.Action = 931, .ItemType = 80, .Amount = -4, .Name = "Carol", .Peer = "Bob", .ItemId = 4}),
        MakeLine({.Action = 932, .ItemType = 80, .Amount = -4, .Name = "Bob", .Peer = "Carol", .ItemId = 5}),
        MakeLine({.Action = 909, .ItemType = 57, .Amount = -70, .Name = "Carol", .Peer = "Bob", .ItemId = 6}),
        MakeLine({.Action = 910, .ItemType = 57, .Amount = -70, .Name = "Bob", .Peer = "Carol", .ItemId = 6}),
        MakeLine({.Action = 908, .ItemType = 57, .Amount = -25, .Name = "Alice", .ItemId = 7}),
        MakeLine({.Action = 906, .ItemType = 57, .Amount = 25, .Name = "Вася Пупкин", .ItemId = 8}),
        MakeLine({.Action = 908, .Name = "Bob", .ItemId = 9}),
        MakeLine({.Action = 906, .Name = "Dave", .ItemId = 9}),
    };
}

}  // namespace

// The summary's rows are what the report's records add up to, a transfer logged on both
// sides counted once.
TEST(PartnerSummary, RowsAreTheReportSummedUp) {
    test::TTempDir dir;
    std::vector<std::string> lines;
    // The lines are converted to the default code page, as logs are stored, before being written.
    for (const std::string& line : RingLines()) lines.push_back(TCodePage::Default().FromUtf8(line));
    dir.WriteLines("x_cached.log", lines);
    const auto report = test::RunCli({dir.Str(), "--nick", "alice,BOB", "--format", "tsv"});
    const auto summary = test::RunCli({dir.Str(), "--nick", "alice,BOB", "--summary", "--format", "tsv"});
    ASSERT_EQ(summary.Status, 0) << summary.Err;

    // The report's records, summed by the plain rules: each transfer from its giver's line.
    const auto records = TsvRows(report.Out);
    const auto ours = [](const std::string& name) { return name == "Alice" || name == "Bob"; };
    // Eight counts for each partner. 0 and 1 are trades to and from our two; 2 and 3 are store
    // deals to and from them. 4 is pick-ups of our drops; 5 is those pick-ups whose column 13 is
    // not empty. 6 and 7 are the adena amounts going to and coming from the partner.
    std::map<std::string, std::vector<std::int64_t>> expected;  // partner: the eight counts
    std::map<std::string, std::int64_t> actions;
    // Row 0 is the report's header.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& r = records[i];
        const std::string& who = r[2];
        const std::string& peer = r[4];
        const int action = std::stoi(r[6]);
        const std::int64_t adena = r[8] == "57" ? std::stoll(r[9]) : 0;
        ++actions[r[6]];
        const auto add = [&](const std::string& partner, int column, std::int64_t n) {
            auto& row = expected[partner];
            row.resize(8);
            row[column] += n;
        };
        // Only the giver's line is counted, so a transfer logged on both sides adds once. A
        // transfer between Alice and Bob, both ours, is counted for no one. For example, Alice
        // giving Carol 300 adena adds 1 to Carol's count 0 and the report's amount to Carol's
        // count 6.
        if (action == 909 || action == 931) {  // the giver's line
            const bool store = action == 931;
            if (ours(who) && !ours(peer)) add(peer, store ? 2 : 0, 1), add(peer, 6, adena);
            if (!ours(who) && ours(peer)) add(who, store ? 3 : 1, 1), add(who, 7, adena);
        }
        // A pick-up by someone who is not ours is credited to the one who picked it up, with any
        // adena counted as going to them.
        if (action == 906 && !ours(who)) add(who, 4, 1), add(who, 5, r[13].empty() ? 0 : 1), add(who, 6, adena);
    }
    const auto rows = TsvRows(summary.Out);
    // The first row of the summary is its header, taken from kPartnerFields.
    ASSERT_EQ(rows[0], (std::vector<std::string>(std::begin(kPartnerFields), std::end(kPartnerFields))));
    std::size_t row = 1;
    // Partner rows have 11 cells, and cells 1 to 8 hold the counts. The loop stops at the first
    // shorter row, which is the blank line. Each partner checked is erased, so an empty map
    // afterwards means no expected partner was left out.
    for (; row < rows.size() && rows[row].size() == 11; ++row) {
        std::vector<std::int64_t> counts;
        for (int c = 1; c <= 8; ++c) counts.push_back(std::stoll(rows[row][c]));
        EXPECT_EQ(counts, expected[rows[row][0]]) << rows[row][0];
        expected.erase(rows[row][0]);
    }
    EXPECT_TRUE(expected.empty());
    // The rows after the partners are the blank line, the action table's header, and one row for
    // each action seen in the report.
    EXPECT_EQ(rows.size() - row, actions.size() + 2);  // the empty line, the header
    // Moving past the blank line, each action row's column 2 must equal the number of report
    // records with that action.
    for (++row; row < rows.size(); ++row) {
        if (rows[row][0] == "action") continue;
        EXPECT_EQ(std::stoll(rows[row][2]), actions[rows[row][0]]) << rows[row][0];
    }
}
