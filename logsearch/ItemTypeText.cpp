#include "ItemTypeText.h"

#include "ItemTypeFilter.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

constexpr std::size_t kMostNamed = 8;  // pieces a message names; the rest are counted

}  // namespace

TItemTypeReading ReadItemTypeText(std::string_view text) {
    TItemTypeReading reading;
    // The search's filter (without "get adena", which only adds adena to a filter that is
    // left) decides, one comma-separated piece at a time and for the whole text.
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = Trim(rest.substr(0, comma));
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        if (piece.empty()) continue;
        if (TItemTypeFilter(piece, false).Empty()) reading.Ignored.push_back(piece);
    }
    reading.AllItems = !Trim(text).empty() && TItemTypeFilter(text, false).Empty();
    return reading;
}

std::string IgnoredItemTypesMessage(const TItemTypeReading& reading) {
    if (reading.Ignored.empty()) return {};
    std::string message = "item types ignored (not a whole number above 0; separate types with commas): ";
    for (std::size_t i = 0; i < reading.Ignored.size() && i < kMostNamed; ++i) {
        if (i > 0) message += ", ";
        message.append("\"").append(reading.Ignored[i]).append("\"");
    }
    if (reading.Ignored.size() > kMostNamed)
        message += " and " + std::to_string(reading.Ignored.size() - kMostNamed) + " more";
    if (reading.AllItems) message += "; no item type is left, so all items are searched";
    return message;
}

}  // namespace varn
