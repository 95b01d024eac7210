/*
 * Builds a partners summary from report records and prints it. Every record adds to its action's
 * count; trades, store deals and pick-ups go to the row of the character on the other side from
 * the searched ones, keyed by its trimmed, lower-cased name. Both sides of a transfer are logged,
 * so CountOnce pairs them by giver, receiver, item type, amount and kind, and each transfer counts
 * once. The printer takes every record and writes only at End.
 */
#include "PartnerSummary.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ItemTypeFilter.h"
#include "Platform.h"
#include "ReportCases.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// Widened before llabs, so the lowest int32 amount, -2147483648, gives 2147483648 instead of
// overflowing.
std::int64_t Magnitude(std::int32_t amount) { return std::llabs(std::int64_t{amount}); }

// Characters (code points) of UTF-8 text: what a terminal gives a column.
std::size_t Width(std::string_view utf8) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte Cyrillic
    // letter takes one column.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An aligned table of UTF-8 cells: the first column left-aligned, the others right-aligned
// up to the last two (times), left-aligned.
void AppendTable(std::string& out, const std::vector<std::vector<std::string>>& rows,
                 std::size_t leftFrom) {
    // Each column's width is its widest cell over all rows, the header row included.
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string pad(widths[c] - Width(row[c]), ' ');
            if (c > 0) line += "  ";
            // Columns from leftFrom on are left-aligned: 9 in the partner table puts first and
            // last (columns 9 and 10) left and the counts right.
            const bool left = c == 0 || c >= leftFrom;
            line += left ? row[c] + pad : pad + row[c];
        }
        // A left-aligned last cell is padded too, so the trailing blanks are cut.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
}

// Feeds every record to a TPartnerSummary and writes only at End; file names are listed in the
// text format alone.
class TSummaryPrinter : public IRecordPrinter {
public:
    TSummaryPrinter(std::optional<TRecordFormat> format, std::string_view nickNames, TCodePage codePage)
        : FFormat(format), FCodePage(std::move(codePage)), FSummary(nickNames, FCodePage) {}
    void FileName(std::string& out, std::string_view name) override {
        if (!FFormat) out.append(platform::ForDisplay(name)).push_back('\n');
    }
    // Writes nothing per record: the tables need every record first.
    void Record(std::string& /*out*/, const TReportRecord& record, std::string_view /*file*/) override {
        FSummary.Add(record);
    }
    void End(std::string& out) override {
        if (FFormat) WriteRecords(out, *FFormat);
        else WriteText(out);
    }

private:
    std::string Utf8(std::string_view codePageText) const { return FCodePage.ToUtf8(codePageText); }

    void WriteText(std::string& out) const {
        std::vector<std::vector<std::string>> table{{"partner", "trades to", "trades from", "store sold to",
                                                     "store bought from", "picked up", "warnings", "adena to",
                                                     "adena from", "first", "last"}};
        for (const TPartnerRow* r : FSummary.Rows())
            table.push_back({Utf8(r->Name), std::to_string(r->TradesTo), std::to_string(r->TradesFrom),
                             std::to_string(r->StoreSoldTo), std::to_string(r->StoreBoughtFrom),
                             std::to_string(r->PickedUp), std::to_string(r->Warnings),
                             std::to_string(r->AdenaTo), std::to_string(r->AdenaFrom), r->First, r->Last});
        AppendTable(out, table, 9);
        out += '\n';
        // The second table: each action code with its text and how many records had it.
        std::vector<std::vector<std::string>> actions{{"action", "lines"}};
        for (const auto& a : FSummary.ActionCounts())
            actions.push_back({std::to_string(a.Action) + " " + Utf8(a.Text), std::to_string(a.Lines)});
        AppendTable(out, actions, 2);
    }

    void WriteRecords(std::string& out, TRecordFormat format) const {
        out += RecordHeader(format, kPartnerFields);
        for (const TPartnerRow* r : FSummary.Rows()) {
            TRecordWriter w(out, format, FCodePage, kPartnerFields);
            w.LogText(r->Name);
            for (const std::int64_t n : {r->TradesTo, r->TradesFrom, r->StoreSoldTo, r->StoreBoughtFrom,
                                         r->PickedUp, r->Warnings, r->AdenaTo, r->AdenaFrom})
                w.Number(n);
            w.LogText(r->First);
            w.LogText(r->Last);
            w.End();
        }
        if (format == TRecordFormat::Tsv) out += '\n';
        out += RecordHeader(format, kActionCountFields);
        for (const auto& a : FSummary.ActionCounts()) {
            TRecordWriter w(out, format, FCodePage, kActionCountFields);
            w.Number(a.Action);
            w.LogText(a.Text);
            w.Number(a.Lines);
            w.End();
        }
    }

    std::optional<TRecordFormat> FFormat;
    // Declared before FSummary, so it is already set when the constructor hands it to FSummary.
    TCodePage FCodePage;
    TPartnerSummary FSummary;
};

}  // namespace

TPartnerSummary::TPartnerSummary(std::string_view nickNames, const TCodePage& codePage)
    : FCodePage(codePage), FNickNames(nickNames, codePage) {}

