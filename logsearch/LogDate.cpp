#include "LogDate.h"

namespace varn {

namespace {

bool ReadDigits(std::string_view text, int& value) {
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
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

}  // namespace

std::optional<TLogDate> ParseLogDate(std::string_view text) {
    return ReadDate(text, {'/', 2, 5, 0, 3, 6});
}

std::optional<TLogDate> ParseIsoDate(std::string_view text) {
    return ReadDate(text, {'-', 4, 7, 8, 5, 0});
}

std::optional<TLogDate> ParseRawLogDate(std::string_view text) {
    return ReadDate(text.substr(0, text.find_first_of(" ,")), {'/', 2, 5, 3, 0, 6});
}

}  // namespace varn
