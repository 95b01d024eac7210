#pragma once
// Built-in tables of the single-byte code pages logs are written in (the Cyrillic, Central
// and Western European Windows ones, DOS Cyrillic and KOI8), the same on every system.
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

// The table of a Windows code page number; nullptr when none is built in.
const TBuiltInCodePage* FindBuiltInCodePage(unsigned number);

}  // namespace varn
