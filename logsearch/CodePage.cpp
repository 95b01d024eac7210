#include "CodePage.h"

#include <iconv.h>

#include <stdexcept>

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

namespace {

void AppendUtf8CodePoint(std::string& out, char32_t c) {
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

// Decodes one UTF-8 sequence at s[i]; returns false for invalid UTF-8.
bool NextUtf8(std::string_view s, std::size_t& i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len;
    char32_t c;
    if (b0 < 0x80) { out = b0; ++i; return true; }
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; c = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; c = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; c = b0 & 0x07; }
    else return false;
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return false;
    out = c;
    i += len;
    return true;
}

}  // namespace

TCodePage::TCodePage(const std::string& name) : FName(name) {
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::invalid_argument("unknown code page: " + name);
    for (int b = 0; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)};
        unsigned char outBuf[16];
        char* ip = in;
        char* op = reinterpret_cast<char*>(outBuf);
        std::size_t il = 1, ol = sizeof outBuf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        char32_t cp = 0xFFFD;
        if (r != static_cast<std::size_t>(-1) && il == 0 && sizeof outBuf - ol == 4)
            cp = outBuf[0] | (outBuf[1] << 8) | (outBuf[2] << 16) | (char32_t(outBuf[3]) << 24);
        else if (b < 0x80) {
            iconv_close(cd);
            throw std::invalid_argument("not a single-byte code page: " + name);
        }
        FUnicode[b] = cp;
        AppendUtf8CodePoint(FUtf8[b], cp);
        if (cp != 0xFFFD) FFromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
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
    for (unsigned char c : s) {
        if (c < 0x80) out += static_cast<char>(c);
        else out += FUtf8[c];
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
