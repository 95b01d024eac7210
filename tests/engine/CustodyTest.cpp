// The custody rule row by row, the items' states kept within a memory budget, the flag in a
// history and the duplicates search over a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CustodyRule.h"
#include "CustodyTracker.h"
#include "DuplicateSearch.h"
#include "SearchRun.h"
#include "TestSupport.h"

using namespace varn;
using test::MakeLine;

namespace {

// The characters of the table: X acts, P is the second character, O is anyone else.
constexpr TNameKey X = 1, P = 2, O = 3;
const TCustodyState kUnknown{}, kHeldX{TCustodyKind::Held, X}, kHeldP{TCustodyKind::Held, P},
    kHeldO{TCustodyKind::Held, O}, kGround{TCustodyKind::Ground}, kGone{TCustodyKind::Gone};
const TCustodyState kStates[] = {kUnknown, kHeldX, kHeldP, kHeldO, kGround, kGone};

struct TRow {
    std::int32_t Code;
    const char* Conflicts;  // for unknown, held by X, by P, by O, on the ground, gone: 1 a conflict
    TCustodyState Next;     // with X and P both named
};

// The rule as its table states it.
const TRow kRows[] = {
    {908, "001111", kGround},  {906, "011101", kHeldX},   {909, "000111", kHeldP},
    {931, "000111", kHeldP},   {910, "000111", kHeldX},   {932, "000111", kHeldX},
    {901, "011110", kHeldX},   {902, "001111", kGone},    {907, "001111", kGone},
    {903, "000000", kUnknown}, {940, "000000", kUnknown}, {917, "001111", kHeldX},
    {5, "001111", kHeldX},     {1120, "001111", kHeldX},
    // Around and far from the codes the rule names: any other code.
    {900, "001111", kHeldX},   {941, "001111", kHeldX},   {-1, "001111", kHeldX},
    {std::numeric_limits<std::int32_t>::min(), "001111", kHeldX},
    {std::numeric_limits<std::int32_t>::max(), "001111", kHeldX},
};

TEST(CustodyRule, EveryCodeInEveryState) {
    for (const TRow& row : kRows)
        for (int s = 0; s < 6; ++s) {
            const TCustodyStep step = StepCustody(kStates[s], {.Action = row.Code, .Char = X, .Peer = P});
            EXPECT_EQ(step.Conflict, row.Conflicts[s] == '1') << "code " << row.Code << " state " << s;
            EXPECT_EQ(step.Next, row.Next) << "code " << row.Code << " state " << s;
        }
}

// A blank partner hands a trade to no one known; a blank character holds nothing; neither
// is a holder the line accepts.
TEST(CustodyRule, BlankNamesAreNoOne) {
    for (const std::int32_t give : {909, 931}) {
        EXPECT_EQ(StepCustody(kHeldX, {.Action = give, .Char = X}).Next, kUnknown);
        EXPECT_FALSE(StepCustody(kHeldX, {.Action = give, .Char = X}).Conflict);
        EXPECT_TRUE(StepCustody(kHeldO, {.Action = give, .Char = X}).Conflict);
    }
    for (const std::int32_t get : {910, 932}) {
        EXPECT_EQ(StepCustody(kHeldO, {.Action = get, .Char = X}).Next, kHeldX);
        EXPECT_TRUE(StepCustody(kHeldO, {.Action = get, .Char = X}).Conflict);
    }
    EXPECT_EQ(StepCustody(kGround, {.Action = 906}).Next, kUnknown);
    EXPECT_TRUE(StepCustody(kHeldX, {.Action = 908}).Conflict);  // held by X, dropped by no one
    EXPECT_EQ(StepCustody(kUnknown, {.Action = 917}).Next, kUnknown);
}

TEST(CustodyRule, StacksAreNeverJudged) {
    for (const auto& [type, amount, stack] : std::vector<std::tuple<int, int, bool>>{
             {57, 1, true}, {57, -1, true}, {80, 2, true}, {80, -5, true}, {80, 0, true},
             {80, 1, false}, {80, -1, false}})
        EXPECT_EQ(IsStack(type, amount), stack) << type << " " << amount;
    for (const TRow& row : kRows)
        for (const TCustodyState& state : kStates) {
            const TCustodyStep step = StepCustody(state, {.Action = row.Code, .Char = X, .Peer = P, .Stack = true});
            EXPECT_FALSE(step.Conflict);
            EXPECT_EQ(step.Next, kUnknown);
        }
}

TEST(CustodyRule, NamesCompareTrimmedAndLowerCased) {
    const TNameKeys names(TCodePage::Default());
    const TNameKey alice = names.Of("Alice");
    EXPECT_EQ(names.Of("  ALICE "), alice);
    EXPECT_NE(names.Of("Alicia"), alice);
    EXPECT_NE(names.Of("Alic"), alice);
    EXPECT_EQ(names.Of("\xC2\xC5\xC4\xDC\xCC\xC0"), names.Of("\xE2\xE5\xE4\xFC\xEC\xE0"));  // ВЕДЬМА, ведьма
    EXPECT_NE(names.Of("\xE2\xE5\xE4\xFC\xEC\xE0"), names.Of("\xE2\xE5\xE4\xFC\xEC"));
    EXPECT_EQ(names.Of("   "), kNoName);
    EXPECT_EQ(names.Of(""), kNoName);
}

// --- the tracker: lines of items in order ---

TLogRecord Record(const test::TLine& line) {
    TLogRecord rec;
    DecodeLine(rec, MakeLine(line));
    return rec;
}

// The lines that conflict, by their number from 1.
std::vector<int> Conflicts(const std::vector<test::TLine>& lines) {
    TCustodyTracker tracker(TCodePage::Default(), {}, 0);
    std::vector<int> found;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (tracker.Step(Record(lines[i]), {0, i + 1, 0})) found.push_back(static_cast<int>(i + 1));
    return found;
}

// The two lines of a deal may come in either order; a third character's line may not.
TEST(CustodyTracker, TradeLinesInEitherOrder) {
    const test::TLine buy{.Action = 901, .Name = "Alice", .ItemId = 7};
    const test::TLine give{.Action = 909, .Name = "Alice", .Peer = "Bob", .ItemId = 7};
    const test::TLine get{.Action = 910, .Name = "Bob", .Peer = "Alice", .ItemId = 7};
    const test::TLine drop{.Action = 908, .Name = "bob ", .ItemId = 7};
    EXPECT_TRUE(Conflicts({buy, give, get, drop}).empty());
    EXPECT_TRUE(Conflicts({buy, get, give, drop}).empty());
    const test::TLine storeSell{.Action = 931, .Name = "Alice", .Peer = "Bob", .ItemId = 7};
    const test::TLine storeBuy{.Action = 932, .Name = "Bob", .Peer = "Alice", .ItemId = 7};
    EXPECT_TRUE(Conflicts({buy, storeBuy, storeSell, drop}).empty());
    const test::TLine carolGets{.Action = 910, .Name = "Carol", .Peer = "Dave", .ItemId = 7};
    EXPECT_EQ(Conflicts({buy, carolGets}), std::vector<int>{2});
}

// Items are judged each on its own; ids 0 are never items; every conflicting line is one.
TEST(CustodyTracker, ItemsApartAndEveryConflict) {
    EXPECT_EQ(Conflicts({
                  {.Action = 908, .Name = "Alice", .ItemId = 1},
                  {.Action = 906, .Name = "Bob", .ItemId = 2},
                  {.Action = 906, .Name = "Bob", .ItemId = 1},
                  {.Action = 906, .Name = "Carol", .ItemId = 1},  // Bob holds it
                  {.Action = 906, .Name = "Dave", .ItemId = 1},   // Carol does
                  {.Action = 908, .Name = "Alice", .ItemId = 0},
                  {.Action = 908, .Name = "Bob", .ItemId = 0},
                  {.Action = 903, .Name = "Dave", .ItemId = 1},   // warehouse: unknown after it
                  {.Action = 906, .Name = "Eve", .ItemId = 1},
              }),
              (std::vector<int>{4, 5}));
}

// A planted set: items live a lawful life (bought, worn, traded in either order, dropped,
// picked up, sold, bought back, in and out of the warehouse, among adena lines), some get one
// line planted where their holder holds them: a pick-up by another character.
struct TPlantedSet {
    std::vector<std::string> Lines;
    std::set<std::int32_t> Planted;
};

TPlantedSet MakePlantedSet(int items, unsigned seed) {
    std::mt19937 random(seed);
    const std::vector<std::string> names = {"Alice", "Bob", "Carol", "Dave", "Eve", "Frank", "Gus"};
    const auto name = [&] { return names[random() % names.size()]; };
    std::vector<std::vector<test::TLine>> lives;
    TPlantedSet set;
    for (int i = 0; i < items; ++i) {
        const std::int32_t id = 1000 + i;
        std::string a = name(), b = name(), c = name();
        while (b == a) b = name();
        while (c == b) c = name();
        std::vector<test::TLine> life = {
            {.Action = 901, .Name = a, .ItemId = id},
            {.Action = 917, .Name = a, .ItemId = id},
        };
        if (random() % 2) life.push_back({.Action = 909, .Name = a, .Peer = b, .ItemId = id}),
                          life.push_back({.Action = 910, .Name = b, .Peer = a, .ItemId = id});
        else life.push_back({.Action = 910, .Name = b, .Peer = a, .ItemId = id}),
             life.push_back({.Action = 909, .Name = a, .Peer = b, .ItemId = id});
        life.push_back({.Action = 908, .Amount = -1, .Name = b, .ItemId = id});
        life.push_back({.Action = 906, .Name = c, .ItemId = id});
        life.push_back({.Action = 903, .Name = c, .ItemId = id});
        life.push_back({.Action = 902, .Amount = -1, .Name = c, .ItemId = id});
        life.push_back({.Action = 901, .Name = a, .ItemId = id});
        if (i % 7 == 3) {
            // After the purchase, the wearing or the pick-up: someone else picks it up.
            const std::size_t after = std::vector<std::size_t>{0, 1, 5}[random() % 3];
            const std::string& holder = life[after].Name;
            std::string other = name();
            while (other == holder) other = name();
            life.insert(life.begin() + static_cast<long>(after) + 1, {.Action = 906, .Name = other, .ItemId = id});
            set.Planted.insert(id);
        }
        lives.push_back(std::move(life));
    }
    // Interleaved at random, each item's lines in their order, with adena stacks between.
    std::vector<std::size_t> next(lives.size(), 0);
    std::vector<std::size_t> open(lives.size());
    for (std::size_t i = 0; i < open.size(); ++i) open[i] = i;
    while (!open.empty()) {
        const std::size_t k = random() % open.size();
        auto& life = lives[open[k]];
        set.Lines.push_back(MakeLine(life[next[open[k]]++]));
        if (next[open[k]] == life.size()) open.erase(open.begin() + static_cast<long>(k));
        if (random() % 5 == 0)
            set.Lines.push_back(MakeLine({.Action = 906, .ItemType = 57, .Amount = 300, .Name = name(), .ItemId = 9}));
    }
    return set;
}

struct TDuplicatesRun {
    std::vector<std::string> Lines;  // the listing left out
    std::uint64_t Signs = 0;
    int Passes = 0;
    std::size_t PeakBytes = 0;
};

TDuplicatesRun FindDuplicates(const test::TTempDir& dir, std::size_t budget, unsigned threads = 0) {
    TDuplicateSearch search(TSearchOptions{}, budget);
    if (threads) search.SetDecodeThreads(threads);
    test::TCollect out;
    search.Run(dir.Str(), out, nullptr);
    return {out.Reports(), search.SignCount(), search.Passes(), search.PeakBytes()};
}

// The item ids of the warned lines.
std::set<std::int32_t> WarnedItems(const std::vector<std::string>& lines) {
    std::set<std::int32_t> ids;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i] == "!!!!!!! Warning : Possible duplicate item !") {
            const std::string& line = lines[i - 1];
            ids.insert(std::stoi(line.substr(line.rfind("[id: ") + 5)));
        }
    return ids;
}

