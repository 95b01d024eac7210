/*
 * Decodes a comma-separated item log line into a TLogRecord. SplitColumns finds up to 27 comma
 * positions 64 bytes at a time through the byte classifier, and Finish settles the column count.
 * DecodeLine or DecodeColumns then pass each column to StoreColumn, which maps its number to an
 * integer field, a fixed text field or, for column 0, the date decoding. Column 0 is read month
 * first, and SplitDateTime, DateKeyOf and DecodeDateTime all cut it at the same positions.
 */
#include "LogRecord.h"

#include <bit>

#include "ByteScan.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// substring with 1-based start, cut at the end.
std::string_view Copy(std::string_view s, std::size_t start, std::size_t count) {
    // A start of 0 counts as 1, a start past the end gives empty, and substr clips the count:
    // Copy("12/31/2024", 4, 2) is "31".
    if (start < 1) start = 1;
    if (start > s.size()) return {};
    return s.substr(start - 1, count);
}

// Columns 0, 9, 10 and 22 to 25 are not integers; they and any unlisted number give nullptr, which
// StoreColumn passes over.
std::int32_t* IntegerColumn(TLogRecord& r, int column) {
    switch (column) {
        case 1: return &r.Action;
        case 2: return &r.Column2;
        case 3: return &r.Column3;
        case 4: return &r.Column4;
        case 5: return &r.Column5;
        case 6: return &r.Column6;
        case 7: return &r.Column7;
        case 8: return &r.Column8;
        case 11: return &r.Column11;
        case 12: return &r.Column12;
        case 13: return &r.Column13;
        case 14: return &r.Column14;
        case 15: return &r.Column15;
        case 16: return &r.Column16;
        case 17: return &r.Column17;
        case 18: return &r.Column18;
        case 19: return &r.ItemType;
        case 20: return &r.Amount;
        case 21: return &r.Column21;
        case 26: return &r.ItemId;
        default: return nullptr;
    }
}

TFixedText<50>* TextColumn(TLogRecord& r, int column) {
    switch (column) {
        case 9: return &r.Column9;
        case 10: return &r.Column10;
        case 22: return &r.CharName;
        case 23: return &r.CharInfo;
        case 24: return &r.PeerName;
        case 25: return &r.PeerInfo;
        default: return nullptr;
    }
}

}  // namespace

namespace {

// day + 32 × month + 512 × year in signed 32-bit arithmetic, wrapping as it does.
std::int32_t DateKey(std::int32_t d, std::int32_t m, std::int32_t y) {
    // The sum is taken in unsigned arithmetic, where wrapping is defined, and then cast back:
    // 31/12/2024 gives 31 + 384 + 1036288 = 1036703.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) + 32u * static_cast<std::uint32_t>(m) +
                                     512u * static_cast<std::uint32_t>(y));
}

}  // namespace

std::int32_t DateKeyOf(std::string_view text) {
    // For "12/31/2024 08:00:00" the month comes from positions 0 and 1 (12), the day from 3 and 4
    // (31), and the year from 6 to 9.
    if (IsPlainDate(text)) {  // "MM/DD/YYYY": the digits where they stand
        const auto digit = [&](std::size_t i) { return static_cast<std::int32_t>(text[i] - '0'); };
        return DateKey(10 * digit(3) + digit(4), 10 * digit(0) + digit(1),
                       1000 * digit(6) + 100 * digit(7) + 10 * digit(8) + digit(9));
    }
    const TDatePieces p = SplitDateTime(text);
    // Off the fast path a piece that is not an integer counts as 0 rather than throwing.
    const std::int32_t d = StrToIntDef(p.Day, 0), m = StrToIntDef(p.Month, 0), y = StrToIntDef(p.Year, 0);
    return DateKey(d, m, y);
}

TDatePieces SplitDateTime(std::string_view text) {
    // Without a space the whole text serves both as the date and as the time.
    const std::size_t space = text.find(' ');
    const std::string_view time = space == std::string_view::npos ? text : text.substr(space + 1);
    const std::string_view date = space == std::string_view::npos ? text : text.substr(0, space);
    return {Copy(date, 4, 2), Copy(date, 1, 2), Copy(date, 7, 4), time};
}

