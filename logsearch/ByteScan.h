#pragma once
// One vectorised pass that marks the commas and the line ends (CR, LF, NUL) of a block
// of text as bitmaps, and the walks over those bitmaps that find lines and columns.
// SSE2 on x86-64, AVX2 where the processor has it; a portable scalar classifier
// elsewhere. Tests can force each of them.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varn {

// Vector: 16 bytes a step (SSE2). Wide: 32 bytes a step (AVX2). Wider: 64 bytes a step
// (AVX-512BW), each kind of mark straight into a 64-bit mask. Scalar: a byte a step.
enum class TByteScan { Vector, Scalar, Wide, Wider };

// Code that walks the marks counts commas a word at a time and takes them a bit at a time.
// Without the processor's population count instruction (not in the x86-64 baseline)
// std::popcount is a library call, and without BMI1 and BMI2 finding, clearing and
// shifting by a bit's place take a test and extra moves, so such code comes in a second
// copy compiled with them, run with the Wide and Wider scans where the processor reports
// all three (every processor with AVX2 has them).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VARN_HAS_BIT_COPY 1
#define VARN_TARGET_BITS __attribute__((target("popcnt,bmi,bmi2")))
#define VARN_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define VARN_TARGET_BITS
#define VARN_ALWAYS_INLINE inline
#endif

// Asks for the cache line holding an address to be brought in: a hint only, which never
// faults, whether the address is mapped or not. Always inlined: GCC takes a function that
// only prefetches for one without effects, and may drop the calls to it.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline)) inline void PrefetchLine(std::uintptr_t address) {
    __builtin_prefetch(reinterpret_cast<const void*>(address));
}
#else
inline void PrefetchLine(std::uintptr_t) {}
#endif

// The classifier used from now on (process-wide). Wider falls back to Wide where the
// processor has no AVX-512BW, Wide to Vector where it has no AVX2, Vector to Scalar where
// the target has no SIMD path. By default the widest one there is.
void UseByteScan(TByteScan kind);
TByteScan ActiveByteScan();
bool HasByteScan(TByteScan kind);
// The active scan is Wide or Wider and the processor has the population count, BMI1 and
// BMI2 instructions.
bool ScanHasBitInstructions();

// Marks of 64 bytes: bit i stands for byte i.
struct TByteMarks64 {
    std::uint64_t Commas = 0;
    std::uint64_t Ends = 0;  // CR, LF or NUL
};

// Classifies exactly 64 readable bytes with the active classifier.
TByteMarks64 ClassifyBlock(const char* p);
// Classifies n < 64 bytes (a tail); bits at and beyond n are clear.
TByteMarks64 ClassifyTail(const char* p, std::size_t n);

// The marks of a whole text, one word of each kind per 64 bytes.
class TByteMarks {
public:
    // text must be followed by at least kPadding readable bytes.
    static constexpr std::size_t kPadding = 64;

    void Build(const char* text, std::size_t size);

    // Position of the first line end at or after pos (at most Size()), or Size() when there
    // is none.
    std::size_t NextEnd(std::size_t pos) const {
        const TByteMarks64* word = FWords.data() + (pos >> 6);
        std::uint64_t m = word->Ends & (~std::uint64_t{0} << (pos & 63));
        while (m == 0) m = (++word)->Ends;  // the word past the text stops it
        const auto w = static_cast<std::size_t>(word - FWords.data());
        return std::min(FSize, (w << 6) + static_cast<std::size_t>(std::countr_zero(m)));
    }

    // The comma marks of the 64 bytes from pos (at most Size()): bit i for byte pos + i,
    // clear past the text.
    std::uint64_t CommasFrom(std::size_t pos) const {
        const std::size_t w = pos >> 6, shift = pos & 63;
        std::uint64_t m = FWords[w].Commas >> shift;
        if (shift != 0) m |= FWords[w + 1].Commas << (64 - shift);
        return m;
    }

    // Stores the positions, relative to origin, of up to max commas in [pos, end), from the
    // one that follows skip others there; returns how many it stored. Words of commas to
    // skip are counted whole, not walked bit by bit.
    int CollectCommas(std::size_t pos, std::size_t end, std::size_t origin, std::uint32_t* out,
                      int max, int skip = 0) const {
        if (pos >= end || max <= 0) return 0;
        std::size_t w = pos >> 6;
        const std::size_t lastWord = (end - 1) >> 6;
        const std::uint64_t lastMask = (end & 63) != 0 ? ~(~std::uint64_t{0} << (end & 63)) : ~std::uint64_t{0};
        std::uint64_t m = FWords[w].Commas & (~std::uint64_t{0} << (pos & 63));
        for (;;) {
            if (w == lastWord) m &= lastMask;
            const int count = std::popcount(m);
            if (skip < count) break;
            if (w == lastWord) return 0;
            skip -= count;
            m = FWords[++w].Commas;
        }
        for (; skip > 0; --skip) m &= m - 1;
        std::uint32_t* at = out;
        std::uint32_t* const full = out + max;
        for (;;) {
            const std::size_t base = (w << 6) - origin;
            for (; m != 0; m &= m - 1) {
                *at = static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(m)));
                if (++at == full) return max;
            }
            if (w == lastWord) return static_cast<int>(at - out);
            m = FWords[++w].Commas;
            if (w == lastWord) m &= lastMask;
        }
    }

    std::size_t Size() const { return FSize; }

private:
    // One word a 64 bytes of text, then one past it with a line end and no comma, so that
    // the walks above need not look for the last word at every step.
    std::vector<TByteMarks64> FWords;
    std::size_t FSize = 0;
};

}  // namespace varn
