#pragma once
// One decoded item log line and the line decoding.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "TextPrimitives.h"

namespace varn {

// A text of fixed capacity stored inside the record; longer texts are cut.
template <std::size_t N>
struct TFixedText {
    static_assert(N < 256);
    std::uint8_t Length = 0;
    char Data[N] = {};

    void Assign(std::string_view s) {
        Length = static_cast<std::uint8_t>(s.size() < N ? s.size() : N);
        std::memcpy(Data, s.data(), Length);
    }
    std::string_view View() const { return {Data, Length}; }
    bool operator==(std::string_view s) const { return View() == s; }
};

struct TLogRecord {
    std::int32_t DateKey = 0;  // day + 32 * month + 512 * year
    TFixedText<10> DateText;   // DD/MM/YYYY
    TFixedText<12> TimeText;
    std::int32_t Action = 0;
    std::int32_t Column2 = 0, Column3 = 0, Column4 = 0, Column5 = 0, Column6 = 0, Column7 = 0,
                 Column8 = 0;
    TFixedText<50> Column9, Column10;
    std::int32_t Column11 = 0, Column12 = 0, Column13 = 0, Column14 = 0, Column15 = 0,
                 Column16 = 0, Column17 = 0, Column18 = 0;
    std::int32_t ItemType = 0;
    std::int32_t Amount = 0;
    std::int32_t Column21 = 0;
    TFixedText<50> CharName;
    TFixedText<50> CharInfo;
    TFixedText<50> PeerName;
    TFixedText<50> PeerInfo;
    std::int32_t ItemId = 0;
};

constexpr int kLastColumn = 26;
constexpr std::size_t kTextCapacity = 50;

// Where the columns 0 to 26 of a line lie. Column i ends at End[i] (its comma or the end
// of the line) and starts just after the comma of column i - 1. A line that ends with a
// comma has no empty last column; an empty line has no column at all.
struct TLineColumns {
    std::string_view Line;
    int Count = 0;
    std::uint32_t End[kLastColumn + 1];  // set up to Count; not cleared, for it is per line

    // The text of column i; empty for a column the line does not reach.
    std::string_view Column(int i) const {
        if (i >= Count) return {};
        // Below Count the ends rise and lie within the line: no bounds to check again.
        const std::uint32_t begin = i == 0 ? 0 : End[i - 1] + 1;
        return {Line.data() + begin, End[i] - begin};
    }
    // Completes the layout once End[0..commas) holds the positions of the line's first
    // commas (all of them, or the first 27).
    void Finish(int commas);
};

// Locates the columns of a line (one that holds no line end).
void SplitColumns(std::string_view line, TLineColumns& cols);

// How a column's text is read, whoever reads it: integers by the integer rules with
// default 0 (no trimming), texts cut at their capacity.
inline std::int32_t IntegerField(std::string_view column) { return StrToIntDef(column, 0); }
// IntegerField(column) == value for a value above 0, without reading most columns: one that
// starts with a digit other than 0 reads as the number it spells or, when anything else
// follows, as 0, so one of another length than the value's decimal text is not it.
inline bool IntegerFieldIs(std::string_view column, std::int32_t value) {
    std::size_t digits = 1;
    for (std::int32_t v = value; v >= 10; v /= 10) ++digits;
    const unsigned first = static_cast<unsigned char>(column.empty() ? '0' : column[0]) - unsigned{'1'};
    if (first <= 8 && column.size() != digits) return false;
    return IntegerField(column) == value;
}
inline std::string_view TextField(std::string_view column) {
    return column.substr(0, kTextCapacity);
}

// The pieces of column 0 ("MM/DD/YYYY time"): the date part ends at the first space.
struct TDatePieces {
    std::string_view Day, Month, Year, Time;
};
TDatePieces SplitDateTime(std::string_view text);

// The DateKey of a column 0 that IsValidDate accepts.
std::int32_t DateKeyOf(std::string_view text);

// Fills DateKey, DateText and TimeText from column 0 ("MM/DD/YYYY time").
// Throws ELogError (BadValue) when the day, month or year is not an integer.
void DecodeDateTime(TLogRecord& rec, std::string_view text);
// True when DecodeDateTime accepts the text. Every line asks, so the layout the server
// writes, "MM/DD/YYYY hh:mm:ss", is recognised inline: no space before the eleventh
// character, so the date part is the first ten, and its three pieces are plain digits.
// The general check: splits the text and converts the three pieces.
bool IsValidDatePieces(std::string_view text);
inline bool IsPlainDate(std::string_view text) {
    if (text.size() < 10 || (text.size() > 10 && text[10] != ' ')) return false;
    // The digits at 0, 1, 3, 4, 6 and 7 in the word of bytes 0 to 7, those at 8 and 9 in
    // the word of bytes 2 to 9.
    const std::uint64_t bad = (NonDigitBytes(LoadEightBytes(text.data())) & 0xFFFF00FFFF00FFFFu) |
                              (NonDigitBytes(LoadEightBytes(text.data() + 2)) & 0xFFFF000000000000u);
    return bad == 0 && text[2] != ' ' && text[5] != ' ';
}
inline bool IsValidDate(std::string_view text) {
    return IsPlainDate(text) || IsValidDatePieces(text);
}

// Stores one column's text into the record by its number (0 to 26; others are ignored).
void StoreColumn(TLogRecord& rec, int column, std::string_view text);

// Decodes a whole line into a cleared record. Columns are split at every comma;
// a line that ends with a comma has no empty last column, an empty line no column.
void DecodeLine(TLogRecord& rec, std::string_view line);
void DecodeLine(TLogRecord& rec, const TLineColumns& cols);
// Decodes only the given columns into a cleared record, for a caller that reads no other
// field. Column 0, when given, must hold a valid date.
void DecodeColumns(TLogRecord& rec, const TLineColumns& cols, std::span<const int> columns);

}  // namespace varn
