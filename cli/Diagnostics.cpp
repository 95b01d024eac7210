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

void ExplainNoLogFiles(std::ostream& err, const std::string& dir) {
    err << "varn-logsearch: " << Quoted(dir) << " holds no *cached*.log file\n";
    const std::vector<std::string> folders = SubFoldersWithLogs(dir);
    if (folders.empty()) return;
    constexpr std::size_t kNamed = 3;
    err << "varn-logsearch: sub-folders are not searched; some hold *cached*.log files:";
    for (std::size_t i = 0; i < std::min(folders.size(), kNamed); ++i)
        err << (i == 0 ? " " : ", ") << Quoted(folders[i]);
    if (folders.size() > kNamed) err << " and " << folders.size() - kNamed << " more";
    err << '\n';
}

}  // namespace varn::cli
