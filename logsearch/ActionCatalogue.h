#pragma once
// The action codes of the game server's item logs, with a description of each.
#include <string_view>

namespace varn {

struct TActionRow {
    int Code;
    std::string_view Description;  // UTF-8
};

extern const TActionRow kActionCatalogue[77];

}  // namespace varn
