// The built-in code page tables (what Windows builds use) and the names a code page goes by.
#include <gtest/gtest.h>

#include <string>

#include "CodePage.h"
#include "CodePageTables.h"

#ifndef _WIN32
#include <iconv.h>
#endif

using namespace varn;

namespace {

std::u32string Characters(const TCodePage& cp) {
    std::u32string all;
    for (int b = 0; b < 256; ++b) all += cp.ToUnicode(static_cast<unsigned char>(b));
    return all;
}

TEST(CodePageNames, WindowsAndIconvSpellingsNameTheSameCodePage) {
    const std::u32string cp1251 = Characters(TCodePage("CP1251"));
    for (const char* name : {"1251", "cp1251", "windows-1251", "WINDOWS-1251"})
        EXPECT_EQ(Characters(TCodePage(name)), cp1251) << name;
    EXPECT_EQ(cp1251[0xC0], U'\u0410');
    EXPECT_EQ(Characters(TCodePage("IBM866")), Characters(TCodePage("CP866")));
    EXPECT_EQ(FindBuiltInCodePage("125"), nullptr);
    EXPECT_EQ(FindBuiltInCodePage("CP"), nullptr);
    EXPECT_EQ(FindBuiltInCodePage("windows-20866")->Name, "KOI8-R");
}

#ifndef _WIN32
// Each byte of each built-in table is what iconv makes of it.
TEST(CodePageTables, AgreeWithIconv) {
    for (const TBuiltInCodePage& table : kBuiltInCodePages) {
        iconv_t cd = iconv_open("UTF-32LE", std::string(table.Name).c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << table.Name;
        for (int b = 128; b < 256; ++b) {
            char in = static_cast<char>(b), *ip = &in;
            char32_t out = 0;
            char* op = reinterpret_cast<char*>(&out);
            std::size_t il = 1, ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool mapped = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
            EXPECT_EQ(table.Upper[b - 128], mapped ? out : U'\uFFFD')
                << table.Name << " byte " << b;
        }
        iconv_close(cd);
    }
}
#endif

}  // namespace
