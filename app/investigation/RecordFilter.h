#pragma once
// What the table's filter box asks: text in any column, warnings only, one kind of action.
#include <QString>

#include <cstdint>
#include <optional>

#include "RecordStore.h"
#include "TextMatcher.h"

namespace varn {

struct TRecordFilter {
    QString Text;                     // case ignored; empty: any
    bool WarningsOnly = false;
    std::optional<TActionKind> Kind;  // none: any

    bool Active() const { return !Text.isEmpty() || WarningsOnly || Kind; }
    bool MatchesFlags(std::uint8_t flags) const {
        return (!WarningsOnly || TRecordFlags::Warning(flags)) && (!Kind || TRecordFlags::Kind(flags) == *Kind);
    }
    // What finds the text in records' TSV lines (UTF-8), case ignored.
    TTextMatcher Matcher() const { return TTextMatcher(Text, false); }
    bool operator==(const TRecordFilter&) const = default;
};

}  // namespace varn
