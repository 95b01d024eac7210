/*
 * Collects what the printer writes in one string and sends it to stdout once it reaches about a
 * megabyte, and again when a watch waits, at Finish and on destruction. Before each write it
 * erases the progress line it was given, if any, so output starts on a clean line. File names are
 * kept in the order they were added, so each record can name its file by index. The progress line
 * redraws at once when the file count changes, but at most every 200 ms on byte counts, and
 * remembers its widest draw so blanks can cover it.
 */
#include "StdoutSink.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "Errors.h"
#include "Platform.h"

namespace varn {

namespace {

// The flush threshold: a write happens only after the buffer reaches this size, so the last append
// can run past it. The reserve in the constructor adds slack for that.
constexpr std::size_t kBlock = 1 << 20;

void WriteOutput(platform::TStream stream, std::string_view text) {
    try {
        platform::WriteAll(stream, text);
    } catch (const platform::EOutputClosed&) {
        throw;  // not an error: the reader has all it wanted
    } catch (const platform::ESystemError& e) {
        // Other system failures become an ELogError that names kStandardOutput, so the caller
        // reports a failed write rather than a raw system error.
        throw ELogError(TErrorKind::Write, kStandardOutput, e.what());
    }
}

}  // namespace

TStdoutSink::TStdoutSink(std::unique_ptr<IRecordPrinter> printer, TTerminalProgress* progressToClear)
    : FPrinter(std::move(printer)), FProgressToClear(progressToClear) {
    FBuffer.reserve(kBlock + 4096);
    FPrinter->Begin(FBuffer);
}

// A destructor that throws would terminate the program, so a failed last flush is dropped here.
// Callers that need the error call Finish first.
TStdoutSink::~TStdoutSink() {
    try {
        Flush();
    } catch (...) {
    }
}

void TStdoutSink::AddFileName(std::string_view name, std::string_view /*path*/) {
    FNames.emplace_back(name);
    FPrinter->FileName(FBuffer, name);
    WriteIfFull();
}

void TStdoutSink::AddNote(std::string_view text) {
    platform::WriteAll(platform::TStream::Err, "varn-logsearch: " + std::string(text) + "\n");
}

void TStdoutSink::AddRecord(const TReportRecord& record) {
    // at() throws std::out_of_range when the record's file index was never added through
    // AddFileName.
    FPrinter->Record(FBuffer, record, FNames.at(record.Origin.FileIndex));
    WriteIfFull();
}

void TStdoutSink::Finish() {
    FPrinter->End(FBuffer);
    Flush();
}

void TStdoutSink::WriteIfFull() {
    if (FBuffer.size() >= kBlock) Flush();
}

void TStdoutSink::Flush() {
    if (FBuffer.empty()) return;
    if (FProgressToClear) FProgressToClear->Clear();
    try {
        WriteOutput(platform::TStream::Out, FBuffer);
    } catch (...) {
        // Clearing before the rethrow leaves the destructor's Flush an empty buffer, so a failed
        // block is not tried again.
        FBuffer.clear();  // nothing is written twice, nor again on the way out
        throw;
    }
    FBuffer.clear();
}

void TTerminalProgress::SetRange(int total) {
    FTotal = total;
    FDone = 0;
}

void TTerminalProgress::SetPosition(int done) {
    FDone = done;
    Draw();
}

void TTerminalProgress::BytesRead(std::uint64_t bytes) {
    FBytes = bytes;
    // Byte counts arrive often, so redraws are throttled to one per 200 ms.
    if (std::chrono::steady_clock::now() - FLastDraw > std::chrono::milliseconds(200)) Draw();
}

void TTerminalProgress::Draw() {
    FLastDraw = std::chrono::steady_clock::now();
    const double secs = std::chrono::duration<double>(FLastDraw - FStart).count();
    // Example: 50 MiB read in 2 s since construction gives 25 MB/s. At zero elapsed time the speed
    // shows 0.
    const double mbps = secs > 0 ? FBytes / 1048576.0 / secs : 0.0;
    const int width = std::fprintf(stderr, "\r%d of %d files, %.0f MB/s   ", FDone, FTotal, mbps);
    std::fflush(stderr);
    // fprintf counts the leading \r, hence the minus one. A negative return on error leaves the
    // width unchanged.
    FDrawnWidth = std::max(FDrawnWidth, width - 1);
    FDrawn = true;
}

void TTerminalProgress::Clear() {
    if (!FDrawn) return;
    // Blanks where the terminal does not take the erase sequence (a Windows console).
    if (platform::TerminalTakesEscapes(platform::TStream::Err)) std::fprintf(stderr, "\r\033[K");
    else std::fprintf(stderr, "\r%*s\r", FDrawnWidth, "");
    std::fflush(stderr);
    FDrawn = false;
}

}  // namespace varn
