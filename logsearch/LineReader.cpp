/*
 * Splits a file into lines by reading fixed-size blocks from a file descriptor it owns. A line
 * that lies inside one block is returned as a view into that block. A line cut by a block boundary
 * is gathered in FCarry and returned from there, valid until the next call. A CR ending one block
 * and an LF starting the next count as one break, tracked across Fill by FPendingCR.
 */
#include "LineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Errors.h"

namespace varn {

namespace {

// Index of the first CR, LF or NUL in [p, end), or end - p.
std::size_t FindLineEnd(const char* p, const char* end) {
    const char* q = p;
    for (; q < end; ++q) {
        const char c = *q;
        // The first comparison rejects every byte above CR, so most bytes cost a single test.
        if (static_cast<unsigned char>(c) <= '\r' && (c == '\n' || c == '\r' || c == '\0')) break;
    }
    return static_cast<std::size_t>(q - p);
}

}  // namespace

TLineReader::TLineReader(int fd, std::string path, std::size_t blockSize)
    : FFd(fd), FPath(std::move(path)), FBlock(blockSize) {}

TLineReader::~TLineReader() {
    if (FFd >= 0) ::close(FFd);
}

bool TLineReader::Fill() {
    ssize_t n;
    do {
        n = ::read(FFd, FBlock.data(), FBlock.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw EFOpenError(FPath, std::strerror(errno));
    FPos = 0;
    FEnd = static_cast<std::size_t>(n);
    FBytesRead += FEnd;
    if (FPendingCR && FEnd > 0) {
        FPendingCR = false;
        // With "a\r" ending one block and "\nb" starting the next, the lines are "a" and "b", with
        // no empty line between them.
        if (FBlock[0] == '\n') FPos = 1;
    }
    return n > 0;
}

bool TLineReader::Next(std::string_view& line) {
    // The line returned last may view FCarry, so FCarry is cleared only now.
    if (FCarryOut) {
        FCarry.clear();
        FCarryOut = false;
    }
    for (;;) {
        if (FPos < FEnd) {
            const char* start = FBlock.data() + FPos;
            const std::size_t len = FindLineEnd(start, FBlock.data() + FEnd);
            const std::size_t term = FPos + len;
            if (term < FEnd) {
                if (FCarry.empty()) {
                    line = {start, len};
                } else {
                    FCarry.append(start, len);
                    line = FCarry;
                    FCarryOut = true;
                }
                FPos = term + 1;
                // CR LF is one break, but two CRs are two: "a\r\rb" gives "a", "" and "b".
                if (FBlock[term] == '\r') {
                    if (FPos < FEnd) {
                        if (FBlock[FPos] == '\n') ++FPos;
                    } else {
                        FPendingCR = true;
                    }
                }
                return true;
            }
            FCarry.append(start, len);
            FPos = FEnd;
        }
        // FEof stops further calls from reading after the end. A last line without a break comes
        // from FCarry, and an empty FCarry means no line is left.
        if (FEof || !Fill()) {
            FEof = true;
            if (FCarry.empty()) return false;
            line = FCarry;
            FCarryOut = true;
            return true;
        }
    }
}

}  // namespace varn
