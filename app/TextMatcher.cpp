/*
 * Lower-cases UTF-8 text without changing any character's byte length, and finds a needle in such
 * text by byte offset. The constructor folds the needle once. Each line is folded into the
 * caller's buffer by Prepare and searched with FindIn, and the match helpers walk a line's
 * non-overlapping matches through ForEachMatch.
 */
#include "TextMatcher.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "CodePage.h"

namespace varn {

namespace {

// Lower case of every code point that UTF-8 writes in two bytes (U+0080 to U+07FF),
// where the lower case is written in two bytes as well.
const std::array<char16_t, 0x800>& TwoByteLower() {
    // Built once, on first use. When a code point's lower case lies outside U+0080 to U+07FF, it
    // would need a different number of bytes, so the entry keeps the code point itself. Entries
    // below 0x80 are never read, because only lead bytes from 0xC2 up reach the table.
    static const auto table = [] {
        std::array<char16_t, 0x800> t{};
        for (char32_t c = 0; c < 0x800; ++c) {
            const char32_t lower = UnicodeLower(c);
            t[c] = static_cast<char16_t>(lower >= 0x80 && lower < 0x800 ? lower : c);
        }
        return t;
    }();
    return table;
}

// Lower-cases eight ASCII bytes at once: adds 0x20 to each byte from 'A' to 'Z'.
std::uint64_t LowerAscii8(std::uint64_t x) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    // Each byte is below 0x80 here (checked by the caller), so no sum carries into the next byte.
    // A byte gets its high bit in aboveZ only when it is above 'Z', and in fromA only when it is
    // 'A' or above. The XOR keeps just 'A' to 'Z', and >> 2 turns 0x80 into 0x20. For 'M' (0x4D)
    // the sums are 0x72 and 0x8C, so 0x20 is added and the result is 'm' (0x6D).
    const std::uint64_t aboveZ = x + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t fromA = x + kOnes * (0x80 - 'A');
    return x | (((fromA ^ aboveZ) & kOnes * 0x80) >> 2);
}

}  // namespace

void FoldCase(const char* text, std::size_t size, char* out) {
    const auto& lower = TwoByteLower();
    for (std::size_t i = 0; i < size;) {
        // Most of a log is ASCII: eight bytes at a time while no byte has its high bit.
        std::uint64_t word;
        // out may be text itself, as in the constructor: each step reads its bytes before it
        // writes the same positions.
        if (i + 8 <= size && (std::memcpy(&word, text + i, 8), (word & 0x8080808080808080) == 0)) {
            word = LowerAscii8(word);
            std::memcpy(out + i, &word, 8);
            i += 8;
            continue;
        }
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out[i++] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < size &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // É is U+00C9, bytes C3 89: (0x03 << 6) | 0x09 = 0xC9. The table gives 0xE9, which is
            // written back as C3 A9, still two bytes.
            const char16_t c = lower[((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)];
            out[i] = static_cast<char>(0xC0 | (c >> 6));
            out[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
            i += 2;
        } else {
            out[i++] = static_cast<char>(b);
        }
    }
}

TTextMatcher::TTextMatcher(const QString& text, bool matchCase) : FMatchCase(matchCase) {
    const QByteArray utf8 = text.toUtf8();
    FNeedle.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (!matchCase) FoldCase(FNeedle.data(), FNeedle.size(), FNeedle.data());
}

std::string_view TTextMatcher::Prepare(std::string_view text, std::string& buffer) const {
    if (FMatchCase) return text;
    buffer.resize(text.size());
    FoldCase(text.data(), text.size(), buffer.data());
    return buffer;
}

qsizetype TTextMatcher::FindIn(std::string_view prepared, qsizetype from) const {
    // An empty needle finds nothing; otherwise NextFrom would not move past a match and
    // ForEachMatch would never end. A from past the text's end makes find return npos, so the
    // result is -1.
    if (FNeedle.empty() || from < 0) return -1;
    const std::size_t at = prepared.find(FNeedle, static_cast<std::size_t>(from));
    return at == std::string_view::npos ? -1 : static_cast<qsizetype>(at);
}

qsizetype TTextMatcher::FirstMatchFrom(std::string_view line, std::string& buffer, qsizetype from) const {
    qsizetype first = -1;
    ForEachMatch(line, buffer, [&](qsizetype at) {
        // The callback returns false, and so stops the walk, at the first match at or after from.
        // With "!!" in "!!!!!" and from 1, the matches are 0 and 2, so 2 is returned.
        if (at >= from) first = at;
        return first < 0;
    });
    return first;
}

qsizetype TTextMatcher::LastMatchUpTo(std::string_view line, std::string& buffer, qsizetype last) const {
    qsizetype found = -1;
    ForEachMatch(line, buffer, [&](qsizetype at) {
        // The walk stops at the first match past last, so found holds the latest one at or before
        // it.
        if (at > last) return false;
        found = at;
        return true;
    });
    return found;
}

}  // namespace varn
