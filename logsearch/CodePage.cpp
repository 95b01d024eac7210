/*
 * Turns a code page name into a table of 256 code points, then derives three tables from it: the
 * UTF-8 text of each byte, a map from code point back to byte, and each byte's lower-case byte.
 * ParseCodePageName accepts many spellings of a name and resolves them to a Windows number and an
 * iconv name. UnicodeTable takes a built-in table first and asks the system only when none exists,
 * refusing multi-byte and unknown code pages with ELogError. After the constructor, every
 * conversion and lower-casing is a plain lookup in those tables.
 */
#include "CodePage.h"

#include <algorithm>
#include <cctype>

#include "CodePageTables.h"
#include "Errors.h"
#include "Platform.h"
#include "Utf8.h"

namespace varn {

namespace {

std::string AsciiUpperCase(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return r;
}

// A number of one to five digits, as code pages are numbered.
std::optional<unsigned> CodePageNumber(std::string_view digits) {
    // At most five digits keeps the value below 100000, so the unsigned sum below cannot overflow.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned n = 0;
    for (const char c : digits) n = n * 10 + static_cast<unsigned>(c - '0');
    return n;
}

constexpr unsigned kIsoNumbers = 28590;  // Windows numbers ISO-8859-N as 28590 + N

TCodePageName Numbered(unsigned number) {
    TCodePageName cp;
    cp.Number = number;
    // A built-in table's own name wins; otherwise 28595 becomes "ISO-8859-5" and 866 becomes
    // "CP866".
    if (const TBuiltInCodePage* builtIn = FindBuiltInCodePage(number)) cp.IconvName = builtIn->Name;
    else if (number > kIsoNumbers && number <= kIsoNumbers + 16)
        cp.IconvName = "ISO-8859-" + std::to_string(number - kIsoNumbers);
    else cp.IconvName = "CP" + std::to_string(number);
    // These numbers are marked multi-byte so that UnicodeTable refuses them before asking the
    // system.
    cp.MultiByte = number == 65000 || number == 65001 || (number >= 1200 && number <= 1201) ||
                   (number >= 12000 && number <= 12001);
    return cp;
}

// The table of each byte: built in, or from the system.
std::array<char32_t, 256> UnicodeTable(const std::string& name) {
    const std::optional<TCodePageName> parsed = ParseCodePageName(name);
    if (!parsed) throw ELogError(TErrorKind::BadOption, name, "Unknown code page \"" + name + "\"");
    const auto multiByte = [&] {
        return ELogError(TErrorKind::BadOption, name,
                         "Code page \"" + name + "\" is not single-byte: only single-byte code pages are read");
    };
    if (parsed->MultiByte) throw multiByte();
    std::array<char32_t, 256> table;
    if (const TBuiltInCodePage* builtIn = FindBuiltInCodePage(parsed->Number)) {
        // Bytes below 128 are always ASCII; a built-in table supplies only the upper half.
        for (int b = 0; b < 128; ++b) table[b] = static_cast<char32_t>(b);
        for (int b = 128; b < 256; ++b) table[b] = builtIn->Upper[b - 128];
        return table;
    }
    // The system fills the table only for code pages with no built-in table; an Unknown answer
    // falls through to the throw below.
    switch (platform::SystemCodePage(parsed->Number, parsed->IconvName, table)) {
        case platform::TSystemCodePage::Found: return table;
        case platform::TSystemCodePage::MultiByte: throw multiByte();
        case platform::TSystemCodePage::Unknown: break;
    }
    throw ELogError(TErrorKind::BadOption, name, "Unknown code page \"" + name + "\"");
}

}  // namespace

std::optional<TCodePageName> ParseCodePageName(std::string_view name) {
    const std::string upper = AsciiUpperCase(name);
    // Unicode forms come back with Number 0 and MultiByte set, so TCodePage refuses them as not
    // single-byte rather than as unknown.
    for (const std::string_view unicode : {"UTF-8", "UTF8", "UTF-16", "UTF-16LE", "UTF-16BE",
                                           "UTF-32", "UTF-32LE", "UTF-32BE", "UCS-2", "UCS-4"})
        if (upper == unicode) return TCodePageName{0, upper, true};
    for (const TBuiltInCodePage& cp : kBuiltInCodePages)
        if (upper == cp.Name) return Numbered(cp.Number);
    for (const std::string_view iso : {"ISO-8859-", "ISO8859-", "ISO_8859-"})
        if (upper.starts_with(iso)) {
            const std::optional<unsigned> part = CodePageNumber(std::string_view(upper).substr(iso.size()));
            // Once an ISO prefix matches, a bad part such as "ISO-8859-0" or "ISO-8859-17" is
            // rejected outright instead of being read as a plain number.
            if (!part || *part < 1 || *part > 16) return std::nullopt;
            return Numbered(kIsoNumbers + *part);
        }
    std::string_view digits = upper;
    // Only the first matching prefix is removed: "WINDOWS-1251" and "CP1251" both leave "1251".
    for (const std::string_view prefix : {"WINDOWS-", "CP", "IBM"})
        if (digits.starts_with(prefix)) {
            digits.remove_prefix(prefix.size());
            break;
        }
    const std::optional<unsigned> number = CodePageNumber(digits);
    // 0 is refused because Number 0 marks a Unicode form.
    if (!number || *number == 0) return std::nullopt;
    return Numbered(*number);
}

// Simple one-to-one mappings only, and the parity of the capitals differs by range: 0x100 becomes
// 0x101, 0x139 becomes 0x13A, 0x178 becomes 0xFF, and 0x401 becomes 0x451 (+80); 0xD7 and 0x3A2
// are left unchanged.
char32_t UnicodeLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
    if (c >= 0x100 && c <= 0x137) return (c % 2 == 0) ? c + 1 : c;
    if (c >= 0x139 && c <= 0x148) return (c % 2 == 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return (c % 2 == 0) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x460 && c <= 0x481) return (c % 2 == 0) ? c + 1 : c;
    if (c >= 0x48A && c <= 0x4BF) return (c % 2 == 0) ? c + 1 : c;
    return c;
}

