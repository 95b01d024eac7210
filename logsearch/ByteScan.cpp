/*
 * Marks the commas and the line ends (CR, LF, NUL) of text as 64-bit masks, with scalar, SSE2,
 * AVX2 and AVX-512BW classifiers chosen by one process-wide atomic setting. Available steps a
 * requested kind down until the build and the processor can run it; gScan starts at the widest
 * such kind, and UseByteScan replaces it later. ClassifyBlock and ClassifyTail classify one
 * 64-byte word through whichever classifier is set when they are called. TByteMarks::Build runs a
 * prefetching loop per kind over a whole text and appends a sentinel word.
 */
#include "ByteScan.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VARN_HAS_SSE2 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VARN_HAS_AVX2 1  // compiled for every x86-64, used where the processor has it
#endif

namespace varn {

namespace {

// The marking is the first pass over a text read in place from a mapped view: its bytes come
// from memory, and the wide classifiers wait on nearly every load (the processor's own
// prefetching starts again at each 4 KiB page). Asking for the bytes a few words ahead keeps
// them coming; a prefetch of an address past the text, mapped or not, is only dropped.
constexpr std::uintptr_t kPrefetchAhead = 512;

// The hint covers the word eight words (512 bytes) past the one being classified.
inline void PrefetchAhead(const char* p) { PrefetchLine(reinterpret_cast<std::uintptr_t>(p) + kPrefetchAhead); }

// Reads exactly 64 bytes; bit i of each mask stands for byte p[i].
TByteMarks64 ClassifyScalar(const char* p) {
    TByteMarks64 r;
    for (int i = 0; i < 64; ++i) {
        const char c = p[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == ',') r.Commas |= bit;
        if (c == '\n' || c == '\r' || c == '\0') r.Ends |= bit;
    }
    return r;
}

#ifdef VARN_HAS_SSE2
TByteMarks64 ClassifySse2(const char* p) {
    const __m128i comma = _mm_set1_epi8(','), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    TByteMarks64 r;
    // Four 16-byte loads cover the word; each movemask gives 16 bits, cast through uint16_t so
    // that no sign is extended before the shift to bit 0, 16, 32 or 48.
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                          _mm_cmpeq_epi8(v, zero));
        const auto shift = 16 * k;
        r.Commas |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))))
                    << shift;
        r.Ends |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(ends)))
                  << shift;
    }
    return r;
}
constexpr bool kHasVector = true;
#else
TByteMarks64 ClassifySse2(const char* p) { return ClassifyScalar(p); }
constexpr bool kHasVector = false;
#endif

#ifdef VARN_HAS_AVX2
__attribute__((target("avx2"))) inline std::uint64_t EndsAvx2(__m256i v) {
    const __m256i ends = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')),
                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))),
        _mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
    // The mask goes through uint32_t so that a set top bit does not sign-extend when widened,
    // which would spoil the hi half's OR after its shift by 32.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(ends));
}

__attribute__((target("avx2"))) inline std::uint64_t CommasAvx2(__m256i v) {
    const __m256i commas = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(','));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(commas));
}

__attribute__((target("avx2"))) inline TByteMarks64 ClassifyAvx2Inline(const char* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    // Braces follow TByteMarks64's field order, commas then ends.
    return {CommasAvx2(lo) | CommasAvx2(hi) << 32, EndsAvx2(lo) | EndsAvx2(hi) << 32};
}

// An out-of-line copy, so Classifier can return it as a function pointer while the loops inline
// the other one.
__attribute__((target("avx2"))) TByteMarks64 ClassifyAvx2(const char* p) {
    return ClassifyAvx2Inline(p);
}

// The whole loop carries the target, so that the classifier is inlined into it.
__attribute__((target("avx2"))) void ClassifyAllAvx2(const char* text, std::size_t words,
                                                     TByteMarks64* out) {
    for (std::size_t w = 0; w < words; ++w) {
        PrefetchAhead(text + 64 * w);
        out[w] = ClassifyAvx2Inline(text + 64 * w);
    }
}

// The processor is asked once; the static keeps the answer.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool HasBitInstructions() {
    static const bool has = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("bmi2");
    return has;
}

// One 64-byte load; the compares give the 64-bit masks themselves, with no gathering of
// byte masks into words.
__attribute__((target("avx512bw"))) inline TByteMarks64 ClassifyAvx512Inline(const char* p) {
    const __m512i v = _mm512_loadu_si512(p);
    const __mmask64 commas = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(','));
    const __mmask64 ends = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')) |
                           _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r')) |
                           _mm512_testn_epi8_mask(v, v);  // NUL
    return {commas, ends};
}

__attribute__((target("avx512bw"))) TByteMarks64 ClassifyAvx512(const char* p) {
    return ClassifyAvx512Inline(p);
}

__attribute__((target("avx512bw"))) void ClassifyAllAvx512(const char* text, std::size_t words,
                                                           TByteMarks64* out) {
    for (std::size_t w = 0; w < words; ++w) {
        PrefetchAhead(text + 64 * w);
        out[w] = ClassifyAvx512Inline(text + 64 * w);
    }
}

bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512bw");
    return has;
}
#else
// Outside this compiler and target, the wide classifiers fall back to SSE2 and the checks report
// false, so Available never picks Wide or Wider here.
TByteMarks64 ClassifyAvx2(const char* p) { return ClassifySse2(p); }
TByteMarks64 ClassifyAvx512(const char* p) { return ClassifySse2(p); }
bool HasAvx2() { return false; }
bool HasAvx512() { return false; }
bool HasBitInstructions() { return false; }
#endif

// Example: Wider asked for on a processor with AVX2 but no AVX-512BW gives Wide; with no AVX2
// either, Vector; in a build without SSE2, Scalar.
TByteScan Available(TByteScan kind) {
    if (kind == TByteScan::Wider && !HasAvx512()) kind = TByteScan::Wide;
    if (kind == TByteScan::Wide && !HasAvx2()) kind = TByteScan::Vector;
    if (kind == TByteScan::Vector && !kHasVector) kind = TByteScan::Scalar;
    return kind;
}

// A namespace-scope variable with a dynamic initializer, so the processor checks run at start-up.
std::atomic<TByteScan> gScan{Available(TByteScan::Wider)};

using TClassifier = TByteMarks64 (*)(const char*);

TClassifier Classifier() {
    // Relaxed order is enough: only the choice itself is shared, no other data is published with
    // it.
    switch (gScan.load(std::memory_order_relaxed)) {
        case TByteScan::Wider: return ClassifyAvx512;
        case TByteScan::Wide: return ClassifyAvx2;
        case TByteScan::Vector: return ClassifySse2;
        default: return ClassifyScalar;
    }
}

}  // namespace

void UseByteScan(TByteScan kind) { gScan.store(Available(kind), std::memory_order_relaxed); }

TByteScan ActiveByteScan() { return gScan.load(std::memory_order_relaxed); }

bool HasByteScan(TByteScan kind) { return Available(kind) == kind; }

// Wide and Wider are the only scans that pair with the bit-instruction copies.
bool ScanHasBitInstructions() {
    const TByteScan scan = ActiveByteScan();
    return (scan == TByteScan::Wide || scan == TByteScan::Wider) && HasBitInstructions();
}

TByteMarks64 ClassifyBlock(const char* p) { return Classifier()(p); }

// The tail goes into a zeroed buffer so the classifier never reads past p + n; the zero bytes
// classify as NUL line ends, so bits from n up are cleared. Example: n = 5 gives keep = ~0 >> 59 =
// 0x1F; n = 0 is handled apart because a shift by 64 is undefined.
TByteMarks64 ClassifyTail(const char* p, std::size_t n) {
    char block[64] = {};
    std::memcpy(block, p, n);
    TByteMarks64 r = Classifier()(block);
    const std::uint64_t keep = n == 0 ? 0 : ~std::uint64_t{0} >> (64 - n);
    r.Commas &= keep;
    r.Ends &= keep;
    return r;
}

namespace {

// The classifier as a template argument is inlined into the loop, unlike the pointer Classifier
// returns.
template <TByteMarks64 (*Classify)(const char*)>
void ClassifyAll(const char* text, std::size_t words, TByteMarks64* out) {
    for (std::size_t w = 0; w < words; ++w) {
        PrefetchAhead(text + 64 * w);
        out[w] = Classify(text + 64 * w);
    }
}

}  // namespace

void TByteMarks::Build(const char* text, std::size_t size) {
    // Rounds up: a 130-byte text makes 3 words, the last classifying 2 text bytes and 62 bytes of
    // the required padding.
    const std::size_t words = (size + 63) / 64;
    FWords.resize(words + 1);
    // The sentinel has a line end at bit 0 and no commas: NextEnd's loop stops there, and
    // CommasFrom can read the word after the last one.
    FWords[words] = {0, 1};
    FSize = size;
    switch (ActiveByteScan()) {
#ifdef VARN_HAS_AVX2
        // These cases exist only where the wide classifiers are compiled; elsewhere Available
        // never yields Wide or Wider.
        case TByteScan::Wider: ClassifyAllAvx512(text, words, FWords.data()); break;
        case TByteScan::Wide: ClassifyAllAvx2(text, words, FWords.data()); break;
#endif
        case TByteScan::Vector: ClassifyAll<ClassifySse2>(text, words, FWords.data()); break;
        default: ClassifyAll<ClassifyScalar>(text, words, FWords.data()); break;
    }
    // Clears the marks that padding bytes set. Example: size 130 leaves 130 & 63 = 2, so keep =
    // 0b11.
    if (size & 63) {
        const std::uint64_t keep = ~std::uint64_t{0} >> (64 - (size & 63));
        FWords[words - 1].Commas &= keep;
        FWords[words - 1].Ends &= keep;
    }
}

}  // namespace varn
