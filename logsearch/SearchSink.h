#pragma once
// What a search writes to and reports progress on; each front end implements these.
#include <cstdint>
#include <string_view>

namespace varn {

class ILogOutput {
public:
    virtual ~ILogOutput() = default;
    // A matching file's name, as the file system gives it.
    virtual void AddFileName(std::string_view name) = 0;
    // A report or warning line (or an empty line), in the log's code page.
    virtual void AddLine(std::string_view line) = 0;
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
