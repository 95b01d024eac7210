#pragma once
// The partners summary of a case: in place of the report lines, one row for every other
// character the searched ones dealt with (trades, private-store deals, pick-ups of their
// items, the adena that moved, the first and last time), then the report lines per action.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CodePage.h"
#include "NickNames.h"
#include "RecordPrinters.h"
#include "ReportRecord.h"

namespace varn {

// What the searched characters did with one other character.
struct TPartnerRow {
    std::string Name;  // trimmed, as first seen, in the code page
    std::int64_t TradesTo = 0, TradesFrom = 0;        // trades given to it, received from it
    std::int64_t StoreSoldTo = 0, StoreBoughtFrom = 0;  // private-store deals
    std::int64_t PickedUp = 0, Warnings = 0;          // pick-ups of their items, warned of
    std::int64_t AdenaTo = 0, AdenaFrom = 0;          // by trade, store and picked-up drops
    std::string First, Last;                          // "DD/MM/YYYY HH:MM:SS"
};

// The rows' field names, in the order of their fields.
inline constexpr std::string_view kPartnerFields[] = {
    "partner", "trades_to", "trades_from", "store_sold_to", "store_bought_from", "picked_up",
    "warnings", "adena_to", "adena_from", "first", "last"};
inline constexpr std::string_view kActionCountFields[] = {"action", "action_text", "lines"};

class TPartnerSummary {
public:
    // nickNames: the searched characters, in the code page.
    TPartnerSummary(std::string_view nickNames, const TCodePage& codePage);
    void Add(const TReportRecord& record);

    // By name, case ignored.
    std::vector<const TPartnerRow*> Rows() const;
    struct TActionCount {
        std::int32_t Action;
        std::string Text;
        std::int64_t Lines;
    };
    // By action code.
    std::vector<TActionCount> ActionCounts() const;

private:
    TPartnerRow& Row(std::string_view storedName, const TReportFields& f);
    // A transfer from giver to receiver: false when its other side was counted already.
    bool CountOnce(bool store, bool giverSide, std::string_view giver, std::string_view receiver,
                   const TReportFields& f);
    void AddTransfer(const TReportRecord& record, bool store, bool actorGives);

    TCodePage FCodePage;
    TNickNameSet FNickNames;
    std::unordered_map<std::string, TPartnerRow> FRows;  // by lower-cased name
    std::map<std::int32_t, TActionCount> FActions;
    // Transfers counted from one side whose other side has not come yet: count by key.
    std::unordered_map<std::string, std::int64_t> FOpenSides;
    std::string FKey;  // built in place for each lookup, so that a lookup allocates nothing
};

// Writes the summary after the last record: an aligned table in the text format (after the
// file listing), or records of the partners and then of the actions in TSV (two tables,
// each with its header, an empty line between) and JSON Lines.
std::unique_ptr<IRecordPrinter> MakeSummaryPrinter(std::optional<TRecordFormat> format,
                                                   std::string_view nickNames, TCodePage codePage);

}  // namespace varn
