/*
 * Helpers for the hardening tests: THookedSearch runs the parser over a temporary directory,
 * collects into its TCollect base and calls optional hooks per file name and line. UnreadableKinds
 * makes directory entries that cannot be read as regular files, each with the system reason the
 * search is expected to print. BuyLine and ReportedIds build buy lines and read their ids back
 * from reports. SplitLines and DateError model line splitting and the date check, so a test can
 * predict the first failing line and its exact message.
 */
#include "HardeningSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "TextPrimitives.h"

namespace varn::test {

void THookedSearch::AddFileName(std::string_view name, std::string_view path) {
    TCollect::AddFileName(name, path);
    if (OnFileName) OnFileName(name);
}

void THookedSearch::AddLine(std::string_view line, const TLineOrigin& origin) {
    TCollect::AddLine(line, origin);
    if (OnLine) OnLine(line);
}

// Re-creating the parser lets one object run again with other options; an ELogError is returned as
// a copy, and any other exception propagates.
std::optional<ELogError> THookedSearch::Run(const TTempDir& dir, const std::string& nick,
                                            const std::string& types) {
    try {
        Parser.emplace(Options(nick, types));
        Parser->Run(dir.Str(), *this, this);
    } catch (const ELogError& e) {
        return e;
    }
    return std::nullopt;
}

void MakeFifo(const std::filesystem::path& p) {
    if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

namespace {

void MakeSocket(const std::filesystem::path& p) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so the strcpy below fits only when the path is
    // shorter than the buffer.
    if (p.native().size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
    std::strcpy(addr.sun_path, p.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // Closing the descriptor leaves the bound socket file in the directory, which is what the test
    // needs.
    if (fd >= 0) ::close(fd);  // the socket file stays
    if (!bound) throw std::runtime_error("cannot make a socket file");
}

}  // namespace

const std::vector<TEntryKind>& UnreadableKinds() {
    namespace fs = std::filesystem;
    static const std::vector<TEntryKind> kinds = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        {"named pipe", MakeFifo, "Not a regular file"},
        {"dangling link",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); },
         "No such file or directory"},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "Not a regular file"},
        {"link loop", [](const fs::path& p) { fs::create_symlink(p, p); },
         "Too many levels of symbolic links"},
        {"socket", MakeSocket, "No such device or address"},
        {"link to a directory", [](const fs::path& p) { fs::create_directory_symlink("/", p); },
         "Is a directory"},
        {"link to a pipe",
         [](const fs::path& p) {
             MakeFifo(p.parent_path() / "pipe");
             // The relative target "pipe" resolves against the link's own directory, which is
             // where the pipe was made.
             fs::create_symlink("pipe", p);
         },
         "Not a regular file"},
    };
    return kinds;
}

std::int64_t ReportedId(const std::string& line) {
    const std::size_t at = line.rfind("[id: ");
    // A line with no id tag, or not ending in ']', yields -1, so ReportedIds skips it.
    if (at == std::string::npos || line.back() != ']') return -1;
    // For "... [id: 255]", the text after "[id: " and before the final ']' is "255".
    return std::stoll(line.substr(at + 5, line.size() - at - 6));
}

std::vector<std::int64_t> ReportedIds(const std::vector<std::string>& lines) {
    std::vector<std::int64_t> ids;
    for (const auto& l : lines)
        if (const auto id = ReportedId(l); id >= 0) ids.push_back(id);
    return ids;
}

// Inserts `pad` blanks just after the second comma; the reports expected from padded lines are the
// same as from unpadded ones, so only the length changes.
std::string BuyLine(int id, std::size_t pad) {
    std::string line = MakeLine({.Action = 901, .ItemId = id});
    const std::size_t column2 = line.find(',', line.find(',') + 1) + 1;
    return line.insert(column2, pad, ' ');
}

void AppendLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::ofstream f(file, std::ios::binary | std::ios::app);
    for (const auto& l : lines) f << l << "\r\n";
}

std::vector<std::string_view> SplitLines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t i = 0;
    while (i < s.size()) {
        // The three-character string_view keeps the NUL as a separator; a plain C string would
        // stop before it.
        const std::size_t end = std::min(s.find_first_of(std::string_view("\r\n\0", 3), i), s.size());
        lines.push_back(s.substr(i, end - i));
        // CR LF counts as one line end; CR CR gives an empty line between, and a final line end
        // adds no empty line.
        i = end + (s.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

std::optional<std::string> DateError(std::string_view line) {
    // The date is column 0 up to its first blank.
    if (line.empty()) return std::nullopt;  // an empty line has no column 0
    const std::string_view column0 = line.substr(0, line.find(','));
    const std::string_view date = column0.substr(0, column0.find(' '));
    auto piece = [&](std::size_t start, std::size_t count) {
        return start - 1 < date.size() ? date.substr(start - 1, count) : std::string_view{};
    };
    // Pieces are checked in the order chars 4–5, then 1–2, then 7–10; a piece past the end is an
    // empty view. For "12/3x/2026" the first piece gives "'3x' is not a valid integer value".
    for (const std::string_view p : {piece(4, 2), piece(1, 2), piece(7, 4)})
        if (!TryStrToInt(p)) return std::string("'").append(p).append("' is not a valid integer value");
    return std::nullopt;
}

}  // namespace varn::test
