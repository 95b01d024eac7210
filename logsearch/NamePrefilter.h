#pragma once
// Whether a line may hold a name compared case-folded in the code page, told without
// locating the line's columns: a vectorised look for bytes that fold to the name's first
// and last bytes at the name's distance apart, each such pair then compared whole. A line
// it refuses cannot hold the name in any column; a line it lets through may not.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace varn {

class TNamePrefilter {
public:
    // lowerName: the name as compared (trimmed, lower-cased by lower). No name, or one whose
    // first or last byte more than kMaxFolds bytes fold to, makes it inactive.
    TNamePrefilter(std::string_view lowerName, const std::array<unsigned char, 256>& lower);

    // False: every line may hold the name, MayHold is not worth asking.
    bool Active() const { return FActive; }
    // Reads only the bytes of line.
    bool MayHold(std::string_view line) const;

    static constexpr int kMaxFolds = 4;

private:
    // The name is at i: every byte folds to the name's.
    bool HoldsAt(const char* p) const;

    std::string FName;
    std::array<unsigned char, 256> FLower;
    std::array<unsigned char, kMaxFolds> FFirst{}, FLast{};  // the bytes that fold to each end
    int FFirstCount = 0, FLastCount = 0;
    bool FActive = false;
};

}  // namespace varn
