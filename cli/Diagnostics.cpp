#include "Diagnostics.h"

#include <algorithm>
#include <vector>

#include "Arguments.h"
#include "LogFiles.h"
#include "Platform.h"

namespace varn::cli {

namespace {

using platform::TDirectoryFault;

std::string Quoted(const std::string& text) { return '"' + platform::ForDisplay(text) + '"'; }

// The sub-folders of dir (one level) that hold a *cached*.log entry, by name; unreadable
// ones are passed over.
std::vector<std::string> SubFoldersWithLogs(const std::string& dir) {
    std::vector<std::string> found;
    try {
        for (const std::string& name : platform::ListDirectory(dir)) {
            const std::string path = LogFilePath(dir, name);
            if (platform::CheckDirectory(path).Fault != TDirectoryFault::None) continue;
            try {
                const std::vector<std::string> inside = platform::ListDirectory(path);
                if (std::any_of(inside.begin(), inside.end(), MatchesCachedLog)) found.push_back(name);
            } catch (const platform::ESystemError&) {
            }
        }
    } catch (const platform::ESystemError&) {
    }
    std::sort(found.begin(), found.end());
    return found;
}

// ", "-separated quoted names, the first `named` of them, then how many more.
void PrintNames(std::ostream& err, const std::vector<std::string>& names, std::size_t named) {
    for (std::size_t i = 0; i < std::min(names.size(), named); ++i)
        err << (i == 0 ? " " : ", ") << Quoted(names[i]);
    if (names.size() > named) err << " and " << names.size() - named << " more";
    err << '\n';
}

// The archives of dir, by name; none when it cannot be listed.
std::vector<std::string> ArchivesIn(const std::string& dir) {
    std::vector<std::string> found;
    try {
        for (const std::string& name : platform::ListDirectory(dir))
            if (MatchesCachedArchive(name)) found.push_back(name);
    } catch (const platform::ESystemError&) {
    }
    SortByListingOrder(found);
    return found;
}

}  // namespace

void ExplainDirectoryFault(std::ostream& err, const std::string& dir) {
    const platform::TDirectoryCheck check = platform::CheckDirectory(dir);
    if (check.Fault == TDirectoryFault::None) return;
    if (dir.empty()) {
        err << "varn-logsearch: DIR is empty\n";
        return;
    }
    err << "varn-logsearch: DIR " << Quoted(dir) << ": ";
    switch (check.Fault) {
        case TDirectoryFault::Missing: err << "no such directory\n"; break;
        case TDirectoryFault::NotADirectory: err << "not a directory\n"; break;
        case TDirectoryFault::NoPermission: err << "permission denied\n"; break;
        default: err << check.Reason << '\n';
    }
    // A quote inside means the command line's \" took the quote meant to end the directory.
    if (kWindowsCommandLine && dir.find('"') != std::string::npos)
        err << "varn-logsearch: in quotes, \\\" is a quote: end a quoted directory without a \\, "
               "as in \"D:\\logs\"\n";
}

void ExplainNoLogFiles(std::ostream& err, const std::string& dir, bool archives) {
    err << "varn-logsearch: " << Quoted(dir) << " holds no *cached*.log file"
        << (archives ? " or archive\n" : "\n");
    if (!archives) {
        // A month's archives are a dozen or so: each is named, up to a screenful.
        constexpr std::size_t kArchivesNamed = 20;
        if (const std::vector<std::string> passed = ArchivesIn(dir); !passed.empty()) {
            err << "varn-logsearch: archives are searched only with --archives (-z); passed over:";
            PrintNames(err, passed, kArchivesNamed);
        }
    }
    const std::vector<std::string> folders = SubFoldersWithLogs(dir);
    if (folders.empty()) return;
    constexpr std::size_t kNamed = 3;
    err << "varn-logsearch: sub-folders are not searched; some hold *cached*.log files:";
    PrintNames(err, folders, kNamed);
}

}  // namespace varn::cli
