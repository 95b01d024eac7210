#pragma once
// Records as a search hands them to the investigation window, made up in bulk for the
// tests and the benchmark of its table: record i is a drop of item 268430000 + i by
// Stalker, or, every 50th (i % 50 == 49), a pick-up by Gremlin with its warning.
#include <span>
#include <string>
#include <vector>

#include "PackedRecord.h"
#include "RecordStore.h"
#include "RecordTableModel.h"

namespace varn::testing {

inline bool SyntheticWarning(qint64 record) { return record % 50 == 49; }

// Appends records [first, first + count) to the store and shows them in the model, as the window does.
inline void AppendSyntheticRecords(TRecordStore& store, TRecordTableModel& model, qint64 first, qint64 count) {
    std::string packed;
    std::vector<std::uint32_t> lengths;
    std::vector<TLineOrigin> origins;
    std::vector<TRecordMark> marks;
    static const std::string kInfo = "Human Fighter";
    for (qint64 i = first; i < first + count; ++i) {
        const bool warning = SyntheticWarning(i);
        const TLineOrigin origin{0, static_cast<std::uint64_t>(i + 1), static_cast<std::uint64_t>(i * 130)};
        const TReportRecord record{.Fields = {.Date = "01/11/2026", .Time = "09:06:17",
                                              .CharName = warning ? "Gremlin" : "Stalker", .CharInfo = kInfo,
                                              .PeerName = {}, .PeerInfo = {}, .Action = warning ? 906 : 908,
                                              .ActionName = warning ? "get item" : "dropped item",
                                              .ItemType = 80, .Amount = 1, .ItemId = static_cast<std::int32_t>(268430000 + i)},
                                   .Warning = warning ? TWarning::Item : TWarning::None,
                                   .Origin = origin,
                                   .DropOrigin = std::nullopt};
        const std::size_t start = packed.size();
        AppendPackedRecord(packed, record);
        lengths.push_back(static_cast<std::uint32_t>(packed.size() - start));
        packed.push_back('\n');
        marks.push_back({record.Fields.Action, warning});
        origins.push_back(origin);
    }
    static const std::vector<std::string> files{"/logs/item_cached_2026-11-01.log"};
    static const std::vector<std::string> names{"item_cached_2026-11-01.log"};
    static const std::vector<std::uint32_t> namesAt{0};
    const bool startsSearch = first == 0;
    const TRecordBatch batch{
        .Records = {QByteArrayView(packed.data(), static_cast<qsizetype>(packed.size())), origins,
                    startsSearch ? std::span<const std::string>(files) : std::span<const std::string>(), startsSearch,
                    lengths},
        .Marks = marks,
        .Names = startsSearch ? std::span<const std::string>(names) : std::span<const std::string>(),
        .NamesAt = startsSearch ? std::span<const std::uint32_t>(namesAt) : std::span<const std::uint32_t>()};
    store.Append(batch);
    model.RecordsAppended(first, batch.Records);
    model.ShowNewRows();
}

}  // namespace varn::testing
