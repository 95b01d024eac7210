#include "SearchRun.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "ChunkDigest.h"
#include "ChunkPipeline.h"
#include "Errors.h"
#include "LogFiles.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// Rethrows a read error with the line it happened in.
[[noreturn]] void ThrowAtLine(const std::exception_ptr& error, const std::string& path,
                              std::uint64_t line) {
    try {
        std::rethrow_exception(error);
    } catch (ELogError& e) {
        e.SetLocation(path, static_cast<std::int64_t>(line));
        throw;
    }
}

constexpr std::uint64_t kNoCut = ~std::uint64_t{0};

// Where the text read in place from a view can be trusted to end: before the size the file
// has now (bytes past the end of a cut file read as zeros), or before the lowest page of the
// view found cut when that is lower (the file ended at or below it then, and may have grown
// since). A line counts when its line end lies before that, as a read that met the cut would
// have given it. kNoCut for text that was read.
std::uint64_t CutEnd(const platform::TMappedView* view) {
    if (!view) return kNoCut;
    std::uint64_t end = view->Cut() ? view->CutOffset() : kNoCut, size;
    if (view->FileSize(size)) end = std::min(end, size);
    return end;
}

}  // namespace

TLogParser::TLogParser(const TSearchOptions& options) : FRules(options), FFollower(FRules, options.DropOrigins) {
    if (FRules.IsHistory()) {
        FDescriptions.emplace(options.CodePage);
        FCustody.emplace(options.CodePage, TItemGroup{}, 0);  // a few items: no budget
    }
}

TLogParser::TLogParser(const TSearchOptions& options, TItemGroup group, std::size_t budgetBytes,
                       std::size_t startSlots)
    : FRules(TSelectionRules::AllItems(options, group)), FFollower(FRules), FSignsOnly(true) {
    FCustody.emplace(options.CodePage, group, budgetBytes, startSlots);
}

void TLogParser::ScanLines(const TStringList& lines) {
    TLineOrigin origin;
    for (const auto& line : lines) {
        ++origin.LineNumber;
        ScanLine(line, origin);
    }
}

void TLogParser::ScanLine(std::string_view line, const TLineOrigin& origin) {
    try {
        DecodeLine(FRecord, line);
    } catch (ELogError& e) {
        if (!FRules.SkipsBadLines()) throw;
        e.SetLocation({}, static_cast<std::int64_t>(origin.LineNumber));
        FOutput->SkippedLine(e);
        return;
    }
    if (SelectLine(FRecord)) ReportLine(FRecord, origin);
}

void TLogParser::ReportLine(const TLogRecord& rec, const TLineOrigin& origin) {  // reads kShownColumns only
    if (FSignsOnly) {
        FCustody->Step(rec, origin);
        return;
    }
    const TReportedLine reported = FFollower.Follow(rec, origin);
    if (!reported.Shown) return;
    // In a history, a line that cannot follow where the item was is flagged.
    const bool conflict = FCustody && FCustody->Step(rec, origin);
    const std::string_view description = reported.Case ? std::string_view() : FDescriptions->Of(rec.Action);
    FOutput->AddRecord(ShownRecord(rec, reported, description, conflict ? TWarning::Duplicate : reported.Warning, origin));
    ++FReportCount;
}

