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

// The columns ReportLine reads: the date and time, the action, the item type, the amount,
// both characters' names and infos, and the item id.
constexpr int kReportColumns[] = {0, 1, 19, 20, 22, 23, 24, 25, 26};

}  // namespace

TLogParser::TLogParser(const TSearchOptions& options) : FSelector(options) {
    if (FSelector.IsHistory()) FDescriptions.emplace(options.CodePage);
}

void TLogParser::ScanLines(const TStringList& lines) {
    TLineOrigin origin;
    for (const auto& line : lines) {
        ++origin.LineNumber;
        ScanLine(line, origin);
    }
}

void TLogParser::ReportLine(const TLogRecord& rec, const TLineOrigin& origin) {  // reads kReportColumns only
    const TReportedLine reported = FSelector.Follow(rec);
    if (!reported.Shown) return;
    TReportEntry entry;
    entry.Fields = ReportFields(rec, reported, reported.Case ? std::string_view() : FDescriptions->Of(rec.Action));
    entry.Line = FFormatter.Line(entry.Fields);
    entry.Warning = TReportFormatter::WarningLine(reported.Warning);
    entry.Origin = origin;
    FOutput->AddReport(entry);
    ++FReportCount;
}

// Selects and reports the digested lines of a chunk in order.
void TLogParser::ConsumeChunk(const TChunkText& text, const TChunkDigest& digest,
                              const std::string& path, TLineOrigin& chunkStart) {
    for (const TLineDigest& d : digest.Lines) {
        if (d.Flags & TLineDigest::kBadDate) {
            try {
                DecodeLine(FRecord, std::string_view(text.Data() + d.Offset, d.Length));
            } catch (ELogError& e) {
                e.SetLocation(path, static_cast<std::int64_t>(chunkStart.LineNumber + d.Index + 1));
                throw;
            }
        }
        if ((d.Flags & TLineDigest::kNameAndType) ||
            FSelector.IsFollowed(d.ItemId, d.Flags & TLineDigest::kAdena, d.Amount)) {
            // Only what the report reads is decoded, and the digest's marks find the columns.
            TLineColumns cols;
            digest.Columns(text, d, cols);
            DecodeColumns(FRecord, cols, kReportColumns);
            ReportLine(FRecord, {chunkStart.FileIndex, chunkStart.LineNumber + d.Index + 1,
                                 chunkStart.Offset + d.Offset});
        }
    }
    chunkStart.LineNumber += digest.LineCount;
}

void TLogParser::Run(const std::string& dir, ILogOutput& output, IProgress* progress,
                     std::stop_token stop) {
    FOutput = &output;
    FProgress = progress;
    const std::vector<std::string> names = ListFiles(dir);
    ReadFiles(dir, names, std::move(stop));
}

std::vector<std::string> TLogParser::ListFiles(const std::string& dir) {
    std::vector<std::string> names = ListLogFiles(dir);
    for (const auto& name : names) FOutput->AddFileName(name, LogFilePath(dir, name));
    if (FProgress) {
        try {
            FProgress->SetRange(static_cast<int>(names.size()));
        } catch (...) {
            FProgress = nullptr;  // a bar that refuses its range is not used again
        }
    }
    return names;
}

void TLogParser::ReadFiles(const std::string& dir, const std::vector<std::string>& names,
                           std::stop_token stop) {
    // One worker more than the cores: files are read by one worker at a time, and while one
    // waits for its turn to read, the others keep every core busy.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = FDecodeThreads != 0 ? FDecodeThreads : cores + 1;
    TChunkSource source(dir, names, FBlockSize, FMaxLineSize);
    const TChunkDigester digester(FSelector, FBlockSize);
    TChunkPipeline<TChunkDigest> chunks(
        source, [&](const TChunk& chunk, TChunkDigest& digest) { digester(chunk.Text, digest); },
        threads == 1 ? 0 : threads, stop);

    std::uint64_t bytesBefore = 0;
    TLineOrigin chunkStart;  // of the chunk's first line
    int done = 0;
    while (const auto next = chunks.Next()) {
        if (stop.stop_requested()) return;
        const TChunk& chunk = next->Chunk;
        const std::string& path = source.Path(chunk.File);
        if (chunk.FileStart) {
            ++done;
            if (chunk.Error && !chunk.ErrorInFile) std::rethrow_exception(chunk.Error);
            chunkStart = {static_cast<std::uint32_t>(chunk.File), 0, 0};
        }
        if (chunk.Error) {
            try {
                std::rethrow_exception(chunk.Error);
            } catch (ELogError& e) {
                e.SetLocation(path, static_cast<std::int64_t>(chunkStart.LineNumber + 1));  // the line being read
                throw;
            }
        }
        chunkStart.Offset = chunk.TextOffset;
        ConsumeChunk(chunk.Text, next->Payload, path, chunkStart);
        if (FProgress) FProgress->BytesRead(bytesBefore + chunk.FileBytes);
        if (chunk.FileEnd) {
            bytesBefore += chunk.FileBytes;
            if (FProgress) FProgress->SetPosition(done);
        }
    }
}

}  // namespace varn
