#pragma once
// What a search writes to and reports progress on; each front end implements these.
#include <cstdint>
#include <string_view>

#include "LineOrigin.h"
#include "ReportEntry.h"

namespace varn {

class ILogOutput {
public:
    virtual ~ILogOutput() = default;
    // One entry of the run's file listing: its name as the file system gives it, and the
    // path the search reads it by. The n-th call (from 0) is the file of FileIndex n.
    virtual void AddFileName(std::string_view name, std::string_view path) = 0;
    // A line of the text report, in the log's code page: a report line, or the warning or
    // the empty line after one, which carry the origin of the report line they follow.
    virtual void AddLine(std::string_view line, const TLineOrigin& origin) = 0;
    // What the user should know beside the results (a folder passed over, a watched file
    // read again from its start): UTF-8 text, not a line of the report.
    virtual void AddNote(std::string_view /*text*/) {}
    // A report line with its fields and the warning after it: all a search writes after
    // the listing. By default its text lines: the report line, then, when there is a
    // warning, the warning and an empty line. Outputs of fields (TSV, JSON Lines) take it whole.
    virtual void AddReport(const TReportEntry& entry) {
        AddLine(entry.Line, entry.Origin);
        if (entry.Warning.empty()) return;
        AddLine(entry.Warning, entry.Origin);
        AddLine({}, entry.Origin);
    }
};

class IProgress {
public:
    virtual ~IProgress() = default;
    // Position 0, minimum 0, maximum total. A sink that throws here is dropped for the run.
    virtual void SetRange(int total) = 0;
    // Files done so far.
    virtual void SetPosition(int done) = 0;
    // Bytes of log read so far in this search (for throughput displays).
    virtual void BytesRead(std::uint64_t /*bytes*/) {}
};

}  // namespace varn
