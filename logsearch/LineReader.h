#pragma once
// Streams the lines of an open file in large blocks. A line ends at CR, LF, CR LF
// or a NUL byte; the last line needs no line break. Memory stays bounded by the
// block size plus the longest line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varn {

class TLineReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 1 << 20;

    // Takes ownership of fd; path names the file in error messages.
    TLineReader(int fd, std::string path, std::size_t blockSize = kDefaultBlockSize);
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // The next line, valid until the next call; false at the end of the file.
    bool Next(std::string_view& line);
    std::uint64_t BytesRead() const { return FBytesRead; }

private:
    bool Fill();

    int FFd;
    std::string FPath;
    std::vector<char> FBlock;
    std::size_t FPos = 0, FEnd = 0;
    std::string FCarry;         // a line that straddles blocks
    bool FCarryOut = false;     // the last line returned was FCarry
    bool FPendingCR = false;    // the block ended with CR: skip a leading LF
    bool FEof = false;
    std::uint64_t FBytesRead = 0;
};

}  // namespace varn
