#pragma once
// UTF-8 encoding and decoding of single code points.
#include <cstddef>
#include <string>
#include <string_view>

namespace varn {

void AppendUtf8CodePoint(std::string& out, char32_t c);

// Decodes one UTF-8 sequence at s[i] and moves i past it; false for invalid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
bool NextUtf8(std::string_view s, std::size_t& i, char32_t& out);

// Appends s with each byte that starts no valid UTF-8 sequence replaced by U+FFFD.
void AppendValidUtf8(std::string& out, std::string_view s);

}  // namespace varn
