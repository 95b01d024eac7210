#include "NamePrefilter.h"

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VARN_PREFILTER_SSE2 1
#endif

namespace varn {

namespace {

// The bytes that lower folds to c; false when there are more than out holds.
bool FoldsTo(unsigned char c, const std::array<unsigned char, 256>& lower,
             std::array<unsigned char, TNamePrefilter::kMaxFolds>& out, int& count) {
    count = 0;
    for (int b = 0; b < 256; ++b) {
        if (lower[b] != c) continue;
        if (count == TNamePrefilter::kMaxFolds) return false;
        out[count++] = static_cast<unsigned char>(b);
    }
    return count > 0;
}

#ifdef VARN_PREFILTER_SSE2
// Bit i: byte i of the 16 at p is one of the count bytes of set.
inline unsigned MatchAny(const char* p, const std::array<unsigned char, TNamePrefilter::kMaxFolds>& set,
                         int count) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i any = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(set[0])));
    for (int k = 1; k < count; ++k)
        any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(set[k]))));
    return static_cast<unsigned>(_mm_movemask_epi8(any));
}
#endif

}  // namespace

TNamePrefilter::TNamePrefilter(std::string_view lowerName, const std::array<unsigned char, 256>& lower)
    : FName(lowerName), FLower(lower) {
    FActive = !FName.empty() &&
              FoldsTo(static_cast<unsigned char>(FName.front()), FLower, FFirst, FFirstCount) &&
              FoldsTo(static_cast<unsigned char>(FName.back()), FLower, FLast, FLastCount);
}

bool TNamePrefilter::HoldsAt(const char* p) const {
    for (std::size_t i = 0; i < FName.size(); ++i)
        if (FLower[static_cast<unsigned char>(p[i])] != static_cast<unsigned char>(FName[i])) return false;
    return true;
}

bool TNamePrefilter::MayHold(std::string_view line) const {
    if (!FActive) return true;
    if (line.size() < FName.size()) return false;
    const char* p = line.data();
    const std::size_t starts = line.size() - FName.size() + 1;  // where the name can begin
    std::size_t i = 0;
#ifdef VARN_PREFILTER_SSE2
    // 16 possible starts a step, both ends' bytes inside the line.
    const std::size_t back = FName.size() - 1;
    for (; i + 16 <= starts; i += 16) {
        unsigned both = MatchAny(p + i, FFirst, FFirstCount) & MatchAny(p + i + back, FLast, FLastCount);
        for (; both != 0; both &= both - 1)
            if (HoldsAt(p + i + static_cast<std::size_t>(std::countr_zero(both)))) return true;
    }
#endif
    for (; i < starts; ++i)
        if (HoldsAt(p + i)) return true;
    return false;
}

}  // namespace varn
