#pragma once
// What the system counts of this test process's reading: a test can check that a search
// stopped before it read a whole file, without timing it.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace varn::test {

// Bytes this process has read so far (files, pipes and the like); none where the system
// does not count them.
inline std::optional<std::uint64_t> BytesReadByProcess() {
#ifdef _WIN32
    // /proc is Linux's: under wine the path reaches the host's file, whose counts do not
    // follow what the program reads, and wine's GetProcessIoCounters counts nothing.
    return std::nullopt;
#else
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return std::nullopt;
#endif
}

}  // namespace varn::test