bool IsValidDatePieces(std::string_view text) {
    const TDatePieces p = SplitDateTime(text);
    return TryStrToInt(p.Day) && TryStrToInt(p.Month) && TryStrToInt(p.Year);
}

void DecodeDateTime(TLogRecord& rec, std::string_view text) {
    const TDatePieces p = SplitDateTime(text);
    // TimeText keeps at most its 12 characters.
    rec.TimeText.Assign(p.Time);

    // In this order: the first piece that is not an integer is the one the message names.
    const std::int32_t d = StrToInt(p.Day);
    const std::int32_t m = StrToInt(p.Month);
    const std::int32_t y = StrToInt(p.Year);
    rec.DateKey = DateKey(d, m, y);

    // Ten bytes always suffice: the Copy pieces are at most 2, 2 and 4 long, plus two slashes.
    char buf[10];
    std::size_t n = 0;
    // Day first, so DateText reads DD/MM/YYYY although the line writes the month first.
    for (std::string_view piece : {p.Day, std::string_view("/"), p.Month, std::string_view("/"), p.Year}) {
        std::memcpy(buf + n, piece.data(), piece.size());
        n += piece.size();
    }
    rec.DateText.Assign({buf, n});
}

void StoreColumn(TLogRecord& rec, int column, std::string_view text) {
    if (column == 0) {
        DecodeDateTime(rec, text);
    } else if (auto* i = IntegerColumn(rec, column)) {
        *i = IntegerField(text);
    } else if (auto* t = TextColumn(rec, column)) {
        t->Assign(TextField(text));
    }
}

void TLineColumns::Finish(int commas) {
    // With a 28th comma there is no End slot left, so End[26] already ends column 26 at its comma
    // and the rest of the line is not decoded.
    if (commas > kLastColumn) {
        Count = kLastColumn + 1;
        return;
    }
    // E.g. "a,b,": End = {1, 3}, lastBegin 4 equals the size and Count is 2; for "a,b" End[1]
    // becomes 3 and Count is 2; an empty line gives 0.
    const std::uint32_t lastBegin = commas == 0 ? 0 : End[commas - 1] + 1;
    End[commas] = static_cast<std::uint32_t>(Line.size());
    Count = commas + (Line.size() > lastBegin ? 1 : 0);
}

void SplitColumns(std::string_view line, TLineColumns& cols) {
    cols.Line = line;
    int commas = 0;
    // The scan also stops once 27 commas are found, the most End can hold.
    for (std::size_t at = 0; at < line.size() && commas <= kLastColumn; at += 64) {
        const std::size_t n = line.size() - at;
        // Full 64-byte blocks go to ClassifyBlock; the last, shorter piece goes to ClassifyTail
        // with its length.
        const TByteMarks64 m = n >= 64 ? ClassifyBlock(line.data() + at) : ClassifyTail(line.data() + at, n);
        // bits &= bits - 1 clears the lowest comma bit, so countr_zero yields each comma's offset
        // in rising order.
        for (std::uint64_t bits = m.Commas; bits != 0 && commas <= kLastColumn; bits &= bits - 1)
            cols.End[commas++] = static_cast<std::uint32_t>(at + std::countr_zero(bits));
    }
    cols.Finish(commas);
}

void DecodeLine(TLogRecord& rec, const TLineColumns& cols) {
    // The record is cleared first, so fields of columns the line lacks read 0 or empty.
    rec = TLogRecord{};
    for (int i = 0; i < cols.Count; ++i) StoreColumn(rec, i, cols.Column(i));
}

void DecodeColumns(TLogRecord& rec, const TLineColumns& cols, std::span<const int> columns) {
    rec = TLogRecord{};
    // Requested columns at or beyond Count are skipped and keep their cleared values.
    for (const int i : columns)
        if (i < cols.Count) StoreColumn(rec, i, cols.Column(i));
}

void DecodeLine(TLogRecord& rec, std::string_view line) {
    TLineColumns cols;
    SplitColumns(line, cols);
    DecodeLine(rec, cols);
}

}  // namespace varn
