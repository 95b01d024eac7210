/*
 * Reads dates in three ten-character layouts into TLogDate, checking that the day exists in its
 * month. Also turns a packed day key plus an "h:m:s" time into seconds on one continuous day
 * count, so the times of two lines can be subtracted.
 */
#include "LogDate.h"

#include <algorithm>

namespace varn {

namespace {

bool ReadDigits(std::string_view text, int& value) {
    value = 0;
    for (const char c : text) {
        // Empty text reads as 0; any non-digit fails.
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 1900 is not a leap year, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Where a ten-character date has its separators and its day, month and year.
struct TDateLayout {
    char Separator;
    std::size_t Sep1, Sep2, DayAt, MonthAt, YearAt;
};

// Nullopt unless the separators stand in place, the numbers are digits and the day exists.
std::optional<TLogDate> ReadDate(std::string_view text, const TDateLayout& layout) {
    // The size is checked first, so every index in the layout falls inside text.
    if (text.size() != 10 || text[layout.Sep1] != layout.Separator || text[layout.Sep2] != layout.Separator)
        return std::nullopt;
    TLogDate date;
    if (!ReadDigits(text.substr(layout.DayAt, 2), date.Day) || !ReadDigits(text.substr(layout.MonthAt, 2), date.Month) ||
        !ReadDigits(text.substr(layout.YearAt, 4), date.Year))
        return std::nullopt;
    if (date.Year < 1 || date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > DaysInMonth(date.Month, date.Year))
        return std::nullopt;
    return date;
}

// Days from 1 March of year 0 (Howard Hinnant's days-from-civil), for any year.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Example: 1 March 2000 gives era 5, yoe 0 and doy 0, so the result is 5 * 146097 = 730485.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

}  // namespace

std::int64_t LineSeconds(std::int32_t dateKey, std::string_view time) {
    // The shifts unpack the key as the year above bit 8, the month in bits 5 to 8 and the day in
    // bits 0 to 4.
    const std::int64_t days = DaysFromCivil(dateKey >> 9, (dateKey >> 5) & 15, dateKey & 31);
    std::int64_t seconds = 0;
    for (int piece = 0; piece < 3; ++piece) {
        const std::size_t colon = time.find(':');
        int value = 0;
        // Each piece reads at most two digits, and a missing or non-digit piece counts as 0:
        // "12:34:56" gives 12*3600 + 34*60 + 56 = 45296.
        if (!ReadDigits(time.substr(0, std::min<std::size_t>(colon, 2)), value)) value = 0;
        seconds = seconds * 60 + value;
        time = colon == std::string_view::npos ? std::string_view() : time.substr(colon + 1);
    }
    return days * 86400 + seconds;
}

std::optional<TLogDate> ParseLogDate(std::string_view text) {
    // Day first: "DD/MM/YYYY".
    return ReadDate(text, {'/', 2, 5, 0, 3, 6});
}

std::optional<TLogDate> ParseIsoDate(std::string_view text) {
    // "YYYY-MM-DD".
    return ReadDate(text, {'-', 4, 7, 8, 5, 0});
}

std::optional<TLogDate> ParseRawLogDate(std::string_view text) {
    // Month first, "MM/DD/YYYY"; only the text before the first blank or comma is read.
    return ReadDate(text.substr(0, text.find_first_of(" ,")), {'/', 2, 5, 3, 0, 6});
}

}  // namespace varn
