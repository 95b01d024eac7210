#include "LogFiles.h"

#include <algorithm>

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
    return platform::EntryKind(path) == platform::TEntryKind::Directory;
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
    try {
        names = platform::ListDirectory(dir);
    } catch (const platform::ESystemError& e) {
        throw ELogError(TErrorKind::Directory, dir, e.what());
    }
    std::erase_if(names, [](const std::string& name) { return !MatchesCachedLog(name); });
    SortByListingOrder(names);
    return names;
}

void SortByListingOrder(std::vector<std::string>& names) {
    // Each name is lower-cased once, not on every comparison: a directory of hourly logs
    // holds tens of thousands. ASCII case is ignored; names equal but for it go by byte order.
    struct TKeyed {
        std::string Key;
        std::string Name;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(names.size());
    for (auto& name : names) keyed.push_back({AsciiLowerCase(name), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].Name);
}

std::string LogFilePath(const std::string& dir, const std::string& name) {
    return dir + platform::kPathSeparator + name;
}

platform::TFile OpenLogFile(const std::string& path) {
    try {
        return platform::TFile::OpenForReading(path);
    } catch (const platform::ESystemError& e) {
        throw ELogError(TErrorKind::Open, path, e.what());
    }
}

}  // namespace varn