TCodePage::TCodePage(const std::string& name) : FUnicode(UnicodeTable(name)) {
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = FUnicode[b];
        AppendUtf8CodePoint(FUtf8[b], cp);
        // emplace keeps the first byte when two bytes share a code point; bytes without a
        // character are left out, so FromUtf8 never emits them.
        if (cp != 0xFFFD) FFromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
    for (int b = 0; b < 256; ++b) {
        FLower[b] = static_cast<unsigned char>(b);
        if (FUnicode[b] == 0xFFFD) continue;
        // A byte changes only when its lower-case character also exists in this code page;
        // otherwise it maps to itself.
        auto it = FFromUnicode.find(UnicodeLower(FUnicode[b]));
        if (it != FFromUnicode.end()) FLower[b] = it->second;
    }
}

const TCodePage& TCodePage::Default() {
    // Built once, on first call, and shared by every caller.
    static const TCodePage cp("CP1251");
    return cp;
}

std::string TCodePage::LowerCase(std::string_view s) const {
    std::string r;
    AppendLowerCase(r, s);
    return r;
}

void TCodePage::AppendLowerCase(std::string& out, std::string_view s) const {
    const std::size_t from = out.size();
    out.append(s);
    // Only the appended part is rewritten, byte by byte, so its length never changes.
    for (std::size_t i = from; i < out.size(); ++i) out[i] = static_cast<char>(FLower[static_cast<unsigned char>(out[i])]);
}

void TCodePage::AppendUtf8(std::string& out, std::string_view s) const {
    // Log lines are mostly ASCII, which UTF-8 keeps as it is: runs of it are copied whole,
    // and only the bytes in between are looked up.
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t run = i;
        while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80) ++run;
        out.append(s.data() + i, run - i);
        for (i = run; i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80; ++i)
            out += FUtf8[static_cast<unsigned char>(s[i])];
    }
}

std::string TCodePage::ToUtf8(std::string_view s) const {
    std::string out;
    // Non-ASCII bytes usually grow to two UTF-8 bytes each, so half the size again is reserved.
    out.reserve(s.size() + s.size() / 2);
    AppendUtf8(out, s);
    return out;
}

std::string TCodePage::FromUtf8(std::string_view s) const {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        // Any invalid sequence discards what has been converted so far and returns the whole input
        // as it was.
        if (!NextUtf8(s, i, c)) return std::string(s);
        auto it = FFromUnicode.find(c);
        out += it != FFromUnicode.end() ? static_cast<char>(it->second) : '?';
    }
    return out;
}

}  // namespace varn
