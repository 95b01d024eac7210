#include "Diagnostics.h"

#include "Arguments.h"
#include "LogFiles.h"
#include "Platform.h"

namespace varn::cli {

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

void ExplainNoLogFiles(std::ostream& err, const std::string& dir) {
    for (const std::string& line : NoLogFilesMessage(dir)) err << "varn-logsearch: " << line << '\n';
}

}  // namespace varn::cli
