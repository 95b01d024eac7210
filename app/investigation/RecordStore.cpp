#include "RecordStore.h"

#include <algorithm>

#include "ReportCases.h"
#include "RecordPrinters.h"

namespace varn {

namespace {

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

QString ActionKindName(TActionKind kind) {
    switch (kind) {
        case TActionKind::DropGet: return QStringLiteral("drop/get");
        case TActionKind::DeletedDeposit: return QStringLiteral("deleted/deposit");
        case TActionKind::BuySell: return QStringLiteral("buy/sell");
        case TActionKind::TradeStore: return QStringLiteral("trade/prv.store");
        case TActionKind::Related: return QStringLiteral("related");
        case TActionKind::GetAdena: return QStringLiteral("get adena");
        case TActionKind::Other: break;
    }
    return QStringLiteral("other");
}

std::uint8_t TRecordStore::FlagsOf(const TRecordMark& mark) {
    auto flags = static_cast<std::uint8_t>(KindOf(mark.Action));
    if (mark.Warning) flags |= TRecordFlags::kWarning;
    return flags;
}

bool TRecordStore::AppendRecords(const TLineBatch& batch, std::span<const TRecordMark> marks) {
    if (!FResult.AppendRecords(batch)) return false;
    for (const TRecordMark& mark : marks) {
        if (mark.Drop) FDrops.emplace_back(Count(), *mark.Drop);
        const std::uint8_t flags = FlagsOf(mark);
        FFlags.push_back(flags);
        if (TRecordFlags::Warning(flags)) ++FWarnings;
    }
    return true;
}

std::optional<TStoredOrigin> TRecordStore::DropOrigin(qint64 row) const {
    const auto drop = std::lower_bound(FDrops.begin(), FDrops.end(), row,
                                       [](const auto& entry, qint64 record) { return entry.first < record; });
    if (drop == FDrops.end() || drop->first != row) return std::nullopt;
    return Records().Resolve(drop->second);
}

bool TRecordStore::AppendReport(const TLineBatch& batch) { return FResult.AppendLines(batch); }

std::vector<std::string> TRecordStore::Fields(qint64 row) const {
    const QByteArray line = Records().Line(row);
    std::vector<std::string> fields = SplitTsvRecord({line.constData(), static_cast<std::size_t>(line.size())});
    fields.resize(field::Count);
    return fields;
}

}  // namespace varn
