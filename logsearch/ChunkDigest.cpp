#include "ChunkDigest.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// Asks for the text a little ahead of the line being digested. The marking has read the
// whole chunk (up to a block, 1 MiB) by then, yet a profile put the digest's waits on the first
// bytes of each line: much of the chunk is no longer in the nearest caches when its lines
// come. Three cache lines from one line's start reach the next line's start (lines of a log
// are some 160 bytes long), so the lines ahead are brought in whole without keeping count.
VARN_ALWAYS_INLINE void PrefetchLinesAhead(const char* line) {
    constexpr std::uintptr_t kAhead = 1024;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(line) + kAhead;
    PrefetchLine(at);
    PrefetchLine(at + 64);
    PrefetchLine(at + 128);
}

// The action column holds three digits on nearly every line: read here without the loop
// and checks of the integer rules, which read anything else.
inline std::int32_t ActionField(std::string_view column) {
    if (column.size() == 3) {
        const unsigned d0 = static_cast<unsigned char>(column[0]) - unsigned{'0'};
        const unsigned d1 = static_cast<unsigned char>(column[1]) - unsigned{'0'};
        const unsigned d2 = static_cast<unsigned char>(column[2]) - unsigned{'0'};
        if (d0 <= 9 && d1 <= 9 && d2 <= 9) return static_cast<std::int32_t>(100 * d0 + 10 * d1 + d2);
    }
    return IntegerField(column);
}

}  // namespace

void TChunkDigest::Columns(const TChunkText& text, const TLineDigest& d, TLineColumns& cols) const {
    const std::string_view line(text.Data() + d.Offset, d.Length);
    if (Marked) {
        cols.Line = line;
        cols.Finish(Marks.CollectCommas(d.Offset, d.Offset + d.Length, d.Offset, cols.End,
                                        kLastColumn + 1));
    } else {
        SplitColumns(line, cols);
    }
}

TChunkDigester::TChunkDigester(const TSelectionRules& rules, std::size_t blockSize)
    : FRules(rules),
      FMarkLimit(4 * blockSize),
      FHistory(rules.IsHistory()),
      FDateRange(rules.HasDateRange()),
      FAllItems(rules.IsAllItems()) {}

template <bool Investigation>
VARN_ALWAYS_INLINE void TChunkDigester::DigestFiles(const TChunk& chunk, TChunkDigest& digest) const {
    const char* text = chunk.Text.Data();
    // One pass marks the whole text, whichever files share it.
    if (digest.Marked) digest.Marks.Build(text, chunk.Text.Size());
    bool more = true;
    TDayMemo day;
    TDateMemo seen;
    for (std::size_t f = 0; f < chunk.FileCount(); ++f) {
        const TChunkFile& file = chunk.FileAt(f);
        if (more) more = DigestLines<Investigation>(text, file.TextBegin, file.TextEnd, digest, day, seen);
        else digest.LineCounts.push_back(0);  // after a bad date nothing matters
    }
}

// Lines end at the file's text's end too: a file's unterminated last line is not continued
// by the next file's first, nor is a CR at its end paired with an LF that starts the next.
template <bool Investigation>
VARN_ALWAYS_INLINE bool TChunkDigester::DigestLines(const char* text, std::size_t begin,
                                                    std::size_t textEnd, TChunkDigest& digest,
                                                    TDayMemo& day, TDateMemo& seen) const {
    const bool marked = digest.Marked;
    std::uint32_t index = 0;
    std::size_t pos = begin;
    bool more = true;
    while (pos < textEnd) {
        if (marked) PrefetchLinesAhead(text + pos);
        const std::size_t end =
            marked ? std::min(digest.Marks.NextEnd(pos), textEnd) : ScanLineEnd(text, pos, textEnd);
        if (end > pos) {
            if (!DigestLine<Investigation>({text + pos, end - pos}, pos, index, digest, day, seen)) {
                ++index;  // the search ends at this line: nothing after it matters
                more = false;
                break;
            }
        }
        ++index;
        if (end == textEnd) break;  // an unterminated last line
        pos = end + 1;
        if (text[end] == '\r' && pos < textEnd && text[pos] == '\n') ++pos;
    }
    digest.LineCounts.push_back(index);
    return more;
}

// A date's day is read from its first ten bytes alone (the date part ends at its first
// space, and its day, month and year stand at fixed places in it), so a line whose first
// ten bytes are those of the line before lies in the range as that one does.
bool TChunkDigester::InDateRange(std::string_view date, TDayMemo& day) const {
    if (date.size() < 10) return FRules.InDateRange(DateKeyOf(date));
    const std::uint64_t head = LoadEightBytes(date.data());
    std::uint16_t tail;
    std::memcpy(&tail, date.data() + 8, 2);
    if (!day.Known || head != day.Head || tail != day.Tail)
        day = {head, tail, true, FRules.InDateRange(DateKeyOf(date))};
    return day.InRange;
}

// The server's layout puts a space at byte 10 and nothing but digits and separators before
// it, so a date whose first eleven bytes are those of one found valid in that layout is valid.
VARN_ALWAYS_INLINE bool TChunkDigester::IsValidDate(std::string_view date, TDateMemo& seen) {
    if (date.size() > 10) {
        const std::uint64_t head = LoadEightBytes(date.data()), tail = LoadEightBytes(date.data() + 3);
        if (head == seen.Head && tail == seen.Tail) return true;
        if (IsPlainDate(date)) {
            seen = {head, tail};
            return true;
        }
    }
    return varn::IsValidDate(date);
}

