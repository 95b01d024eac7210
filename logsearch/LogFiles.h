#pragma once
// The cached item log files of a directory.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"

namespace varn {

// True when the path names an existing directory (links followed); never for "".
bool DirectoryExists(const std::string& path);

// "*cached*.log", ASCII case ignored.
bool MatchesCachedLog(std::string_view name);
// "*cached*.log.gz", ASCII case ignored: a log kept as a gzip archive.
bool MatchesCachedArchive(std::string_view name);

// Why path cannot be searched as a directory, naming it as the platform shows it:
// "PATH": no such directory, not a directory, permission denied or the system's reason;
// empty when it can.
std::string DirectoryFaultText(const std::string& path);

// What to tell the user when dir holds no *cached*.log entry: that, and, since only dir
// itself is searched, a few of its sub-folders (one level) that hold some. A sentence a
// line, in UTF-8, paths as the platform shows them.
std::vector<std::string> NoLogFilesMessage(const std::string& dir);

// The *cached*.log.gz entries of dir in listing order; none when it cannot be listed.
std::vector<std::string> CachedArchivesIn(const std::string& dir);

// Names (without the directory) of every matching entry of any kind (with archives: also
// "*cached*.log.gz"), ordered by name
// with ASCII case ignored, ties by byte order. A directory that cannot be listed, or
// whose listing fails half way, throws ELogError (Directory) with the system's reason.
std::vector<std::string> ListLogFiles(const std::string& dir, bool archives = false);
// The names in dir that keep accepts, in listing order. Throws ELogError (Directory).
std::vector<std::string> ListDirectoryInOrder(const std::string& dir,
                                              const std::function<bool(const std::string&)>& keep);

// Orders names as the listing does: ASCII case ignored, ties by byte order; an archive
// ("….log.gz") by its name without ".gz", right after its log of the same name.
void SortByListingOrder(std::vector<std::string>& names);

// The directory text, the system's separator ("/", "\" on Windows) and the name, joined
// as they are.
std::string LogFilePath(const std::string& dir, const std::string& name);

// Opens a regular file for reading; anything else (directory, pipe, device, dangling
// link, no permission) throws ELogError (Open) with the reason.
platform::TFile OpenLogFile(const std::string& path);
// The same for the file of that name in a directory held open; path names it in the error.
platform::TFile OpenLogFile(const platform::TDirectory& dir, const std::string& name, const std::string& path);

}  // namespace varn
