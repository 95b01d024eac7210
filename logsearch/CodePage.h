#pragma once
// A single-byte code page: the lower-casing of names and the conversion of log text to and
// from UTF-8. The one place code pages are named, found and built: from the built-in tables
// on every system, from the system's own (iconv, Windows) only where no table is built in.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varn {

// A code page name read: which code page it means, however it was spelled.
struct TCodePageName {
    unsigned Number = 0;    // as Windows numbers it; 0 for a multi-byte Unicode form
    std::string IconvName;  // as iconv spells it
    bool MultiByte = false; // known to be multi-byte (UTF-8, UTF-16, UTF-32)
};

// The names every system accepts, ASCII case ignored: "1251", "CP1251", "windows-1251",
// "IBM866", "ISO-8859-5" (also "ISO8859-5", "ISO_8859-5"), "KOI8-R", "KOI8-U", and the
// Unicode forms "UTF-8", "UTF-16", "UTF-32" (for a clear refusal). nullopt for others.
std::optional<TCodePageName> ParseCodePageName(std::string_view name);

class TCodePage {
public:
    // Throws ELogError (BadOption) for a name ParseCodePageName does not read or no system
    // knows, and for a code page that is not single-byte.
    explicit TCodePage(const std::string& name);

    static const TCodePage& Default();  // CP1251

    unsigned char Lower(unsigned char c) const { return FLower[c]; }
    std::string LowerCase(std::string_view s) const;
    void AppendLowerCase(std::string& out, std::string_view s) const;

    // Code page bytes to UTF-8; a byte without a mapping becomes U+FFFD.
    std::string ToUtf8(std::string_view s) const;
    void AppendUtf8(std::string& out, std::string_view s) const;
    // UTF-8 to code page bytes; a character without a mapping becomes "?".
    // Text that is not valid UTF-8 is returned unchanged (taken as code-page bytes).
    std::string FromUtf8(std::string_view s) const;
    // The Unicode code point of a byte, or U+FFFD when it has none.
    char32_t ToUnicode(unsigned char c) const { return FUnicode[c]; }

private:
    std::array<unsigned char, 256> FLower{};
    std::array<char32_t, 256> FUnicode{};
    std::array<std::string, 256> FUtf8;
    std::unordered_map<char32_t, unsigned char> FFromUnicode;
};

// Simple lower-case mapping for the scripts single-byte code pages carry
// (Latin, Greek, Cyrillic).
char32_t UnicodeLower(char32_t c);

}  // namespace varn
