/*
 * Follows the log files of a finished search and hands each new complete line to a handler. It is
 * built from the search's files and where the search stopped in each; FFiles holds them by index,
 * FByPath maps each path to its index, and FOrder lists the indices to visit in listing order. Run
 * loops until stopped: every kListEvery-th look lists the layout again to pick up new files, and
 * each look reads on in the newest file, in any file whose reader is open, and in all of them on
 * listing looks. Quiet files have their readers closed and reopened at the kept position once they
 * change; a cut or replaced file is read again from its start.
 */
#include "LogWatch.h"

#include <algorithm>
#include <thread>

#include "Errors.h"
#include "LogFiles.h"
#include "SearchSink.h"
#include "StopPolling.h"

namespace varn {

namespace {

// Stored in FByPath for an archive whose log is already known, so that archive is never read and
// never enters FOrder.
constexpr std::size_t kPassedOver = static_cast<std::size_t>(-1);

// An archive is a finished log: read whole once, never watched.
bool IsArchive(const TLogFile& file) { return MatchesCachedArchive(file.Path); }

// The log an archive was made of: its path without ".gz".
std::string ArchivedLog(const std::string& path) { return path.substr(0, path.size() - 3); }

}  // namespace

TLogWatch::TLogWatch(TLogLayout layout, std::vector<TLogFile> files, std::vector<TWatchStart> starts)
    : FLayout(std::move(layout)) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A file without a matching start entry gets a default-constructed one.
        const TWatchStart start = i < starts.size() ? starts[i] : TWatchStart{};
        FByPath.emplace(files[i].Path, i);
        FOrder.push_back(i);
        // As the search left it: a file that has not grown since is quiet.
        TWatchedFile& file = FFiles.emplace_back();
        file.File = std::move(files[i]);
        file.At = start;
        // Size starts at the search's stopping offset, so ReadOn reads only files whose size has
        // changed since.
        file.Size = start.Offset;
        // Archives start finished: the search already read them whole.
        file.Finished = IsArchive(file.File);
    }
}

TLogWatch::~TLogWatch() = default;

void TLogWatch::ListAgain(ILogOutput& output) {
    TLogListing listing;
    try {
        listing = ListLayoutFiles(FLayout);
    } catch (const ELogError&) {
        // On failure FOrder keeps the previous listing's order.
        return;  // a folder gone for a moment (moved logs): the next listing tries again
    }
    std::vector<std::size_t> order;
    for (TLogFile& file : listing.Files) {
        // A new path takes index FFiles.size(), which the emplace_back below fills; an archive
        // passed over keeps kPassedOver, so later listings skip it without a word.
        auto [known, added] = FByPath.try_emplace(file.Path, FFiles.size());
        if (added) {
            // Only when the plain log's path is already known: once "x_cached.log" is watched, a
            // later "x_cached.log.gz" is passed over.
            if (IsArchive(file) && FByPath.contains(ArchivedLog(file.Path))) {
                known->second = kPassedOver;  // a log read already, compressed since
                continue;
            }
            output.AddFileName(file.Name, file.Path);
            FFiles.emplace_back().File = std::move(file);
        }
        if (known->second != kPassedOver) order.push_back(known->second);
    }
    // FOrder is rebuilt on each listing; a file gone from the listing leaves the order but keeps
    // its FFiles slot.
    FOrder = std::move(order);
}

bool TLogWatch::Replaced(const TWatchedFile& file) {
    platform::TEntryIdentity now, open;
    std::uint64_t size = 0;
    // Cut when the file is now shorter than what was read from it.
    const bool cut = file.Reader->CurrentSize(size) && size < file.Reader->BytesRead();
    const bool other = platform::EntryIdentity(file.File.Path, now) &&
                       file.Reader->File().Identity(open) && !(now == open);
    return cut || other;
}

void TLogWatch::ReadAgainFromStart(TWatchedFile& file, ILogOutput& output) {
    output.AddNote("\"" + platform::ForDisplay(file.File.Path) + "\" was cut or replaced: read again from its start");
    file.Reader.reset();
    file.At = {};
    file.Identity.reset();
    // Resetting Size to nullopt makes ReadOn's size comparison differ, so the file is read from
    // its start at once.
    file.Size.reset();
}

