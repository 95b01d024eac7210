#include <gtest/gtest.h>
#ifndef _WIN32
#include <iconv.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cwchar>
#endif

#include <optional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Errors.h"
#include "TextPrimitives.h"
#include "Utf8.h"

using namespace varn;

namespace {

struct IntCase {
    const char* text;
    std::optional<std::int32_t> value;
};

class IntegerRules : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerRules, ConvertsOrFails) {
    const auto& c = GetParam();
    EXPECT_EQ(TryStrToInt(c.text), c.value) << "text: [" << c.text << "]";
    EXPECT_EQ(StrToIntDef(c.text, -7), c.value.value_or(-7));
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntegerRules,
    ::testing::Values(
        IntCase{"42", 42}, IntCase{"  42", 42}, IntCase{"42 ", std::nullopt},
        IntCase{"\t42", std::nullopt}, IntCase{"", std::nullopt}, IntCase{" ", std::nullopt},
        IntCase{"+7", 7}, IntCase{"-7", -7}, IntCase{" -7", -7}, IntCase{"- 7", std::nullopt},
        IntCase{"+-7", std::nullopt}, IntCase{"-", std::nullopt}, IntCase{"007", 7},
        IntCase{"2147483647", 2147483647}, IntCase{"2147483648", std::nullopt},
        IntCase{"-2147483648", INT32_MIN}, IntCase{"-2147483649", std::nullopt},
        IntCase{"99999999999999999999", std::nullopt}, IntCase{"$2A", 42},
        IntCase{"$2a", 42}, IntCase{"x2A", 42}, IntCase{"X2a", 42}, IntCase{"0x2A", 42},
        IntCase{"0X2A", 42}, IntCase{"-$2A", -42}, IntCase{" $10", 16},
        IntCase{"$FFFFFFFF", -1}, IntCase{"$80000000", INT32_MIN},
        IntCase{"$0000000000000001", 1}, IntCase{"$100000000", std::nullopt},
        IntCase{"$", std::nullopt}, IntCase{"0x", std::nullopt}, IntCase{"$G", std::nullopt},
        IntCase{"0", 0}, IntCase{"1e3", std::nullopt}, IntCase{"12a", std::nullopt},
        IntCase{"4 2", std::nullopt}));

// Item ids of eight and nine digits are read eight bytes at a time: every byte value at every
// place must be judged as a digit or not exactly as one byte at a time would, whatever its
// neighbours hold.
TEST(IntegerRules, EightAtATimeAgreesWithByteByByte) {
    for (const std::string base : {"12345678", "987654321", "00000000", "999999999"}) {
        for (std::size_t at = 0; at < base.size(); ++at) {
            for (int b = 0; b < 256; ++b) {
                std::string text = base;
                text[at] = static_cast<char>(b);
                const bool digits = b >= '0' && b <= '9';
                const auto value = TryStrToInt(text);
                if (digits) {
                    ASSERT_EQ(value, std::stoi(text)) << "text [" << text << "]";
                } else if (b != ' ' && b != '+' && b != '-' && b != '$' && b != 'x' && b != 'X') {
                    ASSERT_EQ(value, std::nullopt) << "byte " << b << " at " << at;
                }
                std::int32_t plain = -1;
                ASSERT_EQ(TryPlainDigits(text, plain), digits) << "byte " << b << " at " << at;
            }
        }
    }
}

TEST(IntegerRules, ErrorCarriesTheExactText) {
    try {
        StrToInt("1/");
        FAIL() << "no error";
    } catch (const ELogError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::BadValue);
        EXPECT_STREQ(e.what(), "'1/' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt(""), ELogError);
}

TEST(TextPrimitives, TrimDropsControlCharactersAndBlanks) {
    EXPECT_EQ(Trim(std::string_view("\t \x01 Bob \r\n\0", 11)), "Bob");
    EXPECT_EQ(Trim("  "), "");
    EXPECT_EQ(Trim("a b"), "a b");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // a no-break space (160) is not trimmed
}

TEST(TextPrimitives, DecimalTextAndNegation) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-500), "-500");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(Negate(-500), 500);
    EXPECT_EQ(Negate(0), 0);
    EXPECT_EQ(Negate(INT32_MIN), INT32_MIN);  // wraps, no undefined behaviour
}

