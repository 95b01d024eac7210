#pragma once
// Text operations the search relies on. Texts are 8-bit code-page bytes.
#include <bit>
#include <cstdint>
#include <cstring>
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

// Eight bytes as one word, the first byte lowest, whatever the processor's byte order.
inline std::uint64_t LoadEightBytes(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r |= ((w >> (56 - 8 * i)) & 0xFF) << (8 * i);
        w = r;
    }
    return w;
}

// Non-zero in every byte of w that is not an ASCII digit, zero in the others: the high
// nibble must be 3 and the low one at most 9. No byte carries into its neighbour.
inline std::uint64_t NonDigitBytes(std::uint64_t w) {
    constexpr std::uint64_t k = 0x0101010101010101u;
    return ((w & (0xF0 * k)) ^ (0x30 * k)) | (((w & (0x0F * k)) + 0x06 * k) & (0x10 * k));
}

// The value of eight ASCII digits, the first byte the most significant.
inline std::uint32_t EightDigitsValue(std::uint64_t w) {
    w = (w & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
    w = (w & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
    return static_cast<std::uint32_t>((w & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32);
}

// The common case of a log column: one to nine plain decimal digits, which always fit and
// need no further checks. False for anything else (the full rules then decide). Item ids
// have eight or nine digits: those are read eight at a time.
inline bool TryPlainDigits(std::string_view s, std::int32_t& value) {
    if (s.empty() || s.size() > 9) return false;
    std::uint32_t v = 0;
    std::size_t i = 0;
    if (s.size() >= 8) {
        const std::uint64_t w = LoadEightBytes(s.data());
        if (NonDigitBytes(w) != 0) return false;
        v = EightDigitsValue(w);
        i = 8;
    }
    for (; i < s.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(s[i]) - unsigned{'0'};
        if (d > 9) return false;
        v = v * 10 + d;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

// StrToInt past its plain digits: TryStrToInt's rules, throwing ELogError (BadValue).
std::int32_t StrToIntByRules(std::string_view s);

// Plain digits, the common case of a log column, are read inline; anything else by
// TryStrToInt's rules.
inline std::int32_t StrToIntDef(std::string_view s, std::int32_t def) {
    std::int32_t v;
    return TryPlainDigits(s, v) ? v : TryStrToInt(s).value_or(def);
}
inline std::int32_t StrToInt(std::string_view s) {  // throws ELogError (BadValue)
    std::int32_t v;
    return TryPlainDigits(s, v) ? v : StrToIntByRules(s);
}

std::string IntToStr(std::int32_t v);
// Appends the decimal text of v to out without a temporary string.
void AppendInt(std::string& out, std::int32_t v);

// Minus v with 32-bit wrap: -(-2147483648) stays -2147483648.
constexpr std::int32_t Negate(std::int32_t v) {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

}  // namespace varn
