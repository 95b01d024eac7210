/*
 * Encodes code points as UTF-8 and decodes one sequence at a time with full validity checks.
 * AppendValidUtf8 combines the two: it copies valid UTF-8 unchanged and puts U+FFFD for each byte
 * that starts no valid sequence.
 */
#include "Utf8.h"

namespace varn {

void AppendUtf8CodePoint(std::string& out, char32_t c) {
    // The length is chosen by range: U+00E9 takes the two-byte branch, 0xC0|3 and 0x80|0x29,
    // giving C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool NextUtf8(std::string_view s, std::size_t& i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len;
    char32_t c;
    if (b0 < 0x80) { out = b0; ++i; return true; }
    // C0 and C1 start only overlong forms, and F5 to FF only values past U+10FFFF. Continuation
    // bytes 80 to BF cannot start a sequence, so all of these fail.
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; c = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; c = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; c = b0 & 0x07; }
    else return false;
    // A sequence cut off by the end of s fails instead of reading past it. The caller must ensure
    // i < s.size().
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates fail: E0 80 80 decodes to 0 and is refused.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return false;
    out = c;
    i += len;
    return true;
}

void AppendValidUtf8(std::string& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        char32_t c;
        if (NextUtf8(s, i, c)) {
            out.append(s.data() + start, i - start);
        } else {
            AppendUtf8CodePoint(out, U'\uFFFD');
            // The scan resumes at the next byte, so a truncated E2 82 yields two U+FFFD.
            i = start + 1;
        }
    }
}

}  // namespace varn