// Found exactly, however small the budget: the same lines, in the order of the conflicts.
TEST(DuplicateSearch, FindsExactlyThePlantedItemsWithinAnyBudget) {
    const TPlantedSet set = MakePlantedSet(600, 26);
    ASSERT_GT(set.Planted.size(), 50u);
    test::TTempDir dir;
    // Over three files: an item's lines and conflicts cross them.
    const std::size_t third = set.Lines.size() / 3;
    dir.WriteLines("a_cached.log", {set.Lines.begin(), set.Lines.begin() + static_cast<long>(third)});
    dir.WriteLines("b_cached.log", {set.Lines.begin() + static_cast<long>(third), set.Lines.begin() + static_cast<long>(2 * third)});
    dir.WriteLines("c_cached.log", {set.Lines.begin() + static_cast<long>(2 * third), set.Lines.end()});

    const TDuplicatesRun big = FindDuplicates(dir, TDuplicateSearch::kDefaultBudget);
    EXPECT_EQ(big.Passes, 1);
    EXPECT_EQ(big.Signs, set.Planted.size());
    EXPECT_EQ(WarnedItems(big.Lines), set.Planted);
    // Each item: its line before, the planted pick-up, the warning, an empty line.
    ASSERT_EQ(big.Lines.size(), 4 * set.Planted.size());
    for (std::size_t i = 0; i < big.Lines.size(); i += 4) {
        EXPECT_NE(big.Lines[i + 1].find(" get item 80 (1) [id: "), std::string::npos) << big.Lines[i + 1];
        EXPECT_EQ(big.Lines[i].substr(big.Lines[i].rfind("[id: ")), big.Lines[i + 1].substr(big.Lines[i + 1].rfind("[id: ")));
    }

    constexpr std::size_t kTiny = 4096;
    const TDuplicatesRun tiny = FindDuplicates(dir, kTiny, 1);
    EXPECT_GT(tiny.Passes, 4);
    EXPECT_LE(tiny.PeakBytes, kTiny);
    EXPECT_EQ(tiny.Lines, big.Lines);
}

