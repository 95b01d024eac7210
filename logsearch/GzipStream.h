#pragma once
// Reads a gzip archive as the text it holds, a block at a time, from a file the caller owns:
// memory stays a fixed input buffer and the inflate state whatever the archive's size.
// Members one after the other are read as one text (a multi-member archive, as `cat a.gz
// b.gz` makes). zlib is used here and nowhere else.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform.h"

namespace varn {

// The path ends in ".gz" (ASCII case ignored): it is read through a TGzipStream.
bool IsGzipPath(std::string_view path);

class TGzipStream {
public:
    // path names the archive in error messages.
    explicit TGzipStream(std::string path);
    TGzipStream(const TGzipStream&) = delete;
    TGzipStream& operator=(const TGzipStream&) = delete;
    ~TGzipStream();

    // Up to `want` bytes of the text, read on from the file; 0 at the end of the last member.
    // An archive that is not gzip, is corrupt or ends early throws ELogError (Read) saying so;
    // a failing read of the file throws ELogError (Read) with the system's reason. Text that
    // came before the fault is returned first; the next read throws.
    std::size_t Read(platform::TFile& file, char* to, std::size_t want);
    // Reads and drops `count` bytes of the text: the way to a line in an archive. False when
    // the text ends first.
    bool Skip(platform::TFile& file, std::uint64_t count);

private:
    struct TState;
    [[noreturn]] void Fail(const std::string& what) const;
    // Inflates into to until want bytes came (counted in got) or the text ends.
    void Inflate(platform::TFile& file, char* to, std::size_t want, std::size_t& got);
    // Refills the input from the file; false at its end.
    bool Fill(platform::TFile& file);

    std::string FPath;
    std::unique_ptr<TState> FState;
};

}  // namespace varn
