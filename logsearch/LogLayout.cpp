/*
 * Walks the layout's folders into one ordered list of log files and notes. One TLister keeps the
 * set of folder identities already listed across all folders, so a folder given twice, or reached
 * again through a link, is listed once and gets a note. Without sub-folders each folder goes
 * through ListLogFiles; with them each level's logs and sub-folders are taken together in listing
 * order, and a sub-folder's tree is listed where its name falls. ELogError from a listing is not
 * caught here.
 */
#include "LogLayout.h"

#include <set>

#include "Errors.h"
#include "LogFiles.h"
#include "Platform.h"

namespace varn {

namespace {

class TLister {
public:
    TLister(TLogListing& listing, bool archives) : FListing(listing), FArchives(archives) {}

    // Lists dir unless it was listed before; names below it start with prefix.
    void List(const std::string& dir, const std::string& prefix, bool recursive) {
        platform::TEntryIdentity id;
        // When no identity can be read, the folder is listed without the repeat check; insert
        // returning false means the identity was seen before.
        if (platform::EntryIdentity(dir, id) && !FSeen.insert(id).second) {
            FListing.Notes.push_back("\"" + platform::ForDisplay(dir) + "\" was searched already: not searched again");
            return;
        }
        if (!recursive) {
            const std::vector<std::string> names = ListLogFiles(dir, FArchives);
            FListing.Files.reserve(FListing.Files.size() + names.size());
            for (const std::string& name : names) Add(dir, prefix, name);
            return;
        }
        // The prefix grows level by level: "a/" plus "b" plus the separator gives "a/b/" for the
        // files below b.
        for (const std::string& name : ListTreeLevel(dir)) {
            const std::string path = LogFilePath(dir, name);
            // A name matching the log pattern is added as a file, whatever its kind; only the
            // other names, which ListTreeLevel kept as directories, are descended into.
            if (IsLog(name))
                Add(dir, prefix, name);
            else
                List(path, prefix + name + platform::kPathSeparator, true);
        }
    }

private:
    bool IsLog(const std::string& name) const {
        return MatchesCachedLog(name) || (FArchives && MatchesCachedArchive(name));
    }

    void Add(const std::string& dir, const std::string& prefix, const std::string& name) {
        FListing.Files.push_back({prefix + name, LogFilePath(dir, name)});
    }

    // The logs and sub-folders of dir, in name order.
    std::vector<std::string> ListTreeLevel(const std::string& dir) const {
        return ListDirectoryInOrder(dir, [&](const std::string& name) {
            return IsLog(name) ||
                   platform::EntryKind(LogFilePath(dir, name)) == platform::TEntryKind::Directory;
        });
    }

    TLogListing& FListing;
    bool FArchives;
    std::set<platform::TEntryIdentity> FSeen;
};

}  // namespace

TLogListing ListLayoutFiles(const TLogLayout& layout) {
    TLogListing listing;
    TLister lister(listing, layout.Archives);
    // With one folder names are bare; with several each name starts with its folder, e.g.
    // "logsA/x_cached.log".
    const bool named = layout.Dirs.size() > 1;
    for (const std::string& dir : layout.Dirs)
        lister.List(dir, named ? dir + platform::kPathSeparator : std::string(), layout.Recursive);
    return listing;
}

}  // namespace varn
