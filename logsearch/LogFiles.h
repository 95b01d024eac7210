#pragma once
// The cached item log files of a directory.
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"

namespace varn {

// True when the path names an existing directory (links followed); never for "".
bool DirectoryExists(const std::string& path);

// "*cached*.log", ASCII case ignored.
bool MatchesCachedLog(std::string_view name);

// Names (without the directory) of every matching entry of any kind, ordered by name
// with ASCII case ignored, ties by byte order. A directory that cannot be listed, or
// whose listing fails half way, throws ELogError (Directory) with the system's reason.
std::vector<std::string> ListLogFiles(const std::string& dir);

// Orders names as the listing does: ASCII case ignored, ties by byte order.
void SortByListingOrder(std::vector<std::string>& names);

// The directory text, the system's separator ("/", "\" on Windows) and the name, joined
// as they are.
std::string LogFilePath(const std::string& dir, const std::string& name);

// Opens a regular file for reading; anything else (directory, pipe, device, dangling
// link, no permission) throws ELogError (Open) with the reason.
platform::TFile OpenLogFile(const std::string& path);

}  // namespace varn
