/*
 * Finds, orders and opens the item log files of a directory, and words what to tell the user when
 * a directory cannot be searched or holds none. The name tests fold ASCII case on views without
 * copies, and the archive test builds on the log test by taking ".gz" off. ListLogFiles and
 * CachedArchivesIn both end in SortByListingOrder, so an archive sorts right after its log.
 * ListDirectoryInOrder and OpenLogFile turn platform errors into ELogError naming the path, while
 * CachedArchivesIn and SubFoldersWithLogs swallow them and return what they found.
 */
#include "LogFiles.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "Errors.h"

namespace varn {

namespace {

bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Only 'A' to 'Z' change, by +32; every other byte, UTF-8 bytes included, passes unchanged.
char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c; }

// text equals lower (lower case) with ASCII case ignored. Names are matched without copies:
// a folder of hourly logs holds tens of thousands.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    // Only the text side is folded, so lower must already be lower case: "cached" matches "Cached"
    // and "CACHED".
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) { return AsciiLower(a) == b; });
}

bool ContainsIgnoringCase(std::string_view text, std::string_view lower) {
    // The same folding predicate drives std::search, so "ITEM_Cached_01" contains "cached".
    return std::search(text.begin(), text.end(), lower.begin(), lower.end(),
                       [](char a, char b) { return AsciiLower(a) == b; }) != text.end();
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view lower) {
    // The size test comes first, so the substr offset cannot go below zero.
    return text.size() >= lower.size() && EqualsIgnoringCase(text.substr(text.size() - lower.size()), lower);
}

std::string Quoted(const std::string& text) { return '"' + platform::ForDisplay(text) + '"'; }

