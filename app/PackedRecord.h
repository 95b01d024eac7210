#pragma once
// A report record as the investigation window keeps it on disk: a fixed header (its numbers,
// its file and line, and the lengths of its texts), then its texts in the log's code page as
// the search found them. The search only copies a record into this form; the table, the
// filter and the exports print it (RecordPrinters.h) when they need it, from the record the
// search handed out, so every format stays what varn-logsearch writes.
#include <cstddef>
#include <string>
#include <string_view>

#include "ReportRecord.h"

namespace varn {

// Appends the record: its origin's file index and line number, not its offset (the store
// keeps origins of its own) nor its drop's line.
void AppendPackedRecord(std::string& out, const TReportRecord& record);

// The size of the packed record that bytes start with; 0 when bytes hold less than its header.
std::size_t PackedRecordSize(std::string_view bytes);

// The record again, its texts viewing packed (which must hold it whole); its origin's offset
// is 0 and it has no drop line.
TReportRecord UnpackRecord(std::string_view packed);

}  // namespace varn
