#include "PackedRecord.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace varn {

namespace {

// The header, in this machine's byte order (the file lives as long as the run).
struct THeader {
    std::int32_t Action, ItemType, Amount, ItemId;
    std::uint32_t FileIndex;
    std::uint64_t LineNumber;
    std::uint8_t Kind, Warning;
    std::array<std::uint16_t, 7> Lengths;  // Date, Time, CharName, CharInfo, PeerName, PeerInfo, ActionName
};
constexpr std::size_t kHeaderSize = sizeof(THeader);

THeader ReadHeader(std::string_view bytes) {
    THeader header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    return header;
}

std::size_t TextsSize(const THeader& header) {
    std::size_t size = 0;
    for (const std::uint16_t length : header.Lengths) size += length;
    return size;
}

}  // namespace

void AppendPackedRecord(std::string& out, const TReportRecord& record) {
    const TReportFields& f = record.Fields;
    const std::string_view texts[] = {f.Date, f.Time, f.CharName, f.CharInfo, f.PeerName, f.PeerInfo, f.ActionName};
    THeader header{f.Action, f.ItemType, f.Amount, f.ItemId, record.Origin.FileIndex, record.Origin.LineNumber,
                   static_cast<std::uint8_t>(record.Kind), static_cast<std::uint8_t>(record.Warning), {}};
    // A text past 64 KiB is cut there; the record is then longer than the store takes, and
    // it says so (TLineStore::kMaxLineLength), so that no cut text is ever shown.
    for (std::size_t i = 0; i < std::size(texts); ++i)
        header.Lengths[i] = static_cast<std::uint16_t>(std::min<std::size_t>(texts[i].size(), UINT16_MAX));
    const std::size_t start = out.size();
    out.resize(start + kHeaderSize);
    std::memcpy(out.data() + start, &header, kHeaderSize);
    for (std::size_t i = 0; i < std::size(texts); ++i) out.append(texts[i].data(), header.Lengths[i]);
}

std::size_t PackedRecordSize(std::string_view bytes) {
    return bytes.size() < kHeaderSize ? 0 : kHeaderSize + TextsSize(ReadHeader(bytes));
}

TReportRecord UnpackRecord(std::string_view packed) {
    const THeader header = ReadHeader(packed);
    std::string_view texts[std::tuple_size_v<decltype(header.Lengths)>];
    std::size_t at = kHeaderSize;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        texts[i] = packed.substr(at, header.Lengths[i]);
        at += header.Lengths[i];
    }
    return {.Kind = static_cast<TRecordKind>(header.Kind),
            .Fields = {.Date = texts[0], .Time = texts[1], .CharName = texts[2], .CharInfo = texts[3],
                       .PeerName = texts[4], .PeerInfo = texts[5], .Action = header.Action, .ActionName = texts[6],
                       .ItemType = header.ItemType, .Amount = header.Amount, .ItemId = header.ItemId},
            .Warning = static_cast<TWarning>(header.Warning),
            .Origin = {.FileIndex = header.FileIndex, .LineNumber = header.LineNumber, .Offset = 0},
            .DropOrigin = std::nullopt};
}

}  // namespace varn
