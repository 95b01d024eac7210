#include "Diagnostics.h"

#include <algorithm>
#include <vector>

#include "Arguments.h"
#include "LogFiles.h"
#include "Platform.h"

namespace varn::cli {

namespace {

// Without --archives, the archives of dir that were not searched: a month's are a dozen or
// so, each named, up to a screenful.
void ExplainArchivesPassedOver(std::ostream& err, const std::string& dir) {
    const std::vector<std::string> archives = CachedArchivesIn(dir);
    if (archives.empty()) return;
    constexpr std::size_t kNamed = 20;
    err << "varn-logsearch: archives are searched only with --archives (-z); passed over:";
    for (std::size_t i = 0; i < std::min(archives.size(), kNamed); ++i)
        err << (i == 0 ? " \"" : ", \"") << platform::ForDisplay(archives[i]) << '"';
    if (archives.size() > kNamed) err << " and " << archives.size() - kNamed << " more";
    err << '\n';
}

}  // namespace

void ExplainDirectoryFault(std::ostream& err, const std::string& dir) {
    const std::string fault = DirectoryFaultText(dir);
    if (fault.empty()) return;
    if (dir.empty()) {
        err << "varn-logsearch: DIR is empty\n";
        return;
    }
    err << "varn-logsearch: DIR " << fault << '\n';
    // A quote inside means the command line's \" took the quote meant to end the directory.
    if (kWindowsCommandLine && dir.find('"') != std::string::npos)
        err << "varn-logsearch: in quotes, \\\" is a quote: end a quoted directory without a \\, "
               "as in \"D:\\logs\"\n";
}

void ExplainNoLogFiles(std::ostream& err, const std::string& dir, bool archives) {
    const std::vector<std::string> lines = NoLogFilesMessage(dir);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        err << "varn-logsearch: " << lines[i] << '\n';
        if (i == 0 && !archives) ExplainArchivesPassedOver(err, dir);
    }
}

}  // namespace varn::cli