// Selects and reports the digested lines of one file's text in a chunk, in order.
std::uint64_t TLogParser::ConsumeLines(const TChunkText& text, const TChunkDigest& digest,
                              std::span<const TLineDigest> lines, const TChunkFile& file,
                              const std::string& path, const TLineOrigin& fileStart) {
    // Line numbers and offsets count from the file's first line and byte.
    const auto origin = [&](const TLineDigest& d) {
        return TLineOrigin{fileStart.FileIndex, fileStart.LineNumber + d.Index + 1,
                           file.TextOffset + (d.Offset - file.TextBegin)};
    };
    // In the duplicates search the digest has read what the rule needs: each line is judged
    // as it is, the slot of an item a few lines ahead already on its way from memory.
    constexpr std::size_t kAhead = 8;
    const TCustodyLine* custody = FSignsOnly ? digest.Custody.data() + (lines.data() - digest.Lines.data()) : nullptr;
    // Text read in place: the decoding threads read every byte of it before this size was
    // told, so the lines that end before it were whole when they digested them. A line this
    // thread reads again counts once no page of the view was found cut and its last byte is
    // not zero: a cut since then zeroes the rest of its last page, and a page past that faults,
    // so a cut inside the line leaves a zero there (and a line ends at its first NUL byte).
    const platform::TMappedView* view = text.Mapping();
    std::uint64_t cutEnd = CutEnd(view);
    const auto pastCut = [&](const TLineDigest& d) {
        return file.TextOffset + (d.Offset + d.Length - file.TextBegin) >= cutEnd;
    };
    const auto cutSince = [&](const TLineDigest& d) {
        if (view && (view->Cut() || text.Data()[d.Offset + d.Length - 1] == '\0'))
            cutEnd = std::min(cutEnd, CutEnd(view));
        return pastCut(d);
    };
    // The lines rise in offset: those that end before the cut are a prefix, found once.
    const std::size_t whole = view ? static_cast<std::size_t>(std::partition_point(lines.begin(), lines.end(),
                                                                  [&](const TLineDigest& d) { return !pastCut(d); }) -
                                                              lines.begin())
                                   : lines.size();
    for (std::size_t k = 0; k < whole; ++k) {
        const TLineDigest& d = lines[k];
        if (d.Flags & TLineDigest::kBadDate) {
            try {
                DecodeLine(FRecord, std::string_view(text.Data() + d.Offset, d.Length));
            } catch (ELogError& e) {
                if (cutSince(d)) return cutEnd;
                e.SetLocation(path, static_cast<std::int64_t>(origin(d).LineNumber));
                if (!FRules.SkipsBadLines()) throw;
                FOutput->SkippedLine(e);  // absent: never reported, never followed
                continue;
            }
            if (cutSince(d)) return cutEnd;
        }
        if (custody) {
            if (k + kAhead < lines.size()) FCustody->Prefetch(lines[k + kAhead].ItemId);
            FCustody->Step(d.ItemId, custody[k], origin(d));
        } else if ((d.Flags & TLineDigest::kNameAndType) ||
                   FFollower.IsFollowed(d.ItemId, d.Flags & TLineDigest::kAdena, d.Amount)) {
            // Only what the report reads is decoded, and the digest's marks find the columns.
            TLineColumns cols;
            digest.Columns(text, d, cols);
            try {
                DecodeColumns(FRecord, cols, kShownColumns);
            } catch (const ELogError&) {
                if (cutSince(d)) return cutEnd;
                throw;
            }
            if (cutSince(d)) return cutEnd;
            // A followed adena amount may have been dropped too long before this line.
            if (FRules.AdenaSeconds() > 0 && !(d.Flags & TLineDigest::kNameAndType) &&
                !FFollower.IsFollowed(FRecord))
                continue;
            ReportLine(FRecord, origin(d));
        }
    }
    return cutEnd;
}

void TLogParser::Run(const std::string& dir, ILogOutput& output, IProgress* progress,
                     std::stop_token stop) {
    Run(TLogLayout{.Dirs = {dir}}, output, progress, std::move(stop));
}

void TLogParser::Run(const TLogLayout& layout, ILogOutput& output, IProgress* progress,
                     std::stop_token stop, TRunMode mode) {
    FOutput = &output;
    FProgress = progress;
    std::vector<TLogFile> files = ListFiles(layout);
    std::vector<std::string> paths;
    for (const TLogFile& file : files) paths.push_back(file.Path);
    std::vector<TWatchStart> ends = ReadFiles(std::move(paths), stop);
    if (mode != TRunMode::Watch || stop.stop_requested()) return;
    TLogWatch watch(layout, std::move(files), std::move(ends));
    watch.Run(output, [this](std::string_view line, const TLineOrigin& origin, const std::string& path) {
        try {
            ScanLine(line, origin);
        } catch (ELogError& e) {
            e.SetLocation(path, static_cast<std::int64_t>(origin.LineNumber));
            throw;
        }
    }, stop);
}

std::vector<TLogFile> TLogParser::ListFiles(const TLogLayout& layout) {
    TLogListing listing = ListLayoutFiles(layout);
    for (const std::string& note : listing.Notes) FOutput->AddNote(note);
    for (const TLogFile& file : listing.Files) FOutput->AddFileName(file.Name, file.Path);
    if (FProgress) {
        try {
            FProgress->SetRange(static_cast<int>(listing.Files.size()));
        } catch (...) {
            FProgress = nullptr;  // a bar that refuses its range is not used again
        }
    }
    return std::move(listing.Files);
}

