#pragma once
// A log line read back from its file by the offset of its first byte: the evidence behind a
// report line. The line ends as the search ends it (CR, LF, CR LF or a NUL byte, or the end
// of the file); the bytes are the log's, in its code page. In an archive (a path ending in
// ".gz") the offset is the text's, and the archive is inflated from its start up to it.
#include <cstdint>
#include <string>

namespace varn {

struct TRawLine {
    std::string Bytes;  // the line without its line end
    bool Whole = true;  // false: the line goes on past the bytes asked for
};

// The line that starts at offset in the file at path, up to maxBytes of it. Opening and
// reading go through the platform layer; a failure throws ELogError (Open, Read).
TRawLine ReadRawLine(const std::string& path, std::uint64_t offset, std::size_t maxBytes);
// The same, bounded by the search's own longest line: a longer line throws ELogError
// (LineTooLong), as the search would.
std::string ReadRawLine(const std::string& path, std::uint64_t offset);

}  // namespace varn
