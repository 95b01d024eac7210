/*
 * Splits a nickname text at commas and builds the set of its distinct names, lower-cased by the
 * code page, with their shortest length and first bytes kept for Contains.
 */
#include "NickNames.h"

#include <algorithm>

namespace varn {

std::vector<std::string_view> SplitNickNames(std::string_view text) {
    std::vector<std::string_view> names;
    for (;;) {
        // Without a comma, npos makes substr take the rest, so the last name is kept before
        // returning; "a,,b" gives "a" and "b".
        const std::size_t comma = text.find(kNickNameSeparator);
        const std::string_view name = Trim(text.substr(0, comma));
        if (!name.empty()) names.push_back(name);
        if (comma == std::string_view::npos) return names;
        text.remove_prefix(comma + 1);
    }
}

TNickNameSet::TNickNameSet(std::string_view text, const TCodePage& codePage) {
    for (int b = 0; b < 256; ++b) FLower[b] = codePage.Lower(static_cast<unsigned char>(b));
    for (const std::string_view name : SplitNickNames(text)) {
        std::string nick = codePage.LowerCase(name);
        // "Kestrel, kestrel" is stored once.
        if (std::find(FNames.begin(), FNames.end(), nick) != FNames.end()) continue;
        FShortest = FNames.empty() ? nick.size() : std::min(FShortest, nick.size());
        FFirstBytes[static_cast<unsigned char>(nick[0])] = true;
        FNames.push_back(std::move(nick));
    }
}

}  // namespace varn
