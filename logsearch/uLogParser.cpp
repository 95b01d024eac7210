#include "uLogParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <thread>
#include <utility>

#include "ActionCatalogue.h"
#include "ChunkPipeline.h"
#include "Errors.h"
#include "LogFiles.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// The first line end at or after pos, or size; the text is padded by 64 readable bytes.
std::size_t ScanLineEnd(const char* text, std::size_t pos, std::size_t size) {
    for (; pos < size; pos += 64) {
        const std::uint64_t ends = ClassifyBlock(text + pos).Ends;
        if (ends != 0) return std::min(size, pos + static_cast<std::size_t>(std::countr_zero(ends)));
    }
    return size;
}

// The columns ReportLine reads: the date and time, the action, the item type, the amount,
// the character's name and info, and the item id.
constexpr int kReportColumns[] = {0, 1, 19, 20, 22, 23, 26};

}  // namespace

TLogParser::TLogParser(TSearchOptions options)
    : FOptions(std::move(options)), FSelector(FOptions) {
    FActionCodes.reserve(std::size(kActionCatalogue));
    FActionNames.reserve(std::size(kActionCatalogue));
    for (const auto& row : kActionCatalogue) {
        FActionCodes.push_back(IntToStr(row.Code));
        FActionNames.push_back(FOptions.CodePage.FromUtf8(row.Description));
    }
}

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

// Runs on a worker thread: reads only what no line changes (options, filter, code page).
void TLogParser::DigestChunk(TChunk& chunk) const {
#ifdef VARN_HAS_POPCNT_COPY
    if (ActiveByteScan() == TByteScan::Wide) return DigestLinesPopcnt(chunk);
#endif
    DigestLines(chunk);
}

#ifdef VARN_HAS_POPCNT_COPY
VARN_TARGET_POPCNT void TLogParser::DigestLinesPopcnt(TChunk& chunk) const { DigestLines(chunk); }
#endif

// A chunk that a very long line made larger than a few blocks is not marked whole: its
// marks would cost a quarter of its size again. Its lines are split one by one instead.
bool TLogParser::IsMarked(const TChunk& chunk) const { return chunk.Text.Size() <= 4 * FBlockSize; }

VARN_ALWAYS_INLINE void TLogParser::DigestLines(TChunk& chunk) const {
    const char* text = chunk.Text.Data();
    const std::size_t size = chunk.Text.Size();
    const bool marked = IsMarked(chunk);
    if (marked) chunk.Marks.Build(text, size);
    std::uint32_t index = 0;
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t end = marked ? chunk.Marks.NextEnd(pos) : ScanLineEnd(text, pos, size);
        if (end > pos) {
            if (!DigestLine(chunk, pos, end, index, marked)) {
                ++index;  // the search ends at this line: nothing after it matters
                break;
            }
        }
        ++index;
        if (end == size) break;  // an unterminated last line
        pos = end + 1;
        if (text[end] == '\r' && pos < size && text[pos] == '\n') ++pos;
    }
    chunk.LineCount = index;
}

VARN_ALWAYS_INLINE bool TLogParser::DigestLine(TChunk& chunk, std::size_t begin, std::size_t end,
                                               std::uint32_t index, bool marked) const {
    TLineColumns cols;
    const std::string_view line(chunk.Text.Data() + begin, end - begin);
    int commas = 0;
    if (marked) {
        // The date and the action first: most lines need nothing more. Their commas are
        // nearly always among the line's first 64 bytes, read as one word.
        cols.Line = line;
        std::uint64_t first = chunk.Marks.CommasFrom(begin);
        const auto at0 = static_cast<std::uint32_t>(std::countr_zero(first));
        first &= first - 1;
        const auto at1 = static_cast<std::uint32_t>(std::countr_zero(first));
        if (at1 < 64 && at1 < line.size()) {
            cols.End[0] = at0;
            cols.End[1] = at1;
            commas = 2;
        } else {
            commas = chunk.Marks.CollectCommas(begin, end, begin, cols.End, 2);
        }
        if (commas < 2) cols.Finish(commas);
        else cols.Count = 2;
    } else {
        SplitColumns(line, cols);
    }
    // Filled in place: a digest built aside and copied in costs a stalled load per line.
    const auto addDigest = [&](std::uint8_t flags) -> TLineDigest& {
        TLineDigest& d = chunk.Lines.emplace_back();
        d.Offset = static_cast<std::uint32_t>(begin);
        d.Length = static_cast<std::uint32_t>(end - begin);
        d.Index = index;
        d.Flags = flags;
        return d;
    };
    if (!IsValidDate(cols.Column(0))) {
        addDigest(TLineDigest::kBadDate);
        return false;
    }
    if (!FSelector.IsReported(IntegerField(cols.Column(1)))) return true;

    if (marked && commas == 2) {
        // Nothing here reads columns 2 to 18: their commas are counted, not located, and
        // End is filled from column 18 on. A line that ends before column 19 keeps Count 2,
        // which leaves every column read below empty, as it is.
        constexpr int kFirstRead = 19;
        const std::size_t comma =
            chunk.Marks.NthComma(begin + cols.End[1] + 1, end, kFirstRead - 1 - 2);
        if (comma < end) {
            cols.End[kFirstRead - 1] = static_cast<std::uint32_t>(comma - begin);
            cols.Finish(kFirstRead + chunk.Marks.CollectCommas(comma + 1, end, begin,
                                                               cols.End + kFirstRead,
                                                               kLastColumn + 1 - kFirstRead));
        }
    }
    const auto itemType = [&] { return IntegerField(cols.Column(19)); };
    TLineDigest& d = addDigest(0);
    if (FSelector.PassesNameAndType(TextField(cols.Column(22)), TextField(cols.Column(24)), itemType))
        d.Flags |= TLineDigest::kNameAndType;
    if (FSelector.CanFollow()) {
        d.ItemId = IntegerField(cols.Column(26));
        if (FSelector.FollowsAdena() && itemType() == kAdenaType) {
            d.Flags |= TLineDigest::kAdena;
            d.Amount = IntegerField(cols.Column(20));
        }
    }
    return true;
}

