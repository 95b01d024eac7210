#pragma once
// Where a search finds its logs: one folder or several, optionally with their sub-folders.
#include <string>
#include <vector>

namespace varn {

struct TLogLayout {
    std::vector<std::string> Dirs;  // searched in this order; one given twice is searched once
    bool Recursive = false;         // the logs of every sub-folder too, links followed once
};

// A log file of the search: the name its listing shows and the path it is read by.
struct TLogFile {
    std::string Name;
    std::string Path;
};

struct TLogListing {
    std::vector<TLogFile> Files;     // in search order
    std::vector<std::string> Notes;  // folders passed over (given twice, a link loop), to tell
};

// The log files of the layout: each folder's in name order, one folder after the other.
// With sub-folders, each level's files and folders together in name order, a folder's
// tree where its name stands; a name is then the path below its folder. With several
// folders a name begins with its folder. A folder that cannot be listed throws ELogError
// (Directory) with its path.
TLogListing ListLayoutFiles(const TLogLayout& layout);

}  // namespace varn
