// varn-readexp: what reading the logs costs, apart from the search, and what the search costs
// on fewer worker threads. A standalone experiment, not wired into the engine: its figures
// decide whether the engine's reading should change.
//
//   varn-readexp read DIR [BLOCK]     read() of every *cached*.log file into one reused block
//   varn-readexp mmap DIR [WINDOW]    every file mapped a window at a time (default 16 MiB),
//                                     so that resident memory stays flat in the file size
//   varn-readexp mapcopy DIR [WINDOW] [BLOCK]
//                                     mapped as above, each block copied out of the mapping
//                                     into one reused block (what a guarded copy costs)
//   varn-readexp MODE-marks DIR ...   read, mmap or mapcopy, the bytes marked as the search
//                                     marks them (commas and line ends) instead of counted
//   varn-readexp open DIR             only open, size and close every file
//   varn-readexp search DIR NICK THREADS [BLOCK]
//                                     the engine's search, output counted, not written
//
// Every mode touches each byte it reads (counts the line feeds), as the search does, and
// prints wall-clock, user and system time, peak resident memory and a checksum.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ByteScan.h"
#include "SearchRun.h"
#include "SearchSink.h"
#include "TextReport.h"

namespace {

std::uint64_t CountLineFeeds(const char* p, std::size_t n) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += p[i] == '\n';
    return count;
}

// The search's own first pass over its text: the comma and line-end marks. The last 64
// bytes are left out, as the padding the marking reads past the text.
std::uint64_t MarkLineEnds(const char* p, std::size_t n) {
    static varn::TByteMarks marks;
    if (n <= varn::TByteMarks::kPadding) return 0;
    marks.Build(p, n - varn::TByteMarks::kPadding);
    std::uint64_t count = 0;
    for (std::size_t pos = marks.NextEnd(0); pos < n - varn::TByteMarks::kPadding; pos = marks.NextEnd(pos + 1))
        count += p[pos] == '\n';
    return count;
}

// What each mode does with the bytes it reads: count the line feeds, or mark them as the search does.
std::uint64_t (*Touch)(const char*, std::size_t) = CountLineFeeds;

// The log files of the benchmark's directories (names as varn-loggen writes them).
std::vector<std::string> Paths(const std::string& dir) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("cached") != std::string::npos && name.ends_with(".log")) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int OpenOrDie(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return fd;
}

std::uint64_t ReadAll(const std::vector<std::string>& paths, std::size_t block) {
    std::vector<char> buffer(block);
    std::uint64_t sum = 0;
    for (const auto& path : paths) {
        const int fd = OpenOrDie(path);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) break;
            sum += Touch(buffer.data(), static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
    return sum;
}

// Maps every file a window at a time and hands each window to use, unmapped after it.
template <class Use>
void ForEachWindow(const std::vector<std::string>& paths, std::size_t window, Use use) {
    for (const auto& path : paths) {
        const int fd = OpenOrDie(path);
        struct stat st {};
        ::fstat(fd, &st);
        const auto size = static_cast<std::uint64_t>(st.st_size);
        for (std::uint64_t at = 0; at < size; at += window) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(window, size - at));
            void* p = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(at));
            if (p == MAP_FAILED) {
                std::perror("mmap");
                std::exit(1);
            }
            ::madvise(p, n, MADV_SEQUENTIAL);
            use(static_cast<const char*>(p), n);
            ::munmap(p, n);
        }
        ::close(fd);
    }
}

std::uint64_t MapAll(const std::vector<std::string>& paths, std::size_t window) {
    std::uint64_t sum = 0;
    ForEachWindow(paths, window, [&](const char* p, std::size_t n) { sum += Touch(p, n); });
    return sum;
}

std::uint64_t MapCopyAll(const std::vector<std::string>& paths, std::size_t window, std::size_t block) {
    std::vector<char> buffer(block);
    std::uint64_t sum = 0;
    ForEachWindow(paths, window, [&](const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; i += block) {
            const std::size_t m = std::min(block, n - i);
            std::memcpy(buffer.data(), p + i, m);
            sum += Touch(buffer.data(), m);
        }
    });
    return sum;
}

std::uint64_t OpenAll(const std::vector<std::string>& paths) {
    std::uint64_t sum = 0;
    for (const auto& path : paths) {
        const int fd = OpenOrDie(path);
        struct stat st {};
        ::fstat(fd, &st);
        sum += static_cast<std::uint64_t>(st.st_size);
        ::close(fd);
    }
    return sum;
}

class TCountingOutput : public varn::TTextLineOutput {
public:
    void AddFileName(std::string_view, std::string_view) override {}
    void AddLine(std::string_view line, const varn::TLineOrigin&) override { Sum += line.size() + 1; }
    std::uint64_t Sum = 0;
};

std::uint64_t Search(const std::string& dir, const std::string& nick, unsigned threads, std::size_t block) {
    varn::TSearchOptions options;
    options.NickName = nick;
    varn::TLogParser parser(options);
    parser.SetDecodeThreads(threads);
    parser.SetBlockSize(block);
    TCountingOutput out;
    parser.Run(dir, out, nullptr);
    return out.Sum;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: varn-readexp read|mmap|open|search DIR [...]\n");
        return 2;
    }
    std::string_view mode = argv[1];
    if (mode.ends_with("-marks")) {
        mode.remove_suffix(6);
        Touch = MarkLineEnds;
    }
    const std::string dir = argv[2];
    const auto number = [&](int i, std::size_t def) {
        return argc > i ? static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)) : def;
    };
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sum = 0;
    if (mode == "read") sum = ReadAll(Paths(dir), number(3, 1 << 20));
    else if (mode == "mmap") sum = MapAll(Paths(dir), number(3, 16 << 20));
    else if (mode == "mapcopy") sum = MapCopyAll(Paths(dir), number(3, 16 << 20), number(4, 1 << 20));
    else if (mode == "open") sum = OpenAll(Paths(dir));
    else if (mode == "search" && argc >= 5)
        sum = Search(dir, argv[3], static_cast<unsigned>(number(4, 0)), number(5, 1 << 20));
    else return 2;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    std::printf("%s: wall %.3f s, user %.3f s, sys %.3f s, peak %ld KiB, sum %llu\n", argv[1], wall,
                Seconds(ru.ru_utime), Seconds(ru.ru_stime), ru.ru_maxrss, static_cast<unsigned long long>(sum));
    return 0;
}
