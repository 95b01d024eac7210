/*
 * Packs report records into one flat byte buffer. Each record is a fixed THeader, copied raw,
 * followed by its seven texts, whose lengths the header holds. AppendPackedRecord writes a record,
 * PackedRecordSize measures one from its header alone, and UnpackRecord rebuilds a record whose
 * texts are views into the packed bytes. TPackedRecords collects records one after another, each
 * followed by a newline. Alongside the bytes it keeps each record's length, one flag byte per
 * record and the drop origins, which are looked up by record index. Take appends a whole batch to
 * the collection.
 */
#include "PackedRecord.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "ReportCases.h"

namespace varn {

namespace {

// The header, in this machine's byte order (the file lives as long as the run).
struct THeader {
    std::uint64_t LineNumber, Offset;
    std::int32_t Action, ItemType, Amount, ItemId;
    std::uint32_t FileIndex;
    std::uint8_t Kind, Warning;
    std::array<std::uint16_t, 7> Lengths;  // Date, Time, CharName, CharInfo, PeerName, PeerInfo, ActionName
};
// This size includes any padding in the struct, and the writer and the readers all use this same
// size.
constexpr std::size_t kHeaderSize = sizeof(THeader);

// The bytes must hold at least kHeaderSize; memcpy reads the header whatever the alignment of the
// buffer.
THeader ReadHeader(std::string_view bytes) {
    THeader header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    return header;
}

// The sum of seven 16-bit lengths, so at most 7 * 65535 = 458745 bytes.
std::size_t TextsSize(const THeader& header) {
    std::size_t size = 0;
    for (const std::uint16_t length : header.Lengths) size += length;
    return size;
}

// The kind follows the report option that an action's case falls under; an action with no case, or
// under an option not listed here, is Other.
TActionKind KindOf(std::int32_t action) {
    const TReportCase* reportCase = FindReportCase(action);
    if (!reportCase) return TActionKind::Other;
    const bool TReportOptions::*option = reportCase->Option;
    if (option == &TReportOptions::DropGet) return TActionKind::DropGet;
    if (option == &TReportOptions::DeletedDeposit) return TActionKind::DeletedDeposit;
    if (option == &TReportOptions::BuySell) return TActionKind::BuySell;
    if (option == &TReportOptions::TradeStore) return TActionKind::TradeStore;
    if (option == &TReportOptions::Related) return TActionKind::Related;
    if (option == &TReportOptions::GetAdena) return TActionKind::GetAdena;
    return TActionKind::Other;
}

}  // namespace

// The flag byte is the kind's value, with kWarning ORed in for any warning other than None.
std::uint8_t TRecordFlags::Of(const TReportRecord& record) {
    auto flags = static_cast<std::uint8_t>(KindOf(record.Fields.Action));
    if (record.Warning != TWarning::None) flags |= kWarning;
    return flags;
}

void AppendPackedRecord(std::string& out, const TReportRecord& record) {
    const TReportFields& f = record.Fields;
    const std::string_view texts[] = {f.Date, f.Time, f.CharName, f.CharInfo, f.PeerName, f.PeerInfo, f.ActionName};
    THeader header{record.Origin.LineNumber, record.Origin.Offset, f.Action, f.ItemType, f.Amount, f.ItemId,
                   record.Origin.FileIndex, static_cast<std::uint8_t>(record.Kind),
                   static_cast<std::uint8_t>(record.Warning), {}};
    // A text past 64 KiB is cut there; the record is then longer than the store takes, and
    // it says so (TLineStore::kMaxLineLength), so that no cut text is ever shown.
    for (std::size_t i = 0; i < std::size(texts); ++i)
        header.Lengths[i] = static_cast<std::uint16_t>(std::min<std::size_t>(texts[i].size(), UINT16_MAX));
    // The header bytes come first, at the current end of out, and then the texts follow.
    const std::size_t start = out.size();
    out.resize(start + kHeaderSize);
    std::memcpy(out.data() + start, &header, kHeaderSize);
    // Each text is appended only up to its stored length (for example 65535 bytes of a 70000-byte
    // text), so reading back with Lengths stays consistent.
    for (std::size_t i = 0; i < std::size(texts); ++i) out.append(texts[i].data(), header.Lengths[i]);
}

std::size_t PackedRecordSize(std::string_view bytes) {
    // Gives 0 when the bytes are too short to hold a header; the caller must check that the bytes
    // hold the whole size returned.
    return bytes.size() < kHeaderSize ? 0 : kHeaderSize + TextsSize(ReadHeader(bytes));
}

// The texts of the result are views into packed, so packed must outlive the record.
TReportRecord UnpackRecord(std::string_view packed) {
    const THeader header = ReadHeader(packed);
    std::string_view texts[std::tuple_size_v<decltype(header.Lengths)>];
    std::size_t at = kHeaderSize;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        texts[i] = packed.substr(at, header.Lengths[i]);
        at += header.Lengths[i];
    }
    // DropOrigin is not part of the packed bytes; TPackedRecords keeps it in FDrops instead.
    return {.Kind = static_cast<TRecordKind>(header.Kind),
            .Fields = {.Date = texts[0], .Time = texts[1], .CharName = texts[2], .CharInfo = texts[3],
                       .PeerName = texts[4], .PeerInfo = texts[5], .Action = header.Action, .ActionName = texts[6],
                       .ItemType = header.ItemType, .Amount = header.Amount, .ItemId = header.ItemId},
            .Warning = static_cast<TWarning>(header.Warning),
            .Origin = {.FileIndex = header.FileIndex, .LineNumber = header.LineNumber, .Offset = header.Offset},
            .DropOrigin = std::nullopt};
}

void TPackedRecords::Add(const TReportRecord& record) {
    const std::size_t start = FBytes.size();
    AppendPackedRecord(FBytes, record);
    // The stored length leaves out the newline that is appended next.
    FLengths.push_back(static_cast<std::uint32_t>(FBytes.size() - start));
    FBytes.push_back('\n');
    FFlags.push_back(TRecordFlags::Of(record));
    // A drop is stored under its record's index, which is the count minus one.
    if (record.DropOrigin) FDrops.push_back({static_cast<std::uint32_t>(FLengths.size() - 1), *record.DropOrigin});
}

void TPackedRecords::Take(TPackedRecords& more) {
    if (Empty()) {
        // Swapping lets this object take more's buffers without copying, while more receives the
        // empty buffers.
        std::swap(*this, more);  // more gets these, empty, with their room
        return;
    }
    const auto before = static_cast<std::uint32_t>(Count());
    FBytes += more.FBytes;
    FLengths.insert(FLengths.end(), more.FLengths.begin(), more.FLengths.end());
    FFlags.insert(FFlags.end(), more.FFlags.begin(), more.FFlags.end());
    // Drop indices are shifted by the earlier count: with 10 records here, more's record 2 becomes
    // record 12.
    for (const TPackedDrop& drop : more.FDrops) FDrops.push_back({before + drop.Record, drop.Origin});
    // Clearing more afterwards keeps the same records from being taken twice.
    more.Clear();
}

void TPackedRecords::Clear() {
    FBytes.clear();
    FLengths.clear();
    FFlags.clear();
    FDrops.clear();
}

}  // namespace varn
