#pragma once
// Report lines as records for scripts and spreadsheets: tab-separated values with a header
// row, or JSON Lines. One record per report line, its warning a field of it; the file
// listing makes no record. UTF-8 throughout.
#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "ReportEntry.h"

namespace varn {

enum class TRecordFormat { Tsv, JsonLines };

// The field names, in the order of a record's fields.
inline constexpr std::string_view kRecordFields[] = {
    "date", "time", "char", "char_info", "peer", "peer_info", "action", "action_text",
    "item_type", "amount", "item_id", "file", "line", "warning"};

// What comes before the first record: TSV's header row (with its line end); nothing for
// JSON Lines.
std::string RecordHeader(TRecordFormat format);

// Appends the record of a report line, its line end included. Log texts are converted from
// the code page; file is the name of the line's file (as listed), as file-system text.
void AppendRecord(std::string& out, TRecordFormat format, const TReportEntry& entry,
                  std::string_view file, const TCodePage& codePage);

// The fields of a TSV record (one line of AppendRecord's TSV, without its line end), its
// escapes undone: what a window keeps of a record and shows field by field.
std::vector<std::string> SplitTsvRecord(std::string_view record);

// Appends the JSON Lines record of a TSV record (as above): the same bytes AppendRecord
// writes in JSON Lines for the report line the TSV record was written from.
void AppendJsonFromTsv(std::string& out, std::string_view record);

}  // namespace varn
