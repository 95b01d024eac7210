#pragma once
// Every way the command line writes a search: printers of records into UTF-8 text. The
// text report (the file listing, then the report lines and warnings), or one record per
// report line for scripts and spreadsheets: tab-separated values with a header row, or JSON
// Lines, its warning a field of it and the file listing no record.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "ReportRecord.h"
#include "TextReport.h"

namespace varn {

enum class TRecordFormat { Tsv, JsonLines };

// The field names of a report line's record, in the order of its fields.
inline constexpr std::string_view kRecordFields[] = {
    "date", "time", "char", "char_info", "peer", "peer_info", "action", "action_text",
    "item_type", "amount", "item_id", "file", "line", "warning"};

// Writes a search's output, in UTF-8, into the buffer its front end writes out.
class IRecordPrinter {
public:
    virtual ~IRecordPrinter() = default;
    // Before anything else.
    virtual void Begin(std::string& /*out*/) {}
    // One entry of the file listing, as file-system text.
    virtual void FileName(std::string& /*out*/, std::string_view /*name*/) {}
    // A report line; file is the name of its file (as listed), as file-system text.
    virtual void Record(std::string& out, const TReportRecord& record, std::string_view file) = 0;
    // After the last record, the search done or ended by an error.
    virtual void End(std::string& /*out*/) {}
};

// The text report in UTF-8.
std::unique_ptr<IRecordPrinter> MakeTextPrinter(TCodePage codePage, TTextOptions options = {});
// One record per report line.
std::unique_ptr<IRecordPrinter> MakeRecordPrinter(TRecordFormat format, TCodePage codePage);

// What comes before the first record: TSV's header row of these names (with its line end);
// nothing for JSON Lines.
std::string RecordHeader(TRecordFormat format, std::span<const std::string_view> names = kRecordFields);

// Writes the fields of one record one by one in either format, named by names.
class TRecordWriter {
public:
    TRecordWriter(std::string& out, TRecordFormat format, const TCodePage& codePage,
                  std::span<const std::string_view> names = kRecordFields);
    void LogText(std::string_view codePageText);
    void FileText(std::string_view fileSystemText);
    void Text(std::string_view utf8);
    void Number(std::int64_t value);
    void Null();  // JSON's null; an empty value in TSV
    void End();   // the record's line end; every name has had its field

private:
    void Name();  // the separator before a field, and in JSON its name

    std::string& FOut;
    TRecordFormat FFormat;
    const TCodePage& FCodePage;
    std::span<const std::string_view> FNames;
    std::string FUtf8;
    std::size_t FField = 0;
};

// Appends the record of a report line, its line end included.
void AppendRecord(std::string& out, TRecordFormat format, const TReportRecord& record,
                  std::string_view file, const TCodePage& codePage);

// The fields of a TSV record (a line of AppendRecord's TSV, without its line end), its
// escapes undone: how a window that keeps records as TSV reads them back.
std::vector<std::string> SplitTsvRecord(std::string_view record);

}  // namespace varn
