// Every byte scan the processor offers marks the same commas and line ends as the plain
// byte loop, at any alignment and length.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ByteScan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

using namespace varn;

namespace {

// The kinds to hold to the scalar one, and the kind in use before the test.
class TByteScanKinds {
public:
    TByteScanKinds() : FSaved(ActiveByteScan()) {}
    ~TByteScanKinds() { UseByteScan(FSaved); }
    static std::vector<TByteScan> Available() {
        std::vector<TByteScan> kinds;
        for (const TByteScan kind : {TByteScan::Vector, TByteScan::Wide, TByteScan::Wider})
            if (HasByteScan(kind)) kinds.push_back(kind);
        return kinds;
    }

private:
    TByteScan FSaved;
};

// Text of the bytes the scan tells apart, and their neighbours in value, padded by 64
// readable bytes as chunk text is, of commas and line ends that are no part of it.
std::string RandomText(std::mt19937& rnd, std::size_t size) {
    static const char bytes[] = {',', '\r', '\n', '\0', 'a', ' ', '+', '-', '\x0b', '\x0e',
                                 '\x80', '\xAC', '\xFF', '\x8A', '\x8D'};
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += bytes[rnd() % std::size(bytes)];
    for (std::size_t i = 0; i < TByteMarks::kPadding; ++i) text += i % 2 == 0 ? ',' : '\n';
    return text;
}

TEST(ByteScan, EveryKindMarksWhatTheByteLoopMarks) {
    const TByteScanKinds restore;
    std::mt19937 rnd(20261213);
    for (const std::size_t size : {1u, 63u, 64u, 65u, 130u, 1000u, 4099u}) {
        const std::string text = RandomText(rnd, size);
        UseByteScan(TByteScan::Scalar);
        TByteMarks expected;
        expected.Build(text.data(), size);
        std::vector<TByteMarks64> expectedBlocks;
        for (std::size_t p = 0; p + 64 <= text.size(); p += 7) expectedBlocks.push_back(ClassifyBlock(text.data() + p));
        for (const TByteScan kind : TByteScanKinds::Available()) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", size " + std::to_string(size));
            UseByteScan(kind);
            ASSERT_EQ(ActiveByteScan(), kind);
            TByteMarks marks;
            marks.Build(text.data(), size);
            for (std::size_t pos = 0; pos < size; ++pos) {
                ASSERT_EQ(marks.NextEnd(pos), expected.NextEnd(pos)) << "at " << pos;
                ASSERT_EQ(marks.CommasFrom(pos), expected.CommasFrom(pos)) << "at " << pos;
            }
            // At the text's end: no line end and no comma past it, whatever the padding holds.
            ASSERT_EQ(marks.NextEnd(size), size);
            ASSERT_EQ(marks.CommasFrom(size), 0u);
            std::size_t block = 0;
            for (std::size_t p = 0; p + 64 <= text.size(); p += 7, ++block) {
                const TByteMarks64 got = ClassifyBlock(text.data() + p);
                ASSERT_EQ(got.Commas, expectedBlocks[block].Commas) << "block at " << p;
                ASSERT_EQ(got.Ends, expectedBlocks[block].Ends) << "block at " << p;
            }
        }
    }
}

