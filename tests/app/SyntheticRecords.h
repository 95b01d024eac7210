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
#include "RecordTableView.h"

namespace varn::testing {

inline bool SyntheticWarning(qint64 record) { return record % 50 == 49; }

// Records packed into a batch as the search worker hands them over, its file listed first.
class TPackedBatch {
public:
    void Add(const TReportRecord& record) { FPacked.Add(record); }
    // Valid while this lives; the first batch of a search lists the file.
    TRecordBatch Batch(bool startsSearch) const {
        static const std::vector<std::string> files{"/logs/item_cached_2026-11-01.log"};
        static const std::vector<std::string> names{"item_cached_2026-11-01.log"};
        static const std::vector<std::uint32_t> namesAt{0};
        const auto listed = [&](const auto& all) { return startsSearch ? std::span(all) : decltype(std::span(all))(); };
        const std::string_view bytes = FPacked.Bytes();
        return {.Records = {.Lines = QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                            .Files = listed(files),
                            .StartsSearch = startsSearch,
                            .Lengths = FPacked.Lengths()},
                .Flags = FPacked.Flags(),
                .Drops = FPacked.Drops(),
                .Names = listed(names),
                .NamesAt = listed(namesAt)};
    }

private:
    TPackedRecords FPacked;
};

// A store shown in the window's table, as the window shows it, of the given size.
struct TShownRecords {
    explicit TShownRecords(QSize size) {
        Model.SetStore(&Store);
        Model.ShowIn(View);
        View.resize(size);
        View.show();
    }
    TRecordStore Store;
    TRecordTableModel Model;
    TRecordTableView View;
};

// Appends records [first, first + count) to the store and shows them in the model, as the window does.
inline void AppendSyntheticRecords(TRecordStore& store, TRecordTableModel& model, qint64 first, qint64 count) {
    TPackedBatch packed;
    static const std::string kInfo = "Human Fighter";
    for (qint64 i = first; i < first + count; ++i) {
        const bool warning = SyntheticWarning(i);
        packed.Add({.Fields = {.Date = "01/11/2026", .Time = "09:06:17", .CharName = warning ? "Gremlin" : "Stalker",
                               .CharInfo = kInfo, .PeerName = {}, .PeerInfo = {}, .Action = warning ? 906 : 908,
                               .ActionName = warning ? "get item" : "dropped item", .ItemType = 80, .Amount = 1,
                               .ItemId = static_cast<std::int32_t>(268430000 + i)},
                    .Warning = warning ? TWarning::Item : TWarning::None,
                    .Origin = {0, static_cast<std::uint64_t>(i + 1), static_cast<std::uint64_t>(i * 130)},
                    .DropOrigin = std::nullopt});
    }
    const TRecordBatch batch = packed.Batch(first == 0);
    store.Append(batch);
    model.RecordsAppended(first, batch.Records);
    model.ShowNewRows();
}

}  // namespace varn::testing
