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

constexpr std::int32_t kAdena = 57;
constexpr std::string_view kItemWarning = "!!!!!!! Warning : Another user get dropped item(s) !";
constexpr std::string_view kAdenaWarning = "!!!!!!! Warning : May be another user get dropped adena !";

// The first line end at or after pos, or size; the text is padded by 64 readable bytes.
std::size_t ScanLineEnd(const char* text, std::size_t pos, std::size_t size) {
    for (; pos < size; pos += 64) {
        const std::uint64_t ends = ClassifyBlock(text + pos).Ends;
        if (ends != 0) return std::min(size, pos + static_cast<std::size_t>(std::countr_zero(ends)));
    }
    return size;
}

}  // namespace

TLogParser::TLogParser(TSearchOptions options) : FOptions(std::move(options)) {
    FActionCodes.reserve(std::size(kActionCatalogue));
    FActionNames.reserve(std::size(kActionCatalogue));
    for (const auto& row : kActionCatalogue) {
        FActionCodes.push_back(IntToStr(row.Code));
        FActionNames.push_back(FOptions.CodePage.FromUtf8(row.Description));
    }
    BuildItemTypes(FOptions.ItemTypes);
    // Trimmed and lower-cased once: every file would give the same text again.
    FNickName = FOptions.CodePage.LowerCase(Trim(FOptions.NickName));
    NoteReportedActions();
}

void TLogParser::BuildItemTypes(std::string_view rest) {
    FItemTypes.clear();
    FItemTypeSet.clear();
    auto add = [this](std::int32_t type) {
        FItemTypes.push_back(IntToStr(type));
        FItemTypeSet.insert(type);
    };
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::int32_t type = StrToIntDef(Trim(rest.substr(0, comma)), 0);
        if (type > 0) add(type);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    // With "get adena" a filtered search also shows adena, even when already listed.
    if (FOptions.Report.GetAdena && !FItemTypes.empty()) add(kAdena);
}

void TLogParser::ScanLines(const std::vector<std::string>& lines) {
    for (const auto& line : lines) ScanLine(line);
}

