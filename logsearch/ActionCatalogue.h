#pragma once
// The action codes of the game server's item logs, with a description of each: a table
// made once, at compile time. The search itself chooses report lines by code alone.
#include <string>
#include <string_view>
#include <vector>

namespace varn {

struct TActionRow {
    int Code;
    std::string_view Description;  // UTF-8
};

extern const TActionRow kActionCatalogue[77];

// The row of a code; nullptr for a code without one.
const TActionRow* FindAction(int code);

class TCodePage;

// The descriptions in a code page's bytes, as log text is: what an item history shows for a
// code without a report case.
class TActionDescriptions {
public:
    explicit TActionDescriptions(const TCodePage& codePage);
    // Empty for a code without a row.
    std::string_view Of(int code) const;

private:
    std::vector<std::string> FTexts;  // by row of kActionCatalogue
};

}  // namespace varn