template <bool Investigation>
VARN_ALWAYS_INLINE bool TChunkDigester::DigestLine(std::string_view line, std::size_t begin,
                                                   std::uint32_t index, TChunkDigest& digest,
                                                   TDayMemo& day, TDateMemo& seen) const {
    const std::size_t end = begin + line.size();
    const TByteMarks& marks = digest.Marks;
    TLineColumns cols;
    int commas = 0;
    if (digest.Marked) {
        // The date and the action first: most lines need nothing more. Their commas are
        // nearly always among the line's first 64 bytes, read as one word.
        cols.Line = line;
        std::uint64_t first = marks.CommasFrom(begin);
        const auto at0 = static_cast<std::uint32_t>(std::countr_zero(first));
        first &= first - 1;
        const auto at1 = static_cast<std::uint32_t>(std::countr_zero(first));
        if (at1 < 64 && at1 < line.size()) {
            cols.End[0] = at0;
            cols.End[1] = at1;
            commas = 2;
        } else {
            commas = marks.CollectCommas(begin, end, begin, cols.End, 2);
        }
        if (commas < 2) cols.Finish(commas);
        else cols.Count = 2;
    } else {
        SplitColumns(line, cols);
    }
    // Filled in place: a digest built aside and copied in costs a stalled load per line.
    const auto addDigest = [&](std::uint8_t flags) -> TLineDigest& {
        TLineDigest& d = digest.Lines.emplace_back();
        d.Offset = static_cast<std::uint32_t>(begin);
        d.Length = static_cast<std::uint32_t>(end - begin);
        d.Index = index;
        d.Flags = flags;
        if (FAllItems) digest.Custody.emplace_back();  // kept beside Lines, index for index
        return d;
    };
    if (!IsValidDate(cols.Column(0), seen)) {
        addDigest(TLineDigest::kBadDate);
        return FRules.SkipsBadLines();  // skipped, or the search ends here
    }
    const bool history = Investigation && FHistory;
    // Outside the date range a line is absent: it selects nothing and is not followed.
    if (Investigation && FDateRange && !InDateRange(cols.Column(0), day)) return true;
    if (!history && !FRules.IsReported(ActionField(cols.Column(1)))) return true;

    if (digest.Marked && commas == 2) {
        // Nothing here reads columns 2 to 18: their commas are counted, not located, and
        // End is filled from column 18 on. A line that ends before column 19 keeps Count 2,
        // which leaves every column read below empty, as it is.
        constexpr int kFirstRead = 19;
        constexpr int kSought = kLastColumn + 2 - kFirstRead;  // the commas of columns 18 to 26
        const int found = marks.CollectCommas(begin + cols.End[1] + 1, end, begin,
                                              cols.End + kFirstRead - 1, kSought, kFirstRead - 1 - 2);
        if (found == kSought) cols.Count = kLastColumn + 1;  // as Finish sets it, without the call
        else if (found > 0) cols.Finish(kFirstRead - 1 + found);
    }
    if (history) {
        // Every action counts in a history; the item id alone chooses.
        const std::int32_t itemId = IntegerField(cols.Column(26));
        if (!FRules.IsHistoryItem(itemId)) return true;
        addDigest(TLineDigest::kNameAndType).ItemId = itemId;
        if (FAllItems) {
            // Read here, on the decoding threads, so that the search's own thread only judges.
            TCustodyLine& c = digest.Custody.back();
            c.Action = ActionField(cols.Column(1));
            c.Stack = IsStack(IntegerField(cols.Column(19)), IntegerField(cols.Column(20)));
            if (!c.Stack) {
                c.Char = FRules.NameKeys().Of(TextField(cols.Column(22)));
                c.Peer = FRules.NameKeys().Of(TextField(cols.Column(24)));
            }
        }
        return true;
    }
    const auto itemType = [&] { return IntegerField(cols.Column(19)); };
    const bool passes =
        FRules.PassesNameAndType(TextField(cols.Column(22)), TextField(cols.Column(24)), itemType);
    // Without "drop/get" no item is ever followed: a line that fails the tests is never
    // selected and changes nothing, so the caller need not see it.
    if (!FRules.CanFollow()) {
        if (passes) addDigest(TLineDigest::kNameAndType);
        return true;
    }
    // Any other line may carry an item, or an adena amount, that an earlier one dropped.
    TLineDigest& d = addDigest(passes ? TLineDigest::kNameAndType : 0);
    d.ItemId = IntegerField(cols.Column(26));
    if (FRules.FollowsAdena() && IntegerFieldIs(cols.Column(19), kAdenaType)) {
        d.Flags |= TLineDigest::kAdena;
        d.Amount = IntegerField(cols.Column(20));
    }
    return true;
}

#ifdef VARN_HAS_BIT_COPY
template <bool Investigation>
VARN_TARGET_BITS void TChunkDigester::DigestFilesBits(const TChunk& chunk,
                                                      TChunkDigest& digest) const {
    DigestFiles<Investigation>(chunk, digest);
}
#endif

void TChunkDigester::operator()(const TChunk& chunk, TChunkDigest& digest) const {
    const TChunkText& text = chunk.Text;
    digest.LineCounts.clear();
    digest.Lines.clear();
    digest.Custody.clear();
    // A chunk that a very long line made larger than a few blocks is not marked whole: its
    // marks would cost a quarter of its size again. Its lines are split one by one instead.
    digest.Marked = text.Size() <= FMarkLimit;
    const bool investigation = FHistory || FDateRange;
#ifdef VARN_HAS_BIT_COPY
    if (ScanHasBitInstructions())
        return investigation ? DigestFilesBits<true>(chunk, digest) : DigestFilesBits<false>(chunk, digest);
#endif
    if (investigation) DigestFiles<true>(chunk, digest);
    else DigestFiles<false>(chunk, digest);
}

}  // namespace varn
