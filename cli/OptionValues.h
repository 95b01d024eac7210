#pragma once
// The values of varn-logsearch's investigation options, read or refused with a message
// that names what was wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LogDate.h"
#include "RecordPrinters.h"

namespace varn::cli {

// Item ids in one --item: more make a history no one reads to the end.
inline constexpr std::size_t kMaxItemIds = 1000;

// A value read, or why not (a message for stderr, without the program's name).
template <class T>
struct TOptionValue {
    T Value{};
    std::string Error;
};

// "ID[,ID...]": decimal item ids from 1 to 2147483647 (leading zeros allowed), no blanks,
// no sign, at most kMaxItemIds.
TOptionValue<std::vector<std::int32_t>> ParseItemIds(std::string_view text);
// DD/MM/YYYY or YYYY-MM-DD, a day that exists; option names it in the message ("--from").
// A log line's month-first date is refused with the day it stands for.
TOptionValue<TLogDate> ParseDateOption(std::string_view option, std::string_view text);
// The --nick values as one nickname text for the search, "A,B,C": each value one name or a
// comma-separated list of names. A list without a name (",", " , ") is refused; an empty
// value alone means every character, as without --nick.
TOptionValue<std::string> ParseNickNames(const std::vector<std::string>& values);
// --adena-minutes: a whole number of minutes from 1 to 2147483647.
TOptionValue<std::int32_t> ParseAdenaMinutes(std::string_view text);
// "text" (no records), "tsv" or "jsonl".
TOptionValue<std::optional<TRecordFormat>> ParseFormat(std::string_view text);
// A size in bytes, of at least 1 KiB: decimal digits with K, M or G (binary multiples) or none.
TOptionValue<std::size_t> ParseMemoryBudget(std::string_view text);

}  // namespace varn::cli
