#include "LogWatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "Errors.h"
#include "LogFiles.h"
#include "SearchSink.h"

namespace varn {

namespace {

// Waits for the interval; false when a stop was asked for (at once, not after the wait).
bool WaitUnlessStopped(std::stop_token stop, std::chrono::milliseconds interval) {
    std::mutex m;
    std::condition_variable_any woken;
    std::unique_lock lock(m);
    return !woken.wait_for(lock, stop, interval, [] { return false; });
}

}  // namespace

TLogWatch::TLogWatch(TLogLayout layout, std::vector<TLogFile> files, const TWatchStart& start)
    : FLayout(std::move(layout)), FFiles(std::move(files)) {
    for (const TLogFile& file : FFiles) FKnown.insert(file.Path);
    if (FFiles.empty()) return;
    FCurrent = FFiles.size() - 1;
    FLines = start.Lines;
    try {
        Open(start.Offset, start.AfterCR);
    } catch (const ELogError&) {
        FReader.reset();  // gone since it was read: a new one may come
    }
}

TLogWatch::~TLogWatch() = default;

void TLogWatch::Open(std::uint64_t offset, bool afterCR) {
    const std::string& path = FFiles[FCurrent].Path;
    FReader = std::make_unique<TChunkReader>(OpenLogFile(path), path);
    if (offset > 0 || afterCR) FReader->StartAt(offset, afterCR);
}

bool TLogWatch::Replaced() {
    platform::TEntryIdentity now, open;
    std::uint64_t size = 0;
    const bool cut = FReader->CurrentSize(size) && size < FReader->BytesRead();
    const bool other = platform::EntryIdentity(FFiles[FCurrent].Path, now) &&
                       FReader->File().Identity(open) && !(now == open);
    return cut || other;
}

bool TLogWatch::ReadNew(ILogOutput& output, const TLineHandler& onLine) {
    if (!FReader) {
        try {
            Open(0, false);
        } catch (const ELogError&) {
            return false;  // not there (yet)
        }
        FLines = 0;
    } else if (Replaced()) {
        output.AddNote("\"" + platform::ForDisplay(FFiles[FCurrent].Path) +
                       "\" was cut or replaced: read again from its start");
        Open(0, false);
        FLines = 0;
    }
    bool any = false;
    const std::string& path = FFiles[FCurrent].Path;
    FReader->Resume();
    while (FReader->Next(FText)) {
        const char* text = FText.Data();
        const std::size_t size = FText.Size();
        for (std::size_t begin = 0, i = 0; i < size; ++i) {
            if (!IsLineEnd(text[i])) continue;
            const std::uint64_t offset = FReader->TextOffset() + begin;
            onLine(std::string_view(text + begin, i - begin),
                   TLineOrigin{static_cast<std::uint32_t>(FCurrent), ++FLines, offset}, path);
            if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
            begin = i + 1;
            any = true;
        }
    }
    return any;
}

void TLogWatch::ListAgain(ILogOutput& output) {
    TLogListing listing;
    try {
        listing = ListLayoutFiles(FLayout);
    } catch (const ELogError&) {
        return;  // a folder gone for a moment (moved logs): the next look tries again
    }
    for (TLogFile& file : listing.Files) {
        if (!FKnown.insert(file.Path).second) continue;
        output.AddFileName(file.Name, file.Path);
        FFiles.push_back(std::move(file));
    }
}

void TLogWatch::Run(ILogOutput& output, const TLineHandler& onLine, std::stop_token stop) {
    for (int look = 0; !stop.stop_requested(); ++look) {
        if (FCurrent < FFiles.size()) ReadNew(output, onLine);
        if (look % kListEvery == 0) {
            ListAgain(output);
            // The next day's log has come: the one read so far is done with.
            if (FCurrent + 1 < FFiles.size()) {
                ReadNew(output, onLine);
                ++FCurrent;
                FReader.reset();
                continue;
            }
        }
        output.Waiting();
        if (!WaitUnlessStopped(stop, kLookEvery)) return;
    }
}

}  // namespace varn