// A lawful drop and pick-up: nothing found, nothing written.
TEST(DuplicateSearch, NothingFoundInALawfulLog) {
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", {MakeLine({.Action = 908, .Name = "Alice", .ItemId = 5}),
                                    MakeLine({.Action = 906, .Name = "Bob", .ItemId = 5})});
    const TDuplicatesRun run = FindDuplicates(dir, TDuplicateSearch::kDefaultBudget);
    EXPECT_EQ(run.Signs, 0u);
    EXPECT_TRUE(run.Lines.empty());
}

// Every line a new item and a new character: the states and the names stay in the budget.
TEST(DuplicateSearch, EveryLineANewItemStaysInBudget) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 20000; ++i)
        lines.push_back(MakeLine({.Action = 906, .Name = "char" + std::to_string(i), .ItemId = i}));
    lines.push_back(MakeLine({.Action = 906, .Name = "Thief", .ItemId = 777}));
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    constexpr std::size_t kBudget = 64 * 1024;
    const TDuplicatesRun run = FindDuplicates(dir, kBudget, 1);
    EXPECT_LE(run.PeakBytes, kBudget);
    EXPECT_GT(run.Passes, 8);
    EXPECT_EQ(WarnedItems(run.Lines), std::set<std::int32_t>{777});
}

