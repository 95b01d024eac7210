#include "StdoutSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <stdexcept>

namespace varn {

namespace {

constexpr std::size_t kBlock = 1 << 20;

void WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace

TStdoutSink::TStdoutSink(const TCodePage& codePage, TTerminalProgress* progressToClear)
    : FCodePage(codePage), FProgressToClear(progressToClear) {
    FBuffer.reserve(kBlock + 4096);
}

TStdoutSink::~TStdoutSink() {
    try {
        Flush();
    } catch (...) {
    }
}

void TStdoutSink::AddFileName(std::string_view name) {
    FBuffer.append(name).push_back('\n');
    WriteIfFull();
}

void TStdoutSink::AddLine(std::string_view line) {
    FCodePage.AppendUtf8(FBuffer, line);
    FBuffer.push_back('\n');
    WriteIfFull();
}

void TStdoutSink::WriteIfFull() {
    if (FBuffer.size() >= kBlock) Flush();
}

void TStdoutSink::Flush() {
    if (FBuffer.empty()) return;
    if (FProgressToClear) FProgressToClear->Clear();
    WriteAll(STDOUT_FILENO, FBuffer.data(), FBuffer.size());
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
    if (std::chrono::steady_clock::now() - FLastDraw > std::chrono::milliseconds(200)) Draw();
}

void TTerminalProgress::Draw() {
    FLastDraw = std::chrono::steady_clock::now();
    const double secs = std::chrono::duration<double>(FLastDraw - FStart).count();
    const double mbps = secs > 0 ? FBytes / 1048576.0 / secs : 0.0;
    std::fprintf(stderr, "\r%d of %d files, %.0f MB/s   ", FDone, FTotal, mbps);
    std::fflush(stderr);
    FDrawn = true;
}

void TTerminalProgress::Clear() {
    if (!FDrawn) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    FDrawn = false;
}

}  // namespace varn
