#pragma once
// The readable report line of a selected log line, and the fields it is made of.
#include <cstdint>
#include <string>
#include <string_view>

#include "LineSelector.h"
#include "LogRecord.h"
#include "ReportEntry.h"

namespace varn {

// The words of a case's action text: "dropped item" of ") dropped item ".
std::string_view ActionWords(const TReportCase& c);

// The fields of a shown line; they view the record. description: the action's, for a line
// without a case (in an item history).
TReportFields ReportFields(const TLogRecord& rec, const TReportedLine& reported,
                           std::string_view description = {});

class TReportFormatter {
public:
    // "DD/MM/YYYY TIME : char NAME (INFO) dropped item TYPE (AMOUNT) [id: ID]"; for a code
    // without a report case (in an item history) `... (INFO) action 912 "DESCRIPTION" item
    // TYPE ...`, or `action CODE item` without a description. Valid until the next call.
    std::string_view Line(const TReportFields& fields);
    // A shown line whole: its fields, its line, the warning after it and where it came from.
    // Valid until the next call.
    TReportEntry Entry(const TLogRecord& rec, const TReportedLine& reported, std::string_view description,
                       TWarning warning, const TLineOrigin& origin);
    // The line written after a reported line that needs a warning (an empty line follows it).
    static std::string_view WarningLine(TWarning warning);

private:
    std::string FLine;  // reused for every line
};

}  // namespace varn
