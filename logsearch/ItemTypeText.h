#pragma once
// What the item-type filter makes of an item-type text, for the front ends to tell the user
// which parts of it were ignored. The search itself goes on as the filter builds it.
#include <string>
#include <string_view>
#include <vector>

namespace varn {

struct TItemTypeReading {
    // The comma-separated pieces the filter ignores, trimmed as the filter trims them, in
    // order; empty pieces ("80,,2626", a trailing comma) are left out: they mean nothing.
    std::vector<std::string_view> Ignored;
    // No item type is left although the text is not blank: every item is searched.
    bool AllItems = false;
};

// Reads the text by the item-type filter's own rule (the parser's, not a copy of it). The
// rule looks only at ASCII bytes (commas, blanks, signs, digits), so the pieces come out
// the same from the UTF-8 text the user typed as from its code-page form; the views point
// into text.
TItemTypeReading ReadItemTypeText(std::string_view text);

// One line that names the ignored pieces (the first few of many) and says when every item
// is searched; empty when nothing is ignored. Starts in lower case, without a full stop.
std::string IgnoredItemTypesMessage(const TItemTypeReading& reading);

}  // namespace varn
