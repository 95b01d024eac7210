#pragma once
// What varn-logsearch adds on stderr where the search cannot start or finds no log file.
#include <ostream>
#include <string>

namespace varn::cli {

// Beside "Enter the directory with Cached *.log files": the text taken as the directory and
// why it cannot be used. Nothing when dir is a directory.
void ExplainDirectoryFault(std::ostream& err, const std::string& dir);

// The directory holds no *cached*.log entry; names a few sub-folders that hold some, since
// only the directory itself is searched.
void ExplainNoLogFiles(std::ostream& err, const std::string& dir);

}  // namespace varn::cli
