#pragma once
// Where varn-logsearch writes: stdout in large blocks, progress on a terminal's stderr.
#include <chrono>
#include <string>

#include "CodePage.h"
#include "SearchSink.h"

namespace varn {

class TStdoutSink : public ILogOutput {
public:
    explicit TStdoutSink(const TCodePage& codePage);
    ~TStdoutSink() override;
    void AddFileName(std::string_view name) override;
    void AddLine(std::string_view line) override;
    void Flush();

private:
    void WriteIfFull();
    const TCodePage& FCodePage;
    std::string FBuffer;
};

// Files done of total and the reading speed, redrawn on one stderr line.
class TTerminalProgress : public IProgress {
public:
    void SetRange(int total) override;
    void SetPosition(int done) override;
    void BytesRead(std::uint64_t bytes) override;
    void Finish();

private:
    void Draw();
    int FTotal = 0, FDone = 0;
    std::uint64_t FBytes = 0;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point FLastDraw{};
    bool FDrawn = false;
};

}  // namespace varn
