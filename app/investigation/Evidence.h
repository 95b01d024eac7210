#pragma once
// The evidence behind a record: its log line with each column named, the lines around it
// in its file and, for a warning, the record of the drop it refers to.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RecordStore.h"

namespace varn {

// The name of each column of a log line, 0 to 26.
QString LogColumnName(int column);

// A line of a log file, converted from the logs' code page.
struct TContextLine {
    std::uint64_t Number = 0;
    QString Text;
};

// The line at offset (its number lineNumber) and up to `around` lines before and after it,
// in file order; empty when the file cannot be read.
std::vector<TContextLine> ReadContext(const std::string& path, std::uint64_t offset, std::uint64_t lineNumber,
                                      int around);

// The log line's columns as "name: value" lines.
QStringList NamedColumns(const QString& logLine);

// The record of the drop a warning refers to: the latest drop before it of the same item id,
// or, for adena, of the same amount; nullopt when none is in the store.
std::optional<qint64> DropOfWarning(const TRecordStore& store, qint64 record);

}  // namespace varn
