#pragma once
// Text operations the search relies on. Texts are 8-bit code-page bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varn {

// Drops leading and trailing characters of code 0 to 32.
std::string_view Trim(std::string_view s);

// Integer rules: leading blanks (code 32 only), an optional sign, then decimal digits
// or "$", "x", "X", "0x", "0X" and hex digits; nothing may follow. Decimal values must
// fit in signed 32 bits; hex values may fill 32 bits (two's complement).
std::optional<std::int32_t> TryStrToInt(std::string_view s);

// The common case of a log column: one to nine plain decimal digits, which always fit and
// need no further checks. False for anything else (the full rules then decide).
inline bool TryPlainDigits(std::string_view s, std::int32_t& value) {
    if (s.empty() || s.size() > 9) return false;
    std::uint32_t v = 0;
    for (const char c : s) {
        const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
        if (d > 9) return false;
        v = v * 10 + d;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t StrToIntDef(std::string_view s, std::int32_t def);
std::int32_t StrToInt(std::string_view s);  // throws EConvertError

std::string IntToStr(std::int32_t v);
// Appends the decimal text of v to out without a temporary string.
void AppendInt(std::string& out, std::int32_t v);

// Minus v with 32-bit wrap: -(-2147483648) stays -2147483648.
constexpr std::int32_t Negate(std::int32_t v) {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

}  // namespace varn