// The signs' lines are read back from the files: lines shorter and longer than what is read
// at a time, next to each other and far apart, come back whole, as the item's history (which
// decodes them while reading) shows them.
TEST(DuplicateSearch, LinesOfAnyLengthAreReadBackWhole) {
    const std::vector<std::size_t> lengths = {10, 500, 520, 1100, 3000, 20000};
    std::vector<std::string> lines;
    TSearchOptions options;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int id = 500 + static_cast<int>(i);
        const std::string info(lengths[i], static_cast<char>('a' + i));
        lines.push_back(MakeLine({.Name = "Alice", .Info = info, .ItemId = id}));
        for (std::size_t k = 0; k < i * 40; ++k)
            lines.push_back(MakeLine({.Name = "Filler", .ItemId = 100000 * id + static_cast<int>(k) + 1}));
        lines.push_back(MakeLine({.Name = "Bob", .Info = info, .ItemId = id}));  // Alice holds it
        options.ItemIds.push_back(id);
    }
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    TLogParser history(options);
    test::TCollect out;
    history.Run(dir.Str(), out, nullptr);
    ASSERT_EQ(out.Reports().size(), 4 * lengths.size());
    EXPECT_EQ(FindDuplicates(dir, TDuplicateSearch::kDefaultBudget).Lines, out.Reports());
}