std::vector<TWatchStart> TLogParser::ReadFiles(std::vector<std::string> paths, std::stop_token stop) {
    // One worker more than the cores: files are read by one worker at a time, and while one
    // waits for its turn to read, the others keep every core busy.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = FDecodeThreads != 0 ? FDecodeThreads : cores + 1;
    TReadState state;
    state.Ends.resize(paths.size());
    // Small files share chunks: a hand-over between threads per block, not per file.
    TChunkSource source(std::move(paths), FBlockSize, FMaxLineSize, /*packSmallFiles=*/true);
    if (FMapWindow != 0) source.MapFiles(FMapWindow, FMapMinBytes);
    // Inflating is most of the reading of archives: as many inflate at once as there are
    // workers but one (by default one a core).
    source.InflateArchivesAtOnce(threads == 1 ? 1 : threads - 1);
    const TChunkDigester digester(FRules, FBlockSize);
    TChunkPipeline<TChunkDigest> chunks(
        source, [&](const TChunk& chunk, TChunkDigest& digest) { digester(chunk, digest); },
        threads == 1 ? 0 : threads, stop);

    while (const auto next = chunks.Next()) {
        if (stop.stop_requested()) break;
        ConsumeChunk(next->Chunk, next->Payload, source, state);
    }
    return std::move(state.Ends);
}

// A chunk holds the text of one file or of several small ones: each is consumed with its
// own line numbers and offsets, and an error ends the search where it happened.
void TLogParser::ConsumeChunk(const TChunk& chunk, const TChunkDigest& digest,
                              const TChunkSource& source, TReadState& state) {
    std::span<const TLineDigest> rest(digest.Lines);
    for (std::size_t f = 0; f < chunk.FileCount(); ++f) {
        const TChunkFile& file = chunk.FileAt(f);
        const std::string& path = source.Path(file.File);
        if (file.FileStart) {
            ++state.Files;
            if (chunk.Error && !chunk.ErrorInFile) std::rethrow_exception(chunk.Error);
            state.FileStart = {static_cast<std::uint32_t>(file.File), 0, 0};
        }
        if (chunk.Error) ThrowAtLine(chunk.Error, path, state.FileStart.LineNumber + 1);  // the line being read
        if (state.CutFile == file.File) {  // its text after the cut is not its own
            ReportProgress(file, state);
            continue;
        }
        // The lines of a file end where the next file's text begins.
        std::size_t count = rest.size();
        if (f + 1 < chunk.FileCount())
            count = static_cast<std::size_t>(
                std::find_if(rest.begin(), rest.end(),
                             [&](const TLineDigest& d) { return d.Offset >= file.TextEnd; }) -
                rest.begin());
        const std::uint64_t cutEnd = ConsumeLines(chunk.Text, digest, rest.first(count), file, path, state.FileStart);
        rest = rest.subspan(count);
        if (cutEnd < file.TextOffset + (file.TextEnd - file.TextBegin)) {
            EndAtCut(chunk.Text, file, cutEnd, state);
            ReportProgress(file, state);
            continue;
        }
        state.FileStart.LineNumber += digest.LineCounts[f];
        TWatchStart& end = state.Ends[file.File];
        end.Lines = state.FileStart.LineNumber;
        end.Offset = file.TextOffset + (file.TextEnd - file.TextBegin);
        if (file.TextEnd > file.TextBegin) end.AfterCR = chunk.Text.Data()[file.TextEnd - 1] == '\r';
        ReportProgress(file, state);
    }
}

void TLogParser::EndAtCut(const TChunkText& text, const TChunkFile& file, std::uint64_t cutEnd,
                          TReadState& state) {
    // Where a watch would go on. (Should the file be cut further meanwhile, the count may take
    // zeros for line ends; the watch then finds the file shorter than this and starts it anew.)
    const char* bytes = text.Data();
    const std::uint64_t kept =
        std::min<std::uint64_t>(file.TextEnd - file.TextBegin, cutEnd > file.TextOffset ? cutEnd - file.TextOffset : 0);
    std::size_t end = file.TextBegin + static_cast<std::size_t>(kept);
    while (end > file.TextBegin && !IsLineEnd(bytes[end - 1])) --end;
    std::uint64_t lines = 0;
    for (std::size_t i = file.TextBegin; i < end; ++i)
        if (IsLineEnd(bytes[i]) && !(bytes[i] == '\n' && i > file.TextBegin && bytes[i - 1] == '\r')) ++lines;
    state.FileStart.LineNumber += lines;
    TWatchStart& watchStart = state.Ends[file.File];
    watchStart.Lines = state.FileStart.LineNumber;
    watchStart.Offset = file.TextOffset + (end - file.TextBegin);
    watchStart.AfterCR = end > file.TextBegin && bytes[end - 1] == '\r';
    state.CutFile = file.File;
}

// Bytes count up as files are read; the position moves once a file has been read whole.
void TLogParser::ReportProgress(const TChunkFile& file, TReadState& state) {
    if (!FProgress) return;
    FProgress->BytesRead(state.BytesBefore + file.FileBytes);
    if (file.FileEnd) {
        state.BytesBefore += file.FileBytes;
        FProgress->SetPosition(state.Files);
    }
}

}  // namespace varn
