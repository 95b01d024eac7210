#pragma once
// What varn-logsearch adds on stderr where the search cannot start or finds no log file.
#include <ostream>
#include <string>

namespace varn::cli {

// Beside "Enter the directory with Cached *.log files": the text taken as the directory and
// why it cannot be used. Nothing when dir is a directory.
void ExplainDirectoryFault(std::ostream& err, const std::string& dir);

// The directory holds no *cached*.log entry (nor, with archives, *cached*.log.gz); names
// the archives passed over without archives, and a few sub-folders that hold logs, since
// only the directory itself is searched.
void ExplainNoLogFiles(std::ostream& err, const std::string& dir, bool archives);

}  // namespace varn::cli
