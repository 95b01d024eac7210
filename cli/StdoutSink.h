#pragma once
// Where varn-logsearch writes: stdout in large blocks, progress on a terminal's stderr.
#include <chrono>
#include <string>

#include "CodePage.h"
#include "SearchSink.h"

namespace varn {

class TStdoutSink : public ILogOutput {
public:
    explicit TStdoutSink(TCodePage codePage);
    ~TStdoutSink() override;
    void AddFileName(std::string_view name) override;
    void AddLine(std::string_view line) override;
    void Flush();

private:
    void WriteIfFull();
    TCodePage FCodePage;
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
    int FDrawnWidth = 0;  // the widest line drawn, which a clear must cover
};

}  // namespace varn
