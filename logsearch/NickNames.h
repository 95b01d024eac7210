#pragma once
// A nickname text names one character or several: "Kestrel" or "Kestrel, Alt, Gremlin". No
// name of the item logs holds a comma (it separates their columns), so none is lost.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "TextPrimitives.h"

namespace varn {

inline constexpr char kNickNameSeparator = ',';

// The names of a nickname text, trimmed, blank ones left out, in the order given.
std::vector<std::string_view> SplitNickNames(std::string_view text);

// The characters of a nickname text, matched as the log stores names: trimmed, case ignored
// by the code page's lower-casing.
class TNickNameSet {
public:
    TNickNameSet(std::string_view text, const TCodePage& codePage);

    bool Empty() const { return FNames.empty(); }
    // The name, trimmed and lower-cased, is one of the set's; with none, a blank name is.
    // Asked of nearly every reported line, so it is inline where the digest asks it.
    bool Contains(std::string_view storedName) const {
        if (storedName.size() < FShortest) return false;  // trimming only shortens it
        // Most names differ in their first byte, which trimming leaves alone unless it is blank.
        const auto first = static_cast<unsigned char>(storedName[0]);
        if (first > 32 && !FFirstBytes[FLower[first]]) return false;
        const std::string_view name = Trim(storedName);
        if (FNames.empty()) return name.empty();
        for (const std::string& nick : FNames)
            if (IsLowerCaseOf(name, nick)) return true;
        return false;
    }

private:
    bool IsLowerCaseOf(std::string_view name, std::string_view nick) const {
        if (name.size() != nick.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (FLower[static_cast<unsigned char>(name[i])] != static_cast<unsigned char>(nick[i]))
                return false;
        return true;
    }

    std::array<unsigned char, 256> FLower;  // the code page's lower-casing
    std::vector<std::string> FNames;        // trimmed and lower-cased, none empty, none twice
    std::size_t FShortest = 0;
    std::array<bool, 256> FFirstBytes{};    // the first byte of each name
};

}  // namespace varn
