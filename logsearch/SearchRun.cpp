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
// the character's name and info, and the item id.
constexpr int kReportColumns[] = {0, 1, 19, 20, 22, 23, 26};

}  // namespace

TLogParser::TLogParser(const TSearchOptions& options) : FSelector(options) {}

void TLogParser::ScanLines(const TStringList& lines) {
    for (const auto& line : lines) ScanLine(line);
}

void TLogParser::ReportLine(const TLogRecord& rec) {  // reads kReportColumns only
    const TReportedLine reported = FSelector.Follow(rec);
    if (!reported.Case) return;
    FOutput->AddLine(FFormatter.Line(ReportFields(rec, reported)));
    ++FReportCount;
    if (reported.Warning != TWarning::None) {
        FOutput->AddLine(TReportFormatter::WarningLine(reported.Warning));
        FOutput->AddLine({});
    }
}

// Selects and reports the digested lines of a chunk in order.
void TLogParser::ConsumeChunk(const TChunkText& text, const TChunkDigest& digest,
                              const std::string& path, std::int64_t& fileLines) {
    for (const TLineDigest& d : digest.Lines) {
        if (d.Flags & TLineDigest::kBadDate) {
            try {
                DecodeLine(FRecord, std::string_view(text.Data() + d.Offset, d.Length));
            } catch (ELogError& e) {
                e.SetLocation(path, fileLines + d.Index + 1);
                throw;
            }
        }
        if ((d.Flags & TLineDigest::kNameAndType) ||
            FSelector.IsFollowed(d.ItemId, d.Flags & TLineDigest::kAdena, d.Amount)) {
            // Only what the report reads is decoded, and the digest's marks find the columns.
            TLineColumns cols;
            digest.Columns(text, d, cols);
            DecodeColumns(FRecord, cols, kReportColumns);
            ReportLine(FRecord);
        }
    }
    fileLines += digest.LineCount;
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
    for (const auto& name : names) FOutput->AddFileName(name);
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
    std::int64_t fileLines = 0;
    int done = 0;
    while (const auto next = chunks.Next()) {
        if (stop.stop_requested()) return;
        const TChunk& chunk = next->Chunk;
        const std::string& path = source.Path(chunk.File);
        if (chunk.FileStart) {
            ++done;
            if (chunk.Error && !chunk.ErrorInFile) std::rethrow_exception(chunk.Error);
            fileLines = 0;
        }
        if (chunk.Error) {
            try {
                std::rethrow_exception(chunk.Error);
            } catch (ELogError& e) {
                e.SetLocation(path, fileLines + 1);  // the line being read
                throw;
            }
        }
        ConsumeChunk(chunk.Text, next->Payload, path, fileLines);
        if (FProgress) FProgress->BytesRead(bytesBefore + chunk.FileBytes);
        if (chunk.FileEnd) {
            bytesBefore += chunk.FileBytes;
            if (FProgress) FProgress->SetPosition(done);
        }
    }
}

}  // namespace varn
