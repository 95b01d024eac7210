#pragma once
// Where varn-logsearch writes: stdout in large blocks, progress on a terminal's stderr.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "RecordPrinters.h"
#include "SearchSink.h"

namespace varn {

class TTerminalProgress;

// What a failed write of the output names.
inline constexpr const char* kStandardOutput = "standard output";

class TStdoutSink : public ILogOutput {
public:
    // A progress line on the terminal stdout also writes to is cleared before each write, so
    // a result never shares a screen line with it.
    // The printer writes what the search finds: the text report, records, a summary.
    explicit TStdoutSink(std::unique_ptr<IRecordPrinter> printer,
                         TTerminalProgress* progressToClear = nullptr);
    ~TStdoutSink() override;
    void AddFileName(std::string_view name, std::string_view path) override;
    void AddRecord(const TReportRecord& record) override;
    // What the printer writes after the last record, then Flush.
    void Finish();
    // On stderr, at once.
    void AddNote(std::string_view text) override;
    // A watch waits: what was found so far goes out now.
    void Waiting() override { Flush(); }
    // Throws platform::EOutputClosed when stdout is a pipe nobody reads any more, ELogError
    // (a write to kStandardOutput) when it cannot be written.
    void Flush();
    std::size_t FileCount() const { return FNames.size(); }

private:
    void WriteIfFull();
    std::unique_ptr<IRecordPrinter> FPrinter;
    TTerminalProgress* FProgressToClear;
    std::string FBuffer;
    std::vector<std::string> FNames;  // of the listing, for the records' file field
};

// Files done of total and the reading speed, redrawn on one stderr line.
class TTerminalProgress : public IProgress {
public:
    void SetRange(int total) override;
    void SetPosition(int done) override;
    void BytesRead(std::uint64_t bytes) override;
    void Clear();  // erases the line; the next update draws it again
    void Finish() { Clear(); }

private:
    void Draw();
    int FTotal = 0, FDone = 0;
    std::uint64_t FBytes = 0;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point FLastDraw{};
    bool FDrawn = false;
    int FDrawnWidth = 0;  // the widest line drawn, which blanks must cover
};

}  // namespace varn
