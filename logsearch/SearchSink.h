#pragma once
// What a search writes to and reports progress on; each front end implements these.
#include <cstdint>
#include <string_view>

#include "ReportRecord.h"

namespace varn {

class ILogOutput {
public:
    virtual ~ILogOutput() = default;
    // One entry of the run's file listing: its name as the file system gives it, and the
    // path the search reads it by. The n-th call (from 0) is the file of FileIndex n.
    virtual void AddFileName(std::string_view name, std::string_view path) = 0;
    // What the user should know beside the results (a folder passed over, a watched file
    // read again from its start): UTF-8 text, not a line of the report.
    virtual void AddNote(std::string_view /*text*/) {}
    // A watch waits for the logs to grow: what the output holds back should be shown now.
    virtual void Waiting() {}
    // A report line: all a search writes after the listing, in file and line order.
    virtual void AddRecord(const TReportRecord& record) = 0;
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