// Selects and reports the digested lines of a chunk in order.
void TLogParser::ConsumeChunk(const TChunk& chunk, const std::string& path,
                              std::int64_t& fileLines) {
    for (const TLineDigest& d : chunk.Lines) {
        const std::string_view line(chunk.Text.Data() + d.Offset, d.Length);
        if (d.Flags & TLineDigest::kBadDate) {
            try {
                DecodeLine(FRecord, line);
            } catch (ELogError& e) {
                e.SetLocation(path, fileLines + d.Index + 1);
                throw;
            }
        }
        if ((d.Flags & TLineDigest::kNameAndType) ||
            FSelector.IsFollowed(d.ItemId, d.Flags & TLineDigest::kAdena, d.Amount)) {
            // Only what the report reads is decoded, and the digest's marks find the columns.
            TLineColumns cols;
            if (IsMarked(chunk)) {
                cols.Line = line;
                cols.Finish(chunk.Marks.CollectCommas(d.Offset, d.Offset + d.Length, d.Offset,
                                                      cols.End, kLastColumn + 1));
            } else {
                SplitColumns(line, cols);
            }
            DecodeColumns(FRecord, cols, kReportColumns);
            ReportLine(FRecord);
        }
    }
    fileLines += chunk.LineCount;
}

void TLogParser::Run(const std::string& dir, ILogOutput& output, IProgress* progress,
                     std::stop_token stop) {
    FOutput = &output;
    FProgress = progress;

    const std::vector<std::string> names = ListLogFiles(dir);
    for (const auto& name : names) FOutput->AddFileName(name);
    if (FProgress) {
        try {
            FProgress->SetRange(static_cast<int>(names.size()));
        } catch (...) {
            FProgress = nullptr;  // a bar that refuses its range is not used again
        }
    }

    // One worker more than the cores: files are read by one worker at a time, and while one
    // waits for its turn to read, the others keep every core busy.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = FDecodeThreads != 0 ? FDecodeThreads : cores + 1;
    TChunkSource source(dir, names, FBlockSize, FMaxLineSize);
    TChunkPipeline chunks(source, [&](TChunk& c) { DigestChunk(c); },
                          threads == 1 ? 0 : threads, stop);

    std::uint64_t bytesBefore = 0;
    std::int64_t fileLines = 0;
    int done = 0;
    while (const TChunk* chunk = chunks.Next()) {
        if (stop.stop_requested()) return;
        const std::string& path = source.Path(chunk->File);
        if (chunk->FileStart) {
            ++done;
            if (chunk->Error && !chunk->ErrorInFile) std::rethrow_exception(chunk->Error);
            fileLines = 0;
        }
        if (chunk->Error) {
            try {
                std::rethrow_exception(chunk->Error);
            } catch (ELogError& e) {
                e.SetLocation(path, fileLines + 1);  // the line being read
                throw;
            }
        }
        ConsumeChunk(*chunk, path, fileLines);
        if (FProgress) FProgress->BytesRead(bytesBefore + chunk->FileBytes);
        if (chunk->FileEnd) {
            bytesBefore += chunk->FileBytes;
            if (FProgress) FProgress->SetPosition(done);
        }
    }
}

}  // namespace varn
