// The integer conversion against an independent reading of its rules: leading blanks, one
// sign, decimal digits or a hex prefix with hex digits, nothing after; decimal within signed
// 32 bits, hex within 32 bits as a two's-complement pattern. Columns compared with a value
// without being read whole agree with reading them.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Errors.h"
#include "LogRecord.h"
#include "TextPrimitives.h"

namespace {

std::optional<std::int32_t> Expected(std::string_view s) {
    s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) {
        base = 16;
        s.remove_prefix(1);
    }
    // from_chars takes no sign or prefix of its own here: the digits must be all of the rest.
    if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
    if (value > limit) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = varn::TryStrToInt(text);
    if (got != Expected(text)) std::abort();
    if (varn::StrToIntDef(text, 7) != got.value_or(7)) std::abort();
    try {
        if (varn::StrToInt(text) != *got) std::abort();
    } catch (const varn::ELogError& e) {
        if (got) std::abort();
        // Lines never hold a NUL (it ends a line), so the message can carry the text whole.
        const bool hasNul = text.find('\0') != std::string_view::npos;
        if (!hasNul && e.what() != "'" + std::string(text) + "' is not a valid integer value")
            std::abort();
    }
    // A value's decimal text reads back as the value.
    if (got && varn::TryStrToInt(varn::IntToStr(*got)) != got) std::abort();
    // A column compared with a value without being read says what reading it says, for
    // values of one to ten digits and the one the text holds.
    const std::int32_t field = varn::IntegerField(text);
    for (const std::int32_t v : {1, 7, 57, 100, 999, 2147483647, got.value_or(1)})
        if (v > 0 && varn::IntegerFieldIs(text, v) != (field == v)) std::abort();
    return 0;
}
