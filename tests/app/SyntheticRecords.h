#pragma once
// Records as a search hands them to the investigation window, made up in bulk for the
// tests and the benchmark of its table: record i is a drop of item 268430000 + i by
// Stalker, or, every 50th (i % 50 == 49), a pick-up by Gremlin with its warning.
#include <span>
#include <string>
#include <vector>

#include "RecordStore.h"
#include "RecordTableModel.h"

namespace varn::testing {

inline bool SyntheticWarning(qint64 record) { return record % 50 == 49; }

// Appends records [first, first + count) to the store and shows them in the model, as the window does.
inline void AppendSyntheticRecords(TRecordStore& store, TRecordTableModel& model, qint64 first, qint64 count) {
    std::string lines;
    std::vector<TLineOrigin> origins;
    std::vector<TRecordMark> marks;
    for (qint64 i = first; i < first + count; ++i) {
        const bool warning = SyntheticWarning(i);
        lines += "01/11/2026\t09:06:17\t" + std::string(warning ? "Gremlin" : "Stalker") + "\tHuman Fighter\t\t\t" +
                 (warning ? "906\tget item" : "908\tdropped item") + "\t80\t1\t" + std::to_string(268430000 + i) +
                 "\titem_cached_2026-11-01.log\t" + std::to_string(i + 1) + "\t" +
                 (warning ? "!!!!!!! Warning : Another user get dropped item(s) !" : "") + "\n";
        marks.push_back({warning ? 906 : 908, warning});
        origins.push_back({0, static_cast<std::uint64_t>(i + 1), static_cast<std::uint64_t>(i * 130)});
    }
    static const std::vector<std::string> files{"/logs/item_cached_2026-11-01.log"};
    const bool startsSearch = first == 0;
    const TLineBatch batch{QByteArrayView(lines.data(), static_cast<qsizetype>(lines.size())), origins,
                           startsSearch ? std::span<const std::string>(files) : std::span<const std::string>(),
                           startsSearch};
    store.AppendRecords(batch, marks);
    model.RecordsAppended(first, batch.Lines);
    model.ShowNewRows();
}

}  // namespace varn::testing