// The lower-case table must agree with iconv's view of the code page: every byte whose
// Unicode letter has a lower-case form in the code page maps to that byte.
TEST(CodePage, Cp1251LowerCaseCoversCyrillic) {
    const TCodePage& cp = TCodePage::Default();
    const std::pair<unsigned char, unsigned char> pairs[] = {
        {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDF, 0xFF}, {0xA8, 0xB8}, {0x80, 0x90},
        {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
        {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3},
        {0xBD, 0xBE}};
    for (auto [upper, lower] : pairs)
        EXPECT_EQ(cp.Lower(upper), lower) << "byte " << int(upper);
#ifndef _WIN32
    // Independently of our table: glibc's case mapping of iconv's Unicode for each byte.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    ASSERT_NE(utf8, nullptr);
    iconv_t cd = iconv_open("WCHAR_T", "CP1251");
    for (int b = 1; b < 256; ++b) {
        char in = static_cast<char>(b), *ip = &in;
        wchar_t w = 0;
        char* op = reinterpret_cast<char*>(&w);
        std::size_t il = 1, ol = sizeof w;
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) continue;
        std::mbstate_t st{};
        char buf[8];
        locale_t old = uselocale(utf8);
        const std::size_t n = wcrtomb(buf, towlower_l(static_cast<wint_t>(w), utf8), &st);
        uselocale(old);
        if (n == static_cast<std::size_t>(-1)) continue;
        const std::string lower = cp.FromUtf8(std::string(buf, n));
        if (lower.size() == 1 && lower != "?") {
            EXPECT_EQ(cp.Lower(static_cast<unsigned char>(b)), static_cast<unsigned char>(lower[0]))
                << "byte " << b;
        }
    }
    iconv_close(cd);
    freelocale(utf8);
#endif
    EXPECT_EQ(cp.LowerCase("\xC2\xE5\xE4\xFC\xEC\xE0 BOB"), "\xE2\xE5\xE4\xFC\xEC\xE0 bob");
}

TEST(CodePage, ConvertsToAndFromUtf8) {
    const TCodePage& cp = TCodePage::Default();
    EXPECT_EQ(cp.ToUtf8("\xC2\xE5\xE4\xFC\xEC\xE0"), "Ведьма");
    EXPECT_EQ(cp.ToUtf8("\x98"), "\xEF\xBF\xBD");  // no mapping: U+FFFD
    EXPECT_EQ(cp.FromUtf8("Ведьма"), "\xC2\xE5\xE4\xFC\xEC\xE0");
    EXPECT_EQ(cp.FromUtf8("a€b"), "a\x88" "b");
    EXPECT_EQ(cp.FromUtf8("a中b"), "a?b");                 // no mapping in the code page
    EXPECT_EQ(cp.FromUtf8("\xC2\xE5 raw"), "\xC2\xE5 raw");  // not UTF-8: taken as it stands
}

// Runs of ASCII are copied whole: whatever the mix, the bytes must be those of converting
// one byte at a time, and they must go after what the output already holds.
TEST(CodePage, AppendUtf8MatchesByteByByteConversion) {
    const TCodePage& cp = TCodePage::Default();
    auto oneByOne = [&](std::string_view s) {
        std::string out;
        for (unsigned char c : s) AppendUtf8CodePoint(out, cp.ToUnicode(c));
        return out;
    };
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    std::vector<std::string> texts = {"", everyByte, std::string(everyByte.rbegin(), everyByte.rend()),
                                      "plain ascii only", "\xC2\xE5\xE4"};
    // Each byte alone, at the start, inside and at the end of ASCII runs.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        texts.push_back(std::string(1, c));
        texts.push_back(std::string("ab") + c + "cd" + c + c);
        texts.push_back(std::string(1, c) + "xyz");
    }
    for (const auto& text : texts) {
        std::string out = "head:";
        cp.AppendUtf8(out, text);
        EXPECT_EQ(out, "head:" + oneByOne(text)) << "text of " << text.size() << " bytes";
        EXPECT_EQ(cp.ToUtf8(text), oneByOne(text));
    }
}

TEST(CodePage, LowerCasingOfAnotherCodePage) {
    const TCodePage koi("KOI8-R");
    EXPECT_EQ(koi.Lower(0xE1), 0xC1);  // А -> а in KOI8-R
}

}  // namespace