bool TLogWatch::Reopen(TWatchedFile& file, ILogOutput& output) {
    const std::string& path = file.File.Path;
    std::unique_ptr<TChunkReader> reader;
    try {
        reader = std::make_unique<TChunkReader>(OpenLogFile(path), path);
    } catch (const ELogError&) {
        // ReadOn then returns, and the next look tries again.
        return false;  // not there (yet, or for a moment)
    }
    platform::TEntryIdentity id;
    const bool identified = reader->File().Identity(id);
    std::uint64_t size = 0;
    // Checked against the kept offset: a file shorter than where reading stopped, or one whose
    // identity differs from the one recorded last time, is read from its start.
    const bool cut = reader->CurrentSize(size) && size < file.At.Offset;
    const bool other = identified && file.Identity && !(*file.Identity == id);
    if (cut || other) {
        ReadAgainFromStart(file, output);
    } else if (file.At.Offset > 0 || file.At.AfterCR) {
        reader->StartAt(file.At.Offset, file.At.AfterCR);
    }
    // Recorded so the next reopen can tell whether the path still names the same file.
    file.Identity = identified ? std::optional(id) : std::nullopt;
    file.Reader = std::move(reader);
    return true;
}

void TLogWatch::HandLines(TWatchedFile& file, std::uint32_t index, const TLineHandler& onLine) {
    const bool archive = IsArchive(file.File);
    TChunkReader& reader = *file.Reader;
    while (reader.Next(FText)) {
        const char* text = FText.Data();
        const std::size_t size = FText.Size();
        const std::uint64_t base = reader.TextOffset();
        std::size_t begin = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (!IsLineEnd(text[i])) continue;
            // Each line gets the file's index, its running line number and the byte offset where
            // it begins.
            onLine(std::string_view(text + begin, i - begin), TLineOrigin{index, ++file.At.Lines, base + begin},
                   file.File.Path);
            // CR LF within one chunk counts as a single line end.
            if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
            begin = i + 1;
            // At moves past every handed line, with whether it ended on a CR, so a reader closed
            // at any point resumes at the next line.
            file.At = {.Offset = base + begin, .Lines = file.At.Lines, .AfterCR = text[i] == '\r'};
        }
        if (begin == size) continue;
        // What follows the last line end: an archive's last line, or the tail of a log the
        // reader took for finished, which its writer may yet complete: read again from
        // where it begins once the file changes.
        if (archive) {
            onLine(std::string_view(text + begin, size - begin), TLineOrigin{index, ++file.At.Lines, base + begin},
                   file.File.Path);
        } else {
            // At still points at the partial line's start, so the reopen hands that line whole
            // once it is complete.
            file.Reader.reset();
            break;
        }
    }
}

void TLogWatch::ReadOn(std::size_t index, ILogOutput& output, const TLineHandler& onLine, bool newest) {
    TWatchedFile& file = FFiles[index];
    if (file.Finished) return;
    if (file.Reader && Replaced(file)) ReadAgainFromStart(file, output);
    // When the file cannot be opened, nothing is read this look.
    if (!file.Reader && !Reopen(file, output)) return;
    std::uint64_t size = 0;
    const bool sized = file.Reader->CurrentSize(size);
    const auto now = std::chrono::steady_clock::now();
    // Lines are read only when the size changed or is unknown; the change time drives the closing
    // of quiet files below.
    if (!sized || file.Size != size) {
        file.Size = sized ? std::optional(size) : std::nullopt;
        file.ChangedAt = now;
        file.Reader->Resume();
        HandLines(file, static_cast<std::uint32_t>(index), onLine);
    }
    // An archive is read once and then marked finished, so it is never opened again.
    if (IsArchive(file.File)) {
        file.Finished = true;
        file.Reader.reset();
    } else if (!newest && now - file.ChangedAt >= kQuietAfter) {
        file.Reader.reset();  // where it was left is kept: it is opened there when it changes
    }
}

void TLogWatch::Run(ILogOutput& output, const TLineHandler& onLine, std::stop_token stop) {
    for (int look = 0; !stop.stop_requested(); ++look) {
        // Look 0 lists, so the first look picks up files that appeared after the search.
        const bool listing = look % kListEvery == 0;
        if (listing) ListAgain(output);
        for (std::size_t n = 0; n < FOrder.size(); ++n) {
            const bool newest = n + 1 == FOrder.size();
            // Files other than the newest are read between listings only while their reader is
            // open.
            if (listing || newest || FFiles[FOrder[n]].Reader) ReadOn(FOrder[n], output, onLine, newest);
        }
        output.Waiting();
        SleepUnlessStopped(stop, kLookEvery);
    }
}

}  // namespace varn
