/*
 * Turns the text of varn-logsearch's options into values, each parser returning a TOptionValue
 * whose Error names the option and the refused text. Item ids and adena minutes share one reader
 * of positive decimal numbers. Dates accept two spellings and recognise a third only to explain
 * why it is refused. Nick values from several uses of the option are joined into one string. The
 * parsers keep no state between calls.
 */
#include "OptionValues.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "NickNames.h"

namespace varn::cli {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A decimal number from 1 to 2147483647; nullopt for anything else ("-5", " 5", "5x", "0").
std::optional<std::int32_t> ReadPositive(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Accumulated in 64 bits and checked after each digit, so the step past 2147483647 is caught
    // before any overflow: "2147483648" is refused at its last digit.
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    // Zero passes the digit loop, so it is refused here, as is "000".
    if (value == 0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The day as DD/MM/YYYY and as YYYY-MM-DD, the two forms the date options take.
std::string BothForms(const TLogDate& d) {
    // Forty bytes hold both forms; e.g. day 5, month 3, year 2026 gives "05/03/2026, or
    // 2026-03-05".
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d, or %04d-%02d-%02d", d.Day, d.Month, d.Year, d.Year, d.Month,
                  d.Day);
    return text;
}

}  // namespace

TOptionValue<std::vector<std::int32_t>> ParseItemIds(std::string_view text) {
    TOptionValue<std::vector<std::int32_t>> ids;
    if (text.empty()) {
        ids.Error = "--item needs one or more item ids, e.g. --item 268430001,268430002";
        return ids;
    }
    for (std::size_t start = 0;;) {
        // find gives npos when no comma is left, and min turns that into the end of the text, so
        // the last piece runs to the end and the loop returns after it.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = text.substr(start, comma - start);
        const std::optional<std::int32_t> id = ReadPositive(piece);
        if (!id) {
            // A doubled, leading or trailing comma yields an empty piece, as in "5,,6" or "5,".
            ids.Error = piece.empty()
                            ? "--item: an empty item id in " + Quoted(text) + " (ids are separated by single commas)"
                            : "--item: " + Quoted(piece) + " is not an item id (a decimal number from 1 to 2147483647)";
            return ids;
        }
        // Checked before the push, so kMaxItemIds ids are accepted and one more is refused; a bad
        // piece earlier in the text is reported first.
        if (ids.Value.size() == kMaxItemIds) {
            ids.Error = "--item: more than " + std::to_string(kMaxItemIds) + " item ids";
            return ids;
        }
        ids.Value.push_back(*id);
        if (comma == text.size()) return ids;
        start = comma + 1;
    }
}

TOptionValue<TLogDate> ParseDateOption(std::string_view option, std::string_view text) {
    TOptionValue<TLogDate> date;
    const std::string named = std::string(option) + ": " + Quoted(text);
    // Day first is tried before ISO. Text longer than ten characters (a date with more after it)
    // adds the hint to give the date alone.
    if (const std::optional<TLogDate> d = ParseLogDate(text)) date.Value = *d;
    else if (const std::optional<TLogDate> iso = ParseIsoDate(text)) date.Value = *iso;
    // Copied from a log line: the month comes first there, and the time follows.
    else if (const std::optional<TLogDate> raw = ParseRawLogDate(text))
        date.Error = named + " is month first, as a log line writes it: give the day first, " + BothForms(*raw) +
                     (text.size() > 10 ? " (the date alone)" : "");
    else date.Error = named + " is not a date (DD/MM/YYYY or YYYY-MM-DD, e.g. 25/11/2026 or 2026-11-25)";
    return date;
}

TOptionValue<std::string> ParseNickNames(const std::vector<std::string>& values) {
    TOptionValue<std::string> nicks;
    for (const std::string& value : values) {
        const std::vector<std::string_view> names = SplitNickNames(value);
        // A value with no name and no separator, such as an empty one, adds nothing and raises no
        // error. Names keep the order given, across all values.
        if (names.empty() && value.find(kNickNameSeparator) != std::string::npos) {
            nicks.Error = "--nick: " + Quoted(value) + " names no character (names are separated by commas)";
            return nicks;
        }
        for (const std::string_view name : names) {
            if (!nicks.Value.empty()) nicks.Value += kNickNameSeparator;
            nicks.Value += name;
        }
    }
    return nicks;
}

TOptionValue<std::int32_t> ParseAdenaMinutes(std::string_view text) {
    TOptionValue<std::int32_t> minutes;
    if (const std::optional<std::int32_t> m = ReadPositive(text)) minutes.Value = *m;
    else minutes.Error = "--adena-minutes: " + Quoted(text) + " is not a number of minutes (a whole number from 1 to 2147483647)";
    return minutes;
}

TOptionValue<std::optional<TRecordFormat>> ParseFormat(std::string_view text) {
    TOptionValue<std::optional<TRecordFormat>> format;
    // Case matters, so "TSV" is refused; "text" leaves Value as nullopt with no Error.
    if (text == "tsv") format.Value = TRecordFormat::Tsv;
    else if (text == "jsonl") format.Value = TRecordFormat::JsonLines;
    else if (text != "text") format.Error = "--format: " + Quoted(text) + " is not a format (text, tsv or jsonl)";
    return format;
}

TOptionValue<std::size_t> ParseMemoryBudget(std::string_view text) {
    TOptionValue<std::size_t> size;
    // The leading digits are the number and the rest the unit, so "256M" splits into "256" and
    // "M". Any other unit, a blank or a second letter leaves shift at -1.
    const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
    const std::string_view unit = text.substr(digits.size());
    int shift = -1;
    if (unit.empty()) shift = 0;
    else if (unit == "K" || unit == "k") shift = 10;
    else if (unit == "M" || unit == "m") shift = 20;
    else if (unit == "G" || unit == "g") shift = 30;
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Reading stops once past 2^40, which already fails the limit, so the 64-bit value cannot
        // overflow.
        if (value > (std::uint64_t{1} << 40)) break;
    }
    // shift < 0 is tested before any shift. The limit is 2^40 bytes: with G, 1024 passes and 1025
    // fails. At the low end, "1K" gives 1024 and passes, while "1023" and "0K" fail.
    if (digits.empty() || shift < 0 || value > ((std::uint64_t{1} << 40) >> shift) || (value << shift) < 1024)
        size.Error = "--memory-budget: " + Quoted(text) + " is not a size from 1K to 1024G (e.g. 256M)";
    else
        size.Value = static_cast<std::size_t>(value << shift);
    return size;
}

}  // namespace varn::cli
