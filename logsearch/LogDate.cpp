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

}  // namespace

std::optional<TLogDate> ParseLogDate(std::string_view text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    TLogDate date;
    if (!ReadDigits(text.substr(0, 2), date.Day) || !ReadDigits(text.substr(3, 2), date.Month) ||
        !ReadDigits(text.substr(6, 4), date.Year))
        return std::nullopt;
    if (date.Year < 1 || date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > DaysInMonth(date.Month, date.Year))
        return std::nullopt;
    return date;
}

}  // namespace varn
