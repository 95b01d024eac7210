#pragma once
// What the search needs to know of the lines of a chunk without decoding them whole. Made
// on the decoding threads from what no line changes (the options, the nickname, the item
// types); the search reads it back in file and line order.
#include <cstdint>
#include <string_view>
#include <vector>

#include "ByteScan.h"
#include "ChunkSource.h"
#include "SelectionRules.h"
#include "LogRecord.h"

namespace varn {

// One line that can have an effect: a line of a report case whose option is on that passes
// the name and type tests or, when items are followed, may carry a followed one (in an item
// history, a line of one of its items), or a bad date. Other lines, and lines outside a date
// range, get none.
struct TLineDigest {
    enum : std::uint8_t { kNameAndType = 1, kAdena = 2, kBadDate = 4 };
    std::uint32_t Offset;  // in the chunk's text
    std::uint32_t Length;
    std::uint32_t Index;   // line number within its file's text in the chunk, from 0
    std::int32_t ItemId;   // only when items can be followed
    std::int32_t Amount;   // only with kAdena
    std::uint8_t Flags;    // kNameAndType: passes the name and type tests (in a history: is
                           // of one of its items); kAdena: an adena line that a followed
                           // amount would select
};

struct TChunkDigest {
    TByteMarks Marks;  // commas and line ends of the whole text, when Marked
    bool Marked = false;
    // Lines of each file of the chunk (its first, then the packed ones), up to a bad date's:
    // lines are numbered per file.
    std::vector<std::uint32_t> LineCounts;
    std::vector<TLineDigest> Lines;  // in text order
    // In the duplicates search, what the custody rule reads of each of Lines, by its index.
    std::vector<TCustodyLine> Custody;

    // Where the columns of a digested line lie in the chunk's text.
    void Columns(const TChunkText& text, const TLineDigest& line, TLineColumns& cols) const;
};

class TChunkDigester {
public:
    // Asks the rules what a line decides by itself. Chunks of more than a few
    // blocks (a long line) are split line by line instead of being marked whole.
    TChunkDigester(const TSelectionRules& rules, std::size_t blockSize);
    // Replaces the digest by that of the chunk's text; stops after a line with a bad date,
    // where the search ends.
    void operator()(const TChunk& chunk, TChunkDigest& digest) const;

private:
    // Investigation: an item history or a date range, asked of every line; without one the
    // lines are digested as if neither existed.
    template <bool Investigation>
    void DigestFiles(const TChunk& chunk, TChunkDigest& digest) const;  // inlined into both copies below
    template <bool Investigation>
    void DigestFilesBits(const TChunk& chunk, TChunkDigest& digest) const;  // with the bit instructions
    // The day a date range was last asked about, and its answer: lines come in order of
    // time, so nearly every line has the day of the line before and skips the conversion.
    struct TDayMemo {
        std::uint64_t Head = 0;  // the first ten bytes of its date column
        std::uint16_t Tail = 0;
        bool Known = false;
        bool InRange = false;
    };
    bool InDateRange(std::string_view date, TDayMemo& day) const;
    // The date part (first eleven bytes) of the last date found valid in the server's layout:
    // lines of the same second, minute or day repeat it, and need no second check. Bytes 0 to 7
    // and 3 to 10; the start can never be matched (no eleven bytes are both all 0xFF and 0).
    struct TDateMemo {
        std::uint64_t Head = ~std::uint64_t{0};
        std::uint64_t Tail = 0;
    };
    static bool IsValidDate(std::string_view date, TDateMemo& seen);
    // The lines of one file's text, [begin, end) of the chunk's; false when a bad date ended them.
    template <bool Investigation>
    bool DigestLines(const char* text, std::size_t begin, std::size_t end, TChunkDigest& digest,
                     TDayMemo& day, TDateMemo& seen) const;
    // False when the line's date is bad.
    template <bool Investigation>
    bool DigestLine(std::string_view line, std::size_t begin, std::uint32_t index,
                    TChunkDigest& digest, TDayMemo& day, TDateMemo& seen) const;

    const TSelectionRules& FRules;
    std::size_t FMarkLimit;
    bool FHistory;    // an item history: lines are chosen by item id, whatever their action
    bool FDateRange;  // lines outside a date range are skipped
    bool FAllItems;   // the duplicates search: the custody rule's fields too
};

}  // namespace varn
