#pragma once
// Where a report line came from: the file of the run's listing, the line and its first
// byte. What an investigator cites, and what reads the raw line back (RawLine.h).
#include <cstdint>

namespace varn {

struct TLineOrigin {
    std::uint32_t FileIndex = 0;   // index in the run's file listing
    std::uint64_t LineNumber = 0;  // 1-based, as error locations count
    std::uint64_t Offset = 0;      // byte offset of the line's first byte in its file

    bool operator==(const TLineOrigin&) const = default;
};

}  // namespace varn