// The sub-folders of dir (one level) that hold a *cached*.log entry, by name; unreadable
// ones are passed over.
std::vector<std::string> SubFoldersWithLogs(const std::string& dir) {
    std::vector<std::string> found;
    try {
        for (const std::string& name : platform::ListDirectory(dir)) {
            const std::string path = LogFilePath(dir, name);
            // Only entries that check as directories are listed further; files, vanished entries
            // and those without permission are skipped before any listing.
            if (platform::CheckDirectory(path).Fault != platform::TDirectoryFault::None) continue;
            try {
                const std::vector<std::string> inside = platform::ListDirectory(path);
                // Only plain *cached*.log names count here; a sub-folder that holds only .gz
                // archives is not named.
                if (std::any_of(inside.begin(), inside.end(), MatchesCachedLog)) found.push_back(name);
            } catch (const platform::ESystemError&) {
            }
        }
    } catch (const platform::ESystemError&) {
    }
    // A plain byte-order sort, not SortByListingOrder: "B" comes before "a".
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::string DirectoryFaultText(const std::string& path) {
    using platform::TDirectoryFault;
    // The empty string for None is what callers take as "searchable".
    const platform::TDirectoryCheck check = platform::CheckDirectory(path);
    switch (check.Fault) {
        case TDirectoryFault::None: return {};
        case TDirectoryFault::Missing: return Quoted(path) + ": no such directory";
        case TDirectoryFault::NotADirectory: return Quoted(path) + ": not a directory";
        case TDirectoryFault::NoPermission: return Quoted(path) + ": permission denied";
        case TDirectoryFault::Other: break;
    }
    // Reached for Other and for any fault the switch does not name, with the system's own reason.
    return Quoted(path) + ": " + check.Reason;
}

std::vector<std::string> NoLogFilesMessage(const std::string& dir) {
    // The first line is always present; a second is added only when some sub-folder holds logs.
    std::vector<std::string> lines{Quoted(dir) + " holds no *cached*.log file"};
    const std::vector<std::string> folders = SubFoldersWithLogs(dir);
    if (folders.empty()) return lines;
    constexpr std::size_t kNamed = 3;
    std::string named = "sub-folders are not searched; some hold *cached*.log files:";
    // At most three folders are named; e.g. five give ` "a", "b", "c" and 2 more`.
    for (std::size_t i = 0; i < std::min(folders.size(), kNamed); ++i)
        named += (i == 0 ? " " : ", ") + Quoted(folders[i]);
    if (folders.size() > kNamed) named += " and " + std::to_string(folders.size() - kNamed) + " more";
    lines.push_back(std::move(named));
    return lines;
}

std::vector<std::string> CachedArchivesIn(const std::string& dir) {
    std::vector<std::string> found;
    try {
        // Names are moved out of the temporary listing; a failed listing leaves found empty.
        for (std::string& name : platform::ListDirectory(dir))
            if (MatchesCachedArchive(name)) found.push_back(std::move(name));
    } catch (const platform::ESystemError&) {
    }
    SortByListingOrder(found);
    return found;
}

bool DirectoryExists(const std::string& path) {
    return platform::EntryKind(path) == platform::TEntryKind::Directory;
}

bool MatchesCachedLog(std::string_view name) {
    constexpr std::string_view ext = ".log";
    // ".log" is cut off before the search, so "cached" must stand before the extension:
    // "x_CACHED.LOG" matches, while "cached.log.bak" does not end in ".log".
    return EndsWithIgnoringCase(name, ext) && ContainsIgnoringCase(name.substr(0, name.size() - ext.size()), "cached");
}

bool MatchesCachedArchive(std::string_view name) {
    constexpr std::string_view gz = ".gz";
    // "a_cached.log.gz" loses ".gz" and "a_cached.log" then passes the log test.
    return EndsWithIgnoringCase(name, gz) && MatchesCachedLog(name.substr(0, name.size() - gz.size()));
}

std::vector<std::string> ListLogFiles(const std::string& dir, bool archives) {
    return ListDirectoryInOrder(dir, [&](const std::string& name) {
        return MatchesCachedLog(name) || (archives && MatchesCachedArchive(name));
    });
}

std::vector<std::string> ListDirectoryInOrder(const std::string& dir,
                                              const std::function<bool(const std::string&)>& keep) {
    std::vector<std::string> names;
    try {
        names = platform::ListDirectory(dir);
    } catch (const platform::ESystemError& e) {
        // The platform's reason is kept and the directory is named in the error.
        throw ELogError(TErrorKind::Directory, dir, e.what());
    }
    // Filtering before the sort means keys are built only for kept names.
    std::erase_if(names, [&](const std::string& name) { return !keep(name); });
    SortByListingOrder(names);
    return names;
}

void SortByListingOrder(std::vector<std::string>& names) {
    // Each name's key is made once, not on every comparison: a directory of hourly logs holds
    // tens of thousands. ASCII case is ignored; names equal but for it go by byte order. A name
    // without upper-case letters is its own key; the others' lower-cased keys share one buffer.
    // The sort moves small entries, not the names.
    struct TKeyed {
        std::string_view Key;
        std::string* Name;
    };
    // The first pass sums the lengths of names that need lowering, so the buffer below is sized
    // exactly once.
    std::size_t lowered = 0;
    for (const auto& name : names)
        if (std::any_of(name.begin(), name.end(), IsAsciiUpper)) lowered += name.size();
    std::string keys;
    keys.reserve(lowered);  // never reallocated below: the keys' views stay valid
    std::vector<TKeyed> keyed;
    keyed.reserve(names.size());
    for (auto& name : names) {
        std::string_view key = name;
        // A name that is already lower case is its own key and takes no buffer space.
        if (std::any_of(name.begin(), name.end(), IsAsciiUpper)) {
            const std::size_t at = keys.size();
            std::transform(name.begin(), name.end(), std::back_inserter(keys), AsciiLower);
            key = std::string_view(keys).substr(at, name.size());
        }
        // Archive keys drop ".gz": "a_cached.log" and "a_cached.log.gz" then have equal keys, and
        // the byte-order tie puts the shorter log first.
        if (MatchesCachedArchive(name)) key.remove_suffix(3);  // without ".gz"
        keyed.push_back({key, &name});
    }
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        const int order = a.Key.compare(b.Key);
        // Equal keys fall back to comparing the full names, so names differing only in case or in
        // ".gz" still have a fixed order.
        return order != 0 ? order < 0 : *a.Name < *b.Name;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    // The pointers in keyed stay valid here because names is not resized until the final
    // assignment.
    for (const TKeyed& k : keyed) sorted.push_back(std::move(*k.Name));
    names = std::move(sorted);
}

std::string LogFilePath(const std::string& dir, const std::string& name) {
    return dir + platform::kPathSeparator + name;
}

platform::TFile OpenLogFile(const std::string& path) {
    try {
        return platform::TFile::OpenForReading(path);
    } catch (const platform::ESystemError& e) {
        // Any open failure becomes ELogError (Open) carrying the path and the platform's reason.
        throw ELogError(TErrorKind::Open, path, e.what());
    }
}

platform::TFile OpenLogFile(const platform::TDirectory& dir, const std::string& name, const std::string& path) {
    try {
        return platform::TFile::OpenForReading(dir, name);
    } catch (const platform::ESystemError& e) {
        // The name opens the file relative to the held directory, but the error names the full
        // path the user knows.
        throw ELogError(TErrorKind::Open, path, e.what());
    }
}

}  // namespace varn