// What each record tells of its line: the item, the file and line it came from, whether the
// duplicate warning follows it.
class TRecordOrigins : public ILogOutput {
public:
    using TOrigin = std::tuple<std::int32_t, std::uint32_t, std::uint64_t, bool>;
    void AddFileName(std::string_view, std::string_view) override {}
    void AddRecord(const TReportRecord& r) override {
        Records.emplace_back(r.Fields.ItemId, r.Origin.FileIndex, r.Origin.LineNumber, r.Warning == TWarning::Duplicate);
    }
    std::vector<TOrigin> Records;
};

// Thousands of items, written in several runs and batches, their lines before the conflicts
// in another order than the conflicts and in the other file: each item comes in the order of
// its conflict, its two lines as its history shows them, each with its own file and line.
TEST(DuplicateSearch, ManyItemsInTheOrderOfTheirConflicts) {
    constexpr int kItems = 6000;
    std::vector<std::int32_t> ids(kItems);
    for (int i = 0; i < kItems; ++i) ids[i] = i + 1;
    std::mt19937 random(26);
    std::vector<std::string> got, taken;  // Alice gets each item, then Bob gets them again
    std::map<std::int32_t, std::uint64_t> gotAt;
    std::shuffle(ids.begin(), ids.end(), random);
    for (const std::int32_t id : ids) {
        got.push_back(MakeLine({.Action = 906, .Name = "Alice", .ItemId = id}));
        gotAt[id] = got.size();
    }
    std::shuffle(ids.begin(), ids.end(), random);
    for (const std::int32_t id : ids) taken.push_back(MakeLine({.Action = 906, .Name = "Bob", .ItemId = id}));
    test::TTempDir dir;
    dir.WriteLines("a_cached.log", got);
    dir.WriteLines("b_cached.log", taken);

    TSearchOptions options;
    options.ItemIds = ids;
    TLogParser history(options);
    test::TCollect out;
    history.Run(dir.Str(), out, nullptr);
    const std::vector<std::string> lines = out.Reports();
    const auto id = [](const std::string& line) { return std::stoi(line.substr(line.rfind("[id: ") + 5)); };
    std::map<std::int32_t, std::string> before;
    for (std::size_t i = 0; i < kItems; ++i) before[id(lines[i])] = lines[i];
    ASSERT_EQ(lines.size(), kItems + 3u * kItems);
    std::vector<std::string> expected;
    for (std::size_t i = kItems; i < lines.size(); i += 3) {  // Bob's line, the warning, an empty line
        expected.push_back(before.at(id(lines[i])));
        expected.insert(expected.end(), lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i) + 3);
    }
    std::vector<TRecordOrigins::TOrigin> origins;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        origins.emplace_back(ids[k], 0, gotAt.at(ids[k]), false);
        origins.emplace_back(ids[k], 1, k + 1, true);
    }

    constexpr std::size_t kSmall = 1 << 20;  // batches of 4,096 items
    for (const std::size_t budget : {TDuplicateSearch::kDefaultBudget, kSmall}) {
        EXPECT_EQ(FindDuplicates(dir, budget).Lines, expected) << budget;
        TDuplicateSearch search(TSearchOptions{}, budget);
        TRecordOrigins records;
        search.Run(dir.Str(), records, nullptr);
        EXPECT_EQ(records.Records, origins) << budget;
    }
}