bool TLogParser::SameName(std::string_view storedName, std::string_view nickName) const {
    if (storedName.size() < nickName.size()) return false;  // trimming only shortens it
    // Most names differ in their first byte, which trimming leaves alone unless it is blank.
    if (!nickName.empty() && static_cast<unsigned char>(storedName[0]) > 32 &&
        FOptions.CodePage.Lower(static_cast<unsigned char>(storedName[0])) !=
            static_cast<unsigned char>(nickName[0]))
        return false;
    const std::string_view name = Trim(storedName);
    if (name.size() != nickName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (FOptions.CodePage.Lower(static_cast<unsigned char>(name[i])) !=
            static_cast<unsigned char>(nickName[i]))
            return false;
    return true;
}

// The part of the selection that depends on the line alone. The item type is asked for
// only when a filter needs it.
template <class ItemTypeOf>
bool TLogParser::PassesNameAndType(std::string_view charName, std::string_view peerName,
                                   ItemTypeOf itemType) const {
    const bool nameOk = FNickName.empty() || IsNickName(charName) || IsNickName(peerName);
    return nameOk && (FItemTypes.empty() || FItemTypeSet.count(itemType()) != 0);
}

// The part that depends on what earlier lines dropped.
bool TLogParser::IsFollowed(std::int32_t itemId, bool adenaType, std::int32_t amount) const {
    return FTrackedIds.Contains(itemId) ||
           (FOptions.Report.GetAdena && adenaType && FTrackedAdena.Contains(amount));
}

bool TLogParser::SelectLine(const TLogRecord& rec) const {
    return PassesNameAndType(rec.CharName.View(), rec.PeerName.View(),
                             [&] { return rec.ItemType; }) ||
           IsFollowed(rec.ItemId, rec.ItemType == kAdena, rec.Amount);
}

void TLogParser::AppendReportLine(const TLogRecord& rec, std::string_view actionText,
                                  std::int32_t shownAmount) {
    FLine.clear();
    FLine.append(rec.DateText.View()).append(" ").append(rec.TimeText.View());
    FLine.append(" : char ").append(rec.CharName.View()).append(" (").append(rec.CharInfo.View());
    FLine.append(actionText);
    AppendInt(FLine, rec.ItemType);
    FLine.append(" (");
    AppendInt(FLine, shownAmount);
    FLine.append(") [id: ");
    AppendInt(FLine, rec.ItemId);
    FLine.append("]");
    FOutput->AddLine(FLine);
    ++FReportCount;
}

void TLogParser::Warn(std::string_view warning) {
    FOutput->AddLine(warning);
    FOutput->AddLine({});
}

struct TLogParser::TReportCase {
    std::int32_t Code;
    bool TReportOptions::*Option;
    std::string_view Text;
    bool Negate;          // the amount is shown with its sign reversed
    bool StopsFollowing;  // the item id is no longer followed
};

const TLogParser::TReportCase* TLogParser::FindReportCase(std::int32_t action) {
    static constexpr TReportCase kCases[] = {
        {901, &TReportOptions::BuySell, ") buy item ", false, true},
        {902, &TReportOptions::BuySell, ") sell item ", true, true},
        {903, &TReportOptions::DeletedDeposit, ") item in deposit ", true, true},
        {906, &TReportOptions::DropGet, ") get item ", false, false},
        {907, &TReportOptions::DeletedDeposit, ") deleted item ", true, false},
        {908, &TReportOptions::DropGet, ") dropped item ", true, false},
        {909, &TReportOptions::TradeStore, ") trade give item ", true, true},
        {910, &TReportOptions::TradeStore, ") trade get item ", true, true},
        {931, &TReportOptions::TradeStore, ") private store sell item ", true, true},
        {932, &TReportOptions::TradeStore, ") private store buy item ", true, true},
        {940, &TReportOptions::Related, ") related item ", true, true},
    };
    // A table by code rather than a search through the cases.
    static constexpr auto kByCode = [] {
        std::array<std::int8_t, kLastReported - kFirstReported + 1> byCode{};
        for (auto& k : byCode) k = -1;
        for (std::size_t k = 0; k < std::size(kCases); ++k)
            byCode[static_cast<std::size_t>(kCases[k].Code - kFirstReported)] = static_cast<std::int8_t>(k);
        return byCode;
    }();
    if (action < kFirstReported || action > kLastReported) return nullptr;
    const int k = kByCode[static_cast<std::size_t>(action - kFirstReported)];
    return k < 0 ? nullptr : &kCases[k];
}

// The columns ReportLine reads: the date and time, the action, the item type, the amount,
// the character's name and info, and the item id.
constexpr int kReportColumns[] = {0, 1, 19, 20, 22, 23, 26};

// A line of any other action writes nothing and changes nothing, selected or not. Every
// line asks, so the answers for the options of this search are one word, made by Run.
void TLogParser::NoteReportedActions() {
    FReportedActions = 0;
    for (std::int32_t action = kFirstReported; action <= kLastReported; ++action) {
        const TReportCase* c = FindReportCase(action);
        if (c && FOptions.Report.*c->Option) FReportedActions |= std::uint64_t{1} << (action - kFirstReported);
    }
}

bool TLogParser::IsReported(std::int32_t action) const {
    const auto bit = static_cast<std::uint32_t>(action) - static_cast<std::uint32_t>(kFirstReported);
    return bit <= static_cast<std::uint32_t>(kLastReported - kFirstReported) && ((FReportedActions >> bit) & 1) != 0;
}

void TLogParser::ReportLine(const TLogRecord& rec) {  // reads kReportColumns only
    const TReportCase* c = FindReportCase(rec.Action);
    if (!c || !(FOptions.Report.*c->Option)) return;

    const std::int32_t shown = c->Negate ? Negate(rec.Amount) : rec.Amount;
    AppendReportLine(rec, c->Text, shown);

    if (c->StopsFollowing) FTrackedIds.RemoveOne(rec.ItemId);
    if (rec.Action == 908) {
        FTrackedIds.Add(rec.ItemId);
        if (rec.ItemType == kAdena) FTrackedAdena.Add(shown);
    } else if (rec.Action == 906) {
        const bool anotherUser = !IsNickName(rec.CharName.View());
        if (rec.ItemType == kAdena) {
            if (FTrackedAdena.Contains(rec.Amount) && anotherUser) Warn(kAdenaWarning);
        } else if (anotherUser) {
            Warn(kItemWarning);
        }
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
    if (!IsReported(IntegerField(cols.Column(1)))) return true;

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
    if (PassesNameAndType(TextField(cols.Column(22)), TextField(cols.Column(24)), itemType))
        d.Flags |= TLineDigest::kNameAndType;
    if (CanFollow()) {
        d.ItemId = IntegerField(cols.Column(26));
        if (FOptions.Report.GetAdena && itemType() == kAdena) {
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
            IsFollowed(d.ItemId, d.Flags & TLineDigest::kAdena, d.Amount)) {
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
    TChunkSource source(dir, names, FBlockSize);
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
                e.SetLocation(path, fileLines);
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
