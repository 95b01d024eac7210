#pragma once
// One decoded item log line and the line decoding.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varn {

// A text of fixed capacity stored inside the record; longer texts are cut.
template <std::size_t N>
struct TFixedText {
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

// Fills DateKey, DateText and TimeText from column 0 ("MM/DD/YYYY time").
// Throws EConvertError when the day, month or year is not an integer.
void DecodeDateTime(TLogRecord& rec, std::string_view text);

// Stores one column's text into the record by its number (0 to 26; others are ignored).
void StoreColumn(TLogRecord& rec, int column, std::string_view text);

// Decodes a whole line into a cleared record. Columns are split at every comma;
// a line that ends with a comma has no empty last column, an empty line no column.
void DecodeLine(TLogRecord& rec, std::string_view line);

}  // namespace varn
