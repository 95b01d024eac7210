#include "CodePage.h"

#include <stdexcept>

#include "Platform.h"
#include "Utf8.h"

namespace varn {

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

TCodePage::TCodePage(const std::string& name)
    : FName(name), FUnicode(platform::SingleByteCodePage(name)) {
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = FUnicode[b];
        AppendUtf8CodePoint(FUtf8[b], cp);
        if (cp != 0xFFFD) FFromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
    for (int b = 0; b < 256; ++b) {
        FLower[b] = static_cast<unsigned char>(b);
        if (FUnicode[b] == 0xFFFD) continue;
        auto it = FFromUnicode.find(UnicodeLower(FUnicode[b]));
        if (it != FFromUnicode.end()) FLower[b] = it->second;
    }
}

const TCodePage& TCodePage::Default() {
    static const TCodePage cp("CP1251");
    return cp;
}

std::string TCodePage::LowerCase(std::string_view s) const {
    std::string r(s);
    for (auto& ch : r) ch = static_cast<char>(FLower[static_cast<unsigned char>(ch)]);
    return r;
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
    out.reserve(s.size() + s.size() / 2);
    AppendUtf8(out, s);
    return out;
}

std::string TCodePage::FromUtf8(std::string_view s) const {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        if (!NextUtf8(s, i, c)) return std::string(s);
        auto it = FFromUnicode.find(c);
        out += it != FFromUnicode.end() ? static_cast<char>(it->second) : '?';
    }
    return out;
}

}  // namespace varn
