#pragma once
// Built-in tables of a few single-byte code pages (the Cyrillic, Central and Western
// European Windows ones, DOS Cyrillic and KOI8): what Windows builds use instead of iconv.
#include <cstddef>
#include <string_view>

namespace varn {

struct TBuiltInCodePage {
    std::string_view Name;    // as iconv spells it
    unsigned Number;          // as Windows numbers it
    const char16_t* Upper;    // bytes 128 to 255; U+FFFD where a byte has no character
};

inline constexpr std::size_t kBuiltInCodePageCount = 6;
extern const TBuiltInCodePage kBuiltInCodePages[kBuiltInCodePageCount];

// The table for a name written as iconv or Windows write it ("CP1251", "windows-1251",
// "1251", "KOI8-R", "cp866", "IBM866"), ASCII case ignored; nullptr when none is built in.
const TBuiltInCodePage* FindBuiltInCodePage(std::string_view name);

}  // namespace varn
