#pragma once
// The readable report line of a selected log line, and the fields it is made of.
#include <cstdint>
#include <string>
#include <string_view>

#include "LineSelector.h"
#include "LogRecord.h"

namespace varn {

// What a report line shows, field by field; texts in the log's code page, as stored.
struct TReportFields {
    std::string_view Date;        // DD/MM/YYYY
    std::string_view Time;
    std::string_view CharName;
    std::string_view CharInfo;
    std::int32_t Action = 0;
    std::string_view ActionText;  // ") dropped item "
    std::int32_t ItemType = 0;
    std::int32_t Amount = 0;      // as the line shows it: stored or with its sign reversed
    std::int32_t ItemId = 0;
};

// The fields of a line that its case reports; they view the record.
TReportFields ReportFields(const TLogRecord& rec, const TReportedLine& reported);

class TReportFormatter {
public:
    // "DD/MM/YYYY TIME : char NAME (INFO) dropped item TYPE (AMOUNT) [id: ID]"; valid until
    // the next call.
    std::string_view Line(const TReportFields& fields);
    // The line written after a reported line that needs a warning (an empty line follows it).
    static std::string_view WarningLine(TWarning warning);

private:
    std::string FLine;  // reused for every line
};

}  // namespace varn