// In a history the conflicting line is flagged, as other warnings are; a date range leaves
// the lines outside it out of the rule.
TEST(ItemHistory, FlagsEachConflictingLine) {
    const std::vector<std::string> lines = {
        MakeLine({.Date = "10/31/2026 10:00:00", .Action = 906, .Name = "Zed", .ItemId = 5}),
        MakeLine({.Action = 908, .Amount = -1, .Name = "Alice", .ItemId = 5}),
        MakeLine({.Action = 906, .Name = "Bob", .ItemId = 5}),
        MakeLine({.Action = 906, .Name = "Carol", .ItemId = 5}),
    };
    test::TTempDir dir;
    dir.WriteLines("x_cached.log", lines);
    TSearchOptions options;
    options.ItemIds = {5};
    const auto history = [&] {
        TLogParser parser(options);
        test::TCollect out;
        parser.Run(dir.Str(), out, nullptr);
        return out.Reports();
    };
    const std::string t = "01/11/2026 10:00:00 : char ";
    const std::string warning = "!!!!!!! Warning : Possible duplicate item !";
    EXPECT_EQ(history(), (std::vector<std::string>{
                             "31/10/2026 10:00:00 : char Zed (Elf Mystic) get item 80 (1) [id: 5]",
                             t + "Alice (Elf Mystic) dropped item 80 (1) [id: 5]", warning, "",
                             t + "Bob (Elf Mystic) get item 80 (1) [id: 5]",
                             t + "Carol (Elf Mystic) get item 80 (1) [id: 5]", warning, ""}));
    options.From = TLogDate{1, 11, 2026};
    EXPECT_EQ(history(), (std::vector<std::string>{
                             t + "Alice (Elf Mystic) dropped item 80 (1) [id: 5]",
                             t + "Bob (Elf Mystic) get item 80 (1) [id: 5]",
                             t + "Carol (Elf Mystic) get item 80 (1) [id: 5]", warning, ""}));
}

}  // namespace

// A stop asked for while the signs are written ends the writing too, within a run of them.
TEST(DuplicateSearch, AStopWhileWritingEndsIt) {
    constexpr int kItems = 6000;
    std::vector<std::string> got, taken;  // Alice gets each item, then Bob gets it again
    for (int id = 1; id <= kItems; ++id) {
        got.push_back(MakeLine({.Action = 906, .Name = "Alice", .ItemId = id}));
        taken.push_back(MakeLine({.Action = 906, .Name = "Bob", .ItemId = id}));
    }
    test::TTempDir dir;
    dir.WriteLines("a_cached.log", got);
    dir.WriteLines("b_cached.log", taken);

    class TStopAfter : public TRecordOrigins {
    public:
        explicit TStopAfter(std::stop_source& stop) : FStop(stop) {}
        void AddRecord(const TReportRecord& r) override {
            TRecordOrigins::AddRecord(r);
            if (Records.size() == 100) FStop.request_stop();
        }

    private:
        std::stop_source& FStop;
    };
    std::stop_source stop;
    TStopAfter records(stop);
    TDuplicateSearch(TSearchOptions{}, TDuplicateSearch::kDefaultBudget).Run(dir.Str(), records, nullptr, stop.get_token());
    EXPECT_GE(records.Records.size(), 100u);
    EXPECT_LT(records.Records.size(), std::size_t{kItems});  // all would be two records an item
}
