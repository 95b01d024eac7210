#pragma once
// The text report: the readable line of each record, and the warning lines after it. Both
// front ends write it through TTextPrinter.
#include <string>
#include <string_view>

#include "ReportRecord.h"
#include "SearchSink.h"

namespace varn {

// What the text report shows beyond its specified lines.
struct TTextOptions {
    bool ShowPartner = false;  // the second character of a line that has one, after the line
};

class TTextPrinter {
public:
    explicit TTextPrinter(TTextOptions options = {}) : FOptions(options) {}

    // "DD/MM/YYYY TIME : char NAME (INFO) dropped item TYPE (AMOUNT) [id: ID]"; for a code
    // without a report case (in an item history) `... (INFO) action 912 "DESCRIPTION" item
    // TYPE ...`, or `action CODE item` without a description. In the code page; valid until
    // the next call.
    std::string_view Line(const TReportRecord& record);
    // The line written after a report line that needs a warning (an empty line follows it).
    static std::string_view WarningText(TWarning warning);

    // Hands out the text lines of a record: its line, then, with a warning, the warning and
    // an empty line.
    template <class Take>
    void Lines(const TReportRecord& record, Take&& take) {
        take(Line(record));
        if (record.Warning == TWarning::None) return;
        take(WarningText(record.Warning));
        take(std::string_view());
    }

private:
    TTextOptions FOptions;
    std::string FLine;  // reused for every line
};

// An output that takes the text report line by line (in the code page), each line with the
// origin of its record.
class TTextLineOutput : public ILogOutput {
public:
    explicit TTextLineOutput(TTextOptions options = {}) : FPrinter(options) {}
    void AddRecord(const TReportRecord& record) final {
        FPrinter.Lines(record, [&](std::string_view line) { AddLine(line, record.Origin); });
    }
    virtual void AddLine(std::string_view line, const TLineOrigin& origin) = 0;

private:
    TTextPrinter FPrinter;
};

}  // namespace varn
