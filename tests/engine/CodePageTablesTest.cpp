// The built-in code page tables and the names a code page goes by, the same on every system.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "CodePage.h"
#include "CodePageTables.h"
#include "Errors.h"

#ifndef _WIN32
#include <iconv.h>
#endif

using namespace varn;

namespace {

// Maps every byte value from 0 to 255 through ToUnicode in order, so index b of the result is byte
// b's character and comparing two results compares whole tables.
std::u32string Characters(const TCodePage& cp) {
    std::u32string all;
    for (int b = 0; b < 256; ++b) all += cp.ToUnicode(static_cast<unsigned char>(b));
    return all;
}

// A bare number, a "cp" prefix and a "windows-" prefix, in either case, must all give the same 256
// characters as "CP1251".
TEST(CodePageNames, WindowsAndIconvSpellingsNameTheSameCodePage) {
    const std::u32string cp1251 = Characters(TCodePage("CP1251"));
    for (const char* name : {"1251", "cp1251", "windows-1251", "WINDOWS-1251"})
        EXPECT_EQ(Characters(TCodePage(name)), cp1251) << name;
    // A spot check of one byte against a known character, so that two tables that are wrong in the
    // same way cannot pass only by matching each other.
    EXPECT_EQ(cp1251[0xC0], U'\u0410');
    EXPECT_EQ(Characters(TCodePage("IBM866")), Characters(TCodePage("CP866")));
    EXPECT_EQ(Characters(TCodePage("windows-20866")), Characters(TCodePage("koi8-r")));
    // Code pages without a built-in table come from the system, by the same names.
    EXPECT_EQ(TCodePage("Windows-1253").ToUnicode(0xC1), U'\u0391');
    // Lower is checked on a code page taken from the system, so case mapping is not limited to the
    // built-in tables.
    EXPECT_EQ(TCodePage("1253").Lower(0xC1), 0xE1);
    EXPECT_EQ(TCodePage("IBM437").ToUnicode(0x80), U'\u00C7');
    EXPECT_EQ(TCodePage("iso-8859-5").ToUnicode(0xB0), U'\u0410');
    EXPECT_EQ(Characters(TCodePage("28595")), Characters(TCodePage("ISO8859-5")));
}

TEST(CodePageNames, OneReadingOfEveryName) {
    const std::pair<const char*, std::optional<unsigned>> cases[] = {
        {"CP1251", 1251}, {"windows-1253", 1253}, {"Ibm437", 437}, {"866", 866},
        {"KOI8-U", 21866}, {"iso_8859-2", 28592}, {"UTF-8", 0}, {"65001", 65001},
        {"", std::nullopt}, {"CP", std::nullopt}, {"125a", std::nullopt}, {"0", std::nullopt},
        {"123456", std::nullopt}, {"ISO-8859-17", std::nullopt}, {"LATIN1", std::nullopt},
        {"GREEK", std::nullopt},
    };
    // Each name must either parse, with the given Number, or give nullopt. "UTF-8" parses to 0 and
    // "65001" to 65001, so two spellings need not share a Number.
    for (const auto& [name, number] : cases) {
        const std::optional<TCodePageName> parsed = ParseCodePageName(name);
        EXPECT_EQ(parsed.has_value(), number.has_value()) << name;
        // Number is compared only when both sides have a value, because a mismatch in presence has
        // already failed just above.
        if (parsed && number) {
            EXPECT_EQ(parsed->Number, *number) << name;
        }
    }
}

// Only single-byte code pages are read: a multi-byte one would garble every name, so it is
// refused, as is a name no system knows.
TEST(CodePageNames, MultiByteAndUnknownCodePagesAreRefused) {
    // Multi-byte and unknown names both throw ELogError of kind BadOption and differ only in the
    // message, which is compared exactly.
    const std::pair<const char*, const char*> refused[] = {
        {"UTF-8", "Code page \"UTF-8\" is not single-byte: only single-byte code pages are read"},
        {"utf-16le", "Code page \"utf-16le\" is not single-byte: only single-byte code pages are read"},
        {"65001", "Code page \"65001\" is not single-byte: only single-byte code pages are read"},
        {"CP932", "Code page \"CP932\" is not single-byte: only single-byte code pages are read"},
        {"CP936", "Code page \"CP936\" is not single-byte: only single-byte code pages are read"},
        {"99999", "Unknown code page \"99999\""},
        {"GREEK", "Unknown code page \"GREEK\""},
        {"", "Unknown code page \"\""},
    };
    for (const auto& [name, message] : refused) {
        // Construction must throw: reaching ADD_FAILURE means the name was accepted.
        try {
            TCodePage cp(name);
            ADD_FAILURE() << name << " was accepted";
        } catch (const ELogError& e) {
            EXPECT_EQ(e.Kind(), TErrorKind::BadOption) << name;
            EXPECT_STREQ(e.what(), message);
        }
    }
}

#ifndef _WIN32
// Each byte of each built-in table is what iconv makes of it.
TEST(CodePageTables, AgreeWithIconv) {
    // Only bytes 128 to 255 are compared, since Upper holds just the upper half and is indexed by
    // b - 128.
    for (const TBuiltInCodePage& table : kBuiltInCodePages) {
        iconv_t cd = iconv_open("UTF-32LE", std::string(table.Name).c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << table.Name;
        for (int b = 128; b < 256; ++b) {
            char in = static_cast<char>(b), *ip = &in;
            char32_t out = 0;
            char* op = reinterpret_cast<char*>(&out);
            std::size_t il = 1, ol = sizeof out;
            // Resets the converter's state before each byte, so one byte's conversion cannot
            // change how the next is read.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A byte that iconv cannot convert is expected to appear in the table as U+FFFD.
            const bool mapped = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
            EXPECT_EQ(table.Upper[b - 128], mapped ? out : U'\uFFFD')
                << table.Name << " byte " << b;
        }
        iconv_close(cd);
    }
}
#endif

}  // namespace
