#pragma once
// The action codes of the game server's item logs, with a description of each: a table
// made once, at compile time. The search itself chooses report lines by code alone.
#include <string_view>

namespace varn {

struct TActionRow {
    int Code;
    std::string_view Description;  // UTF-8
};

extern const TActionRow kActionCatalogue[77];

// The row of a code; nullptr for a code without one.
const TActionRow* FindAction(int code);

}  // namespace varn
