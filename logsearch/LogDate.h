#pragma once
// A day as the report lines show it, DD/MM/YYYY, and its order among the logs' dates.
#include <cstdint>
#include <optional>
#include <string_view>

namespace varn {

struct TLogDate {
    int Day = 1;
    int Month = 1;
    int Year = 1;

    // The key the decoding gives a line's date: day + 32 × month + 512 × year. Keys of real
    // dates sort as the dates do.
    std::int32_t Key() const { return Day + 32 * Month + 512 * Year; }
    bool operator==(const TLogDate&) const = default;
};

// "DD/MM/YYYY", two digits, two digits, four digits, a day that exists in that month;
// nullopt for anything else.
std::optional<TLogDate> ParseLogDate(std::string_view text);
// "YYYY-MM-DD", the ISO form, with the same checks.
std::optional<TLogDate> ParseIsoDate(std::string_view text);
// "MM/DD/YYYY" as a log line writes it, month first; what follows a blank or a comma (the
// time, the next column) is not looked at. The same checks.
std::optional<TLogDate> ParseRawLogDate(std::string_view text);

// A line's moment in seconds from a fixed day, to measure how far apart two lines are: its
// date key (TLogDate::Key) and its time ("HH:MM:SS"; a piece that is not digits counts 0).
std::int64_t LineSeconds(std::int32_t dateKey, std::string_view time);

}  // namespace varn
