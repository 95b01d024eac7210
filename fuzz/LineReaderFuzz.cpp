// The chunk reader against a plain split of the whole input: split chunk by chunk, its
// chunks give the same lines (a line ends at CR, LF, CR LF or NUL, the last line needs no
// line end in a finished file, and a final line end adds no empty line), so no chunk ends inside a line. The
// first input byte picks a small block size so that lines and CR LF pairs straddle block
// edges.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ChunkReader.h"

namespace {

std::vector<std::string_view> Expected(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && s[j] != '\r' && s[j] != '\n' && s[j] != '\0') ++j;
        lines.push_back(s.substr(i, j - i));
        if (j + 1 < s.size() && s[j] == '\r' && s[j + 1] == '\n') ++j;
        i = j + 1;
    }
    return lines;
}

int MemoryFile(std::string_view bytes) {
    const int fd = ::memfd_create("line_reader_fuzz", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) std::abort();
    // Written long ago: a finished file, whose unterminated last line is a line.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    if (::futimens(fd, times) != 0) std::abort();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t blockSize = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    varn::TChunkReader reader(varn::platform::TFile(MemoryFile(bytes)), "fuzz", blockSize);
    const std::vector<std::string_view> expected = Expected(bytes);
    std::size_t count = 0;
    varn::TChunkText text;
    while (reader.Next(text)) {
        for (const std::string_view line : Expected(text.View())) {
            if (count >= expected.size() || line != expected[count]) std::abort();
            ++count;
        }
    }
    if (count != expected.size() || reader.BytesRead() != bytes.size()) std::abort();
    return 0;
}
