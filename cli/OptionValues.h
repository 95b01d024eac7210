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
// DD/MM/YYYY, a day that exists; option names it in the message ("--from").
TOptionValue<TLogDate> ParseDateOption(std::string_view option, std::string_view text);
// "text" (no records), "tsv" or "jsonl".
TOptionValue<std::optional<TRecordFormat>> ParseFormat(std::string_view text);

}  // namespace varn::cli