// Every record counts for its action; only transfers and pick-ups reach a partner row.
void TPartnerSummary::Add(const TReportRecord& record) {
    const TReportFields& f = record.Fields;
    TActionCount& count = FActions[f.Action];
    // The first record of an action sets its code and text; Lines is then 1, as the increment made
    // it.
    if (count.Lines++ == 0) count = {f.Action, std::string(f.ActionName), 1};
    switch (f.Action) {
        case kTradeGiveAction: AddTransfer(record, false, true); break;
        case kTradeGetAction: AddTransfer(record, false, false); break;
        case kStoreSellAction: AddTransfer(record, true, true); break;
        case kStoreBuyAction: AddTransfer(record, true, false); break;
        case kGetAction:
            // A pick-up in a case's report by someone else: an item, or adena, of theirs.
            if (!FNickNames.Contains(f.CharName)) {
                TPartnerRow& row = Row(f.CharName, f);
                ++row.PickedUp;
                if (record.Warning != TWarning::None) ++row.Warnings;
                // Picked-up adena counts in AdenaTo, with the adena given.
                if (f.ItemType == kAdenaType) row.AdenaTo += Magnitude(f.Amount);
            }
            break;
        default: break;
    }
}

void TPartnerSummary::AddTransfer(const TReportRecord& record, bool store, bool actorGives) {
    const TReportFields& f = record.Fields;
    // A transfer without a named partner has no row to go to.
    if (Trim(f.PeerName).empty()) return;
    const std::string_view giver = actorGives ? f.CharName : f.PeerName;
    const std::string_view receiver = actorGives ? f.PeerName : f.CharName;
    const bool oursGive = FNickNames.Contains(giver);
    // Exactly one side must be a searched character; the row is the other side's.
    if (oursGive == FNickNames.Contains(receiver)) return;  // among themselves, or among others
    if (!CountOnce(store, actorGives, giver, receiver, f)) return;
    TPartnerRow& row = Row(oursGive ? receiver : giver, f);
    // Only adena's amount is summed; any other item adds a deal but no adena.
    const std::int64_t adena = f.ItemType == kAdenaType ? Magnitude(f.Amount) : 0;
    if (oursGive) {
        ++(store ? row.StoreSoldTo : row.TradesTo);
        row.AdenaTo += adena;
    } else {
        ++(store ? row.StoreBoughtFrom : row.TradesFrom);
        row.AdenaFrom += adena;
    }
}

// Both sides of a transfer are logged (the giver's line and the receiver's, with the same
// item type and amount): the second one to come closes the first and is not counted.
bool TPartnerSummary::CountOnce(bool store, bool giverSide, std::string_view giver,
                                std::string_view receiver, const TReportFields& f) {
    // Kestrel gives Rook 100 adena by trade: the giver's line looks up "kestrel\0rook\0" with the
    // item type, " 100", "tr", finds no receiver's side, stores the key ending "tg" with count 1
    // and is counted; Rook's line then looks up that "tg" key, drops it to zero, erases it and is
    // not counted.
    FKey.clear();
    FCodePage.AppendLowerCase(FKey, Trim(giver));
    FKey.push_back('\0');
    FCodePage.AppendLowerCase(FKey, Trim(receiver));
    FKey.push_back('\0');
    AppendInt(FKey, f.ItemType);
    FKey += ' ';
    FKey += std::to_string(Magnitude(f.Amount));
    FKey += store ? 's' : 't';
    FKey += giverSide ? 'r' : 'g';  // the other side's
    const auto other = FOpenSides.find(FKey);
    if (other != FOpenSides.end()) {
        // Counts, not flags: two equal transfers logged side by side need two opposite lines to
        // close them.
        if (--other->second == 0) FOpenSides.erase(other);
        return false;
    }
    FKey.back() = giverSide ? 'g' : 'r';
    ++FOpenSides[FKey];
    return true;
}

// FKey is reused here, so CountOnce has to be done with it before Row is called.
TPartnerRow& TPartnerSummary::Row(std::string_view storedName, const TReportFields& f) {
    const std::string_view name = Trim(storedName);
    FKey.clear();
    FCodePage.AppendLowerCase(FKey, name);
    auto found = FRows.find(FKey);
    if (found == FRows.end()) found = FRows.emplace(FKey, TPartnerRow{}).first;
    TPartnerRow& row = found->second;
    // A new row takes the name as first spelled and this record's date and time as First; every
    // call moves Last to this record's.
    if (row.Name.empty() && row.First.empty()) {
        row.Name = name;
        row.First.assign(f.Date).append(1, ' ').append(f.Time);
    }
    row.Last.assign(f.Date).append(1, ' ').append(f.Time);
    return row;
}

// Sorts pointers to the map entries by their lower-cased key in byte order, so the rows come out
// by name, case ignored, without being copied.
std::vector<const TPartnerRow*> TPartnerSummary::Rows() const {
    std::vector<const std::pair<const std::string, TPartnerRow>*> byName;
    byName.reserve(FRows.size());
    for (const auto& entry : FRows) byName.push_back(&entry);
    std::sort(byName.begin(), byName.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<const TPartnerRow*> rows;
    rows.reserve(byName.size());
    for (const auto* entry : byName) rows.push_back(&entry->second);
    return rows;
}

std::vector<TPartnerSummary::TActionCount> TPartnerSummary::ActionCounts() const {
    std::vector<TActionCount> counts;
    // FActions is a std::map, so the counts come out by action code.
    for (const auto& [action, count] : FActions) counts.push_back(count);
    return counts;
}

std::unique_ptr<IRecordPrinter> MakeSummaryPrinter(std::optional<TRecordFormat> format,
                                                   std::string_view nickNames, TCodePage codePage) {
    return std::make_unique<TSummaryPrinter>(format, nickNames, std::move(codePage));
}

}  // namespace varn
