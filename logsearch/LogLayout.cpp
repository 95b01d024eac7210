#include "LogLayout.h"

#include <set>

#include "Errors.h"
#include "LogFiles.h"
#include "Platform.h"

namespace varn {

namespace {

class TLister {
public:
    explicit TLister(TLogListing& listing) : FListing(listing) {}

    // Lists dir unless it was listed before; names below it start with prefix.
    void List(const std::string& dir, const std::string& prefix, bool recursive) {
        platform::TEntryIdentity id;
        if (platform::EntryIdentity(dir, id) && !FSeen.insert(id).second) {
            FListing.Notes.push_back("\"" + platform::ForDisplay(dir) + "\" was searched already: not searched again");
            return;
        }
        if (!recursive) {
            for (const std::string& name : ListLogFiles(dir)) Add(dir, prefix, name);
            return;
        }
        for (const std::string& name : ListTreeLevel(dir)) {
            const std::string path = LogFilePath(dir, name);
            if (MatchesCachedLog(name))
                Add(dir, prefix, name);
            else
                List(path, prefix + name + platform::kPathSeparator, true);
        }
    }

private:
    void Add(const std::string& dir, const std::string& prefix, const std::string& name) {
        FListing.Files.push_back({prefix + name, LogFilePath(dir, name)});
    }

    // The logs and sub-folders of dir, in name order.
    static std::vector<std::string> ListTreeLevel(const std::string& dir) {
        std::vector<std::string> names;
        try {
            names = platform::ListDirectory(dir);
        } catch (const platform::ESystemError& e) {
            throw ELogError(TErrorKind::Directory, dir, e.what());
        }
        std::erase_if(names, [&](const std::string& name) {
            return !MatchesCachedLog(name) &&
                   platform::EntryKind(LogFilePath(dir, name)) != platform::TEntryKind::Directory;
        });
        SortByListingOrder(names);
        return names;
    }

    TLogListing& FListing;
    std::set<platform::TEntryIdentity> FSeen;
};

}  // namespace

TLogListing ListLayoutFiles(const TLogLayout& layout) {
    TLogListing listing;
    TLister lister(listing);
    const bool named = layout.Dirs.size() > 1;
    for (const std::string& dir : layout.Dirs)
        lister.List(dir, named ? dir + platform::kPathSeparator : std::string(), layout.Recursive);
    return listing;
}

}  // namespace varn
