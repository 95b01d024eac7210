#include "ByteScan.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VARN_HAS_SSE2 1
#endif

namespace varn {

namespace {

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

std::atomic<TByteScan> gScan{kHasVector ? TByteScan::Vector : TByteScan::Scalar};

using TClassifier = TByteMarks64 (*)(const char*);

TClassifier Classifier() {
    return gScan.load(std::memory_order_relaxed) == TByteScan::Vector ? ClassifySse2
                                                                       : ClassifyScalar;
}

}  // namespace

void UseByteScan(TByteScan kind) {
    gScan.store(kHasVector ? kind : TByteScan::Scalar, std::memory_order_relaxed);
}

TByteScan ActiveByteScan() { return gScan.load(std::memory_order_relaxed); }

bool HasVectorByteScan() { return kHasVector; }

TByteMarks64 ClassifyBlock(const char* p) { return Classifier()(p); }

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

template <TByteMarks64 (*Classify)(const char*)>
void ClassifyAll(const char* text, std::size_t words, TByteMarks64* out) {
    for (std::size_t w = 0; w < words; ++w) out[w] = Classify(text + 64 * w);
}

}  // namespace

void TByteMarks::Build(const char* text, std::size_t size) {
    const std::size_t words = (size + 63) / 64;
    FWords.resize(words);
    FSize = size;
    if (ActiveByteScan() == TByteScan::Vector)
        ClassifyAll<ClassifySse2>(text, words, FWords.data());
    else
        ClassifyAll<ClassifyScalar>(text, words, FWords.data());
    if (size & 63) {
        const std::uint64_t keep = ~std::uint64_t{0} >> (64 - (size & 63));
        FWords.back().Commas &= keep;
        FWords.back().Ends &= keep;
    }
}

}  // namespace varn
