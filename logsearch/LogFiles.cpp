#include "LogFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Errors.h"

namespace varn {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string AsciiLowerCase(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), AsciiLower);
    return r;
}

}  // namespace

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MatchesCachedLog(std::string_view name) {
    const std::string lower = AsciiLowerCase(name);
    constexpr std::string_view ext = ".log";
    if (lower.size() < ext.size() || lower.compare(lower.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    const std::string_view head = std::string_view(lower).substr(0, lower.size() - ext.size());
    return head.find("cached") != std::string_view::npos;
}

std::vector<std::string> ListLogFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != ".." && MatchesCachedLog(name)) names.emplace_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = AsciiLowerCase(a), lb = AsciiLowerCase(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::string LogFilePath(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

int OpenLogFile(const std::string& path) {
    // O_NONBLOCK so that a named pipe without a writer cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw EFOpenError(path, std::strerror(errno));
    struct stat st;
    const char* reason = nullptr;
    if (::fstat(fd, &st) != 0) reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) reason = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode)) reason = "Not a regular file";
    if (reason) {
        const std::string why = reason;
        ::close(fd);
        throw EFOpenError(path, why);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace varn
