#include "ItemTypeFilter.h"

#include "TextPrimitives.h"

namespace varn {

TItemTypeFilter::TItemTypeFilter(std::string_view rest, bool addAdena) {
    auto add = [this](std::int32_t type) {
        FTexts.push_back(IntToStr(type));
        FTypes.insert(type);
    };
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::int32_t type = StrToIntDef(Trim(rest.substr(0, comma)), 0);
        if (type > 0) add(type);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    // With "get adena" a filtered search also shows adena, even when already listed.
    if (addAdena && !FTexts.empty()) add(kAdenaType);
}

}  // namespace varn
