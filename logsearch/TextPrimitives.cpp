/*
 * Trims blanks and reads and writes 32-bit integers for log columns. TryStrToInt tries plain
 * digits first, then the full sign, hex and range rules. StrToIntByRules turns that failure into
 * an ELogError, and IntToStr wraps AppendInt's decimal text.
 */
#include "TextPrimitives.h"

#include <charconv>

#include "Errors.h"

namespace varn {

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view s) {
    // Anything but one to nine bare digits, such as "+5" or " 5", falls through to the checks
    // below.
    if (std::int32_t v; TryPlainDigits(s, v)) return v;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    // Only '-' sets negative. A lone sign such as "-" fails at the next check.
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= n) return std::nullopt;

    bool hex = false;
    // "$1F", "x1F" and "0x1F" all read 31. A lone "0" stays decimal, because the 0x test needs a
    // character after it.
    if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
        hex = true;
        ++i;
    } else if (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n) return std::nullopt;

    std::uint64_t value = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int d = HexDigit(s[i]);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(d);
            // Checked after each digit, so "FFFFFFFF" passes as 4294967295, which becomes -1
            // below. A ninth significant digit fails.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        const auto bits = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    // A negative value may be one larger: "-2147483648" reaches the limit and wraps to the minimum
    // int32, while "2147483648" fails.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(s[i] - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? 0u - static_cast<std::uint32_t>(value)
                                              : static_cast<std::uint32_t>(value));
}

std::int32_t StrToIntByRules(std::string_view s) {
    if (auto v = TryStrToInt(s)) return *v;
    throw ELogError(TErrorKind::BadValue, std::string(s));
}

void AppendInt(std::string& out, std::int32_t v) {
    // The longest int32 text, "-2147483648", has 11 characters, so to_chars always has room.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string IntToStr(std::int32_t v) {
    std::string s;
    AppendInt(s, v);
    return s;
}

}  // namespace varn
