#pragma once
// A single-byte code page: the lower-casing of names and the conversion of log text
// to and from UTF-8. Tables are built once from iconv.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varn {

class TCodePage {
public:
    // Throws std::invalid_argument for a name iconv does not know or a code page
    // that is not single-byte.
    explicit TCodePage(const std::string& name);

    static const TCodePage& Default();  // CP1251

    const std::string& Name() const { return FName; }
    unsigned char Lower(unsigned char c) const { return FLower[c]; }
    std::string LowerCase(std::string_view s) const;

    // Code page bytes to UTF-8; a byte without a mapping becomes U+FFFD.
    std::string ToUtf8(std::string_view s) const;
    void AppendUtf8(std::string& out, std::string_view s) const;
    // UTF-8 to code page bytes; a character without a mapping becomes "?".
    // Text that is not valid UTF-8 is returned unchanged (taken as code-page bytes).
    std::string FromUtf8(std::string_view s) const;
    // The Unicode code point of a byte, or U+FFFD when it has none.
    char32_t ToUnicode(unsigned char c) const { return FUnicode[c]; }

private:
    std::string FName;
    std::array<unsigned char, 256> FLower{};
    std::array<char32_t, 256> FUnicode{};
    std::array<std::string, 256> FUtf8;
    std::unordered_map<char32_t, unsigned char> FFromUnicode;
};

// Simple lower-case mapping for the scripts single-byte code pages carry
// (Latin, Greek, Cyrillic).
char32_t UnicodeLower(char32_t c);

}  // namespace varn
