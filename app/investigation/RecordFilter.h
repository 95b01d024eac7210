#pragma once
// What the table's filter box asks: text in any column, warnings only, one kind of action.
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

#include "RecordStore.h"

namespace varn {

struct TRecordFilter {
    QString Text;                     // case ignored; empty: any
    bool WarningsOnly = false;
    std::optional<TActionKind> Kind;  // none: any

    bool Active() const { return !Text.isEmpty() || WarningsOnly || Kind; }
    bool MatchesFlags(std::uint8_t flags) const {
        return (!WarningsOnly || TRecordFlags::Warning(flags)) && (!Kind || TRecordFlags::Kind(flags) == *Kind);
    }
    // record: its TSV line (UTF-8); the text is looked for in the fields as shown.
    bool MatchesText(QByteArrayView record) const;
    bool operator==(const TRecordFilter&) const = default;
};

}  // namespace varn