// The walk that finds the columns of a line: the commas of any range from any comma on,
// up to a count, as a loop over the bytes finds them; ranges that start and end on word
// boundaries and just off them, skips past the range's last comma, dense and sparse commas.
TEST(ByteScan, CollectCommasFindsWhatTheByteLoopFinds) {
    std::mt19937 rnd(20261214);
    for (const char* pattern : {",a,,", "aaaaaaaaaa,aaaaaaaaaaaaaaaaaaaaa,", ",", "a"}) {
        std::string text;
        while (text.size() < 300) text += pattern[rnd() % std::strlen(pattern)];
        const std::size_t size = text.size();
        text += std::string(TByteMarks::kPadding, 'p');
        TByteMarks marks;
        marks.Build(text.data(), size);
        for (const std::size_t pos : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 190u}) {
            for (const std::size_t end : {pos, pos + 1, std::size_t{64}, std::size_t{128}, std::size_t{129},
                                          std::size_t{255}, std::size_t{256}, size}) {
                if (end < pos || end > size) continue;
                std::vector<std::uint32_t> all;  // every comma of [pos, end), relative to 1
                for (std::size_t i = pos; i < end; ++i)
                    if (text[i] == ',') all.push_back(static_cast<std::uint32_t>(i - 1));
                for (const int skip : {0, 1, 5, 16, 40, 200}) {
                    for (const int max : {1, 2, 9, 27}) {
                        SCOPED_TRACE("pattern '" + std::string(pattern) + "', [" + std::to_string(pos) +
                                     ", " + std::to_string(end) + "), skip " + std::to_string(skip) +
                                     ", max " + std::to_string(max));
                        std::vector<std::uint32_t> expected;
                        for (std::size_t k = static_cast<std::size_t>(skip);
                             k < all.size() && expected.size() < static_cast<std::size_t>(max); ++k)
                            expected.push_back(all[k]);
                        std::vector<std::uint32_t> got(static_cast<std::size_t>(max) + 1, 0xFFFFFFFFu);
                        const int found = marks.CollectCommas(pos, end, 1, got.data(), max, skip);
                        ASSERT_EQ(found, static_cast<int>(expected.size()));
                        EXPECT_EQ(std::vector<std::uint32_t>(got.begin(), got.begin() + found), expected);
                        EXPECT_EQ(got[static_cast<std::size_t>(found)], 0xFFFFFFFFu) << "stored past the last";
                    }
                }
            }
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// What the processor and the system say, asked here without the engine's detection:
// CPUID for the instructions, XGETBV for the registers the system saves on a switch.
struct TWideScans {
    bool Avx2 = false, Avx512Bw = false;
    bool BitInstructions = false;  // POPCNT, BMI1 and BMI2
};
TWideScans AskTheProcessor() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return {};
    const bool popcnt = (c & bit_POPCNT) != 0;
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    constexpr unsigned kYmm = 0x6, kZmm = 0xE0;  // SSE and AVX state; opmask and the upper ZMM
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return {};
    const bool ymm = (lo & kYmm) == kYmm, zmm = ymm && (lo & kZmm) == kZmm;
    return {ymm && (b & bit_AVX2) != 0, zmm && (b & bit_AVX512F) != 0 && (b & bit_AVX512BW) != 0,
            popcnt && (b & bit_BMI) != 0 && (b & bit_BMI2) != 0};
}

// The widest scan the processor has is the one in use (tests put back what they change),
// asking for a wider one than there is gives the widest there is, and one it lacks is not
// offered.
TEST(ByteScan, TheWidestKindTheProcessorHasIsTheDefault) {
    const TByteScanKinds restore;
    const TWideScans has = AskTheProcessor();
    const TByteScan widest = has.Avx512Bw ? TByteScan::Wider : has.Avx2 ? TByteScan::Wide : TByteScan::Vector;
    EXPECT_EQ(ActiveByteScan(), widest);
    EXPECT_EQ(HasByteScan(TByteScan::Wide), has.Avx2);
    EXPECT_EQ(HasByteScan(TByteScan::Wider), has.Avx512Bw);
    UseByteScan(TByteScan::Wider);
    EXPECT_EQ(ActiveByteScan(), widest);
    // The digest's copy with the bit instructions runs with the AVX2 and AVX-512 scans,
    // where the processor has them.
    EXPECT_EQ(ScanHasBitInstructions(), widest != TByteScan::Vector && has.BitInstructions);
    UseByteScan(TByteScan::Scalar);
    EXPECT_FALSE(ScanHasBitInstructions());
}
#endif

}  // namespace
