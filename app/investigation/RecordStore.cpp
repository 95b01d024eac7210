#include "RecordStore.h"

#include <cstdlib>

#include "ReportCases.h"
#include "ReportRecords.h"

namespace varn {

namespace {

constexpr std::int32_t kAdenaType = 57;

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

std::int64_t Number(const std::string& field) { return std::strtoll(field.c_str(), nullptr, 10); }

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

TRecordStore::TRecordStore(QString nickName) : FNickName(nickName.trimmed().toCaseFolded()) {}

std::uint8_t TRecordStore::FlagsOf(const std::vector<std::string>& fields) {
    if (fields.size() < field::Count) return static_cast<std::uint8_t>(TActionKind::Other);
    auto flags = static_cast<std::uint8_t>(KindOf(static_cast<std::int32_t>(Number(fields[field::Action]))));
    if (!fields[field::Warning].empty()) flags |= TRecordFlags::kWarning;
    return flags;
}

bool TRecordStore::AppendRecords(const TLineBatch& batch) {
    if (!FRecords.Append(batch)) return false;
    const QByteArrayView lines = batch.Lines;
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = lines.indexOf('\n', start);
        if (end < 0) end = lines.size();
        const QByteArrayView line = lines.sliced(start, end - start);
        const std::vector<std::string> fields = SplitTsvRecord({line.data(), static_cast<std::size_t>(line.size())});
        const std::uint8_t flags = FlagsOf(fields);
        FFlags.push_back(flags);
        if (TRecordFlags::Warning(flags)) ++FWarnings;
        Count(fields);
        start = end + 1;
    }
    return true;
}

bool TRecordStore::AppendReport(const TLineBatch& batch) { return FReport.Append(batch); }

std::vector<std::string> TRecordStore::Fields(qint64 row) const {
    const QByteArray line = FRecords.Line(row);
    std::vector<std::string> fields = SplitTsvRecord({line.constData(), static_cast<std::size_t>(line.size())});
    fields.resize(field::Count);
    return fields;
}

void TRecordStore::Count(const std::vector<std::string>& fields) {
    if (fields.size() < field::Count) return;
    const QString actor = QString::fromStdString(fields[field::Char]);
    const bool actorIsOther = !FNickName.isEmpty() && actor.toCaseFolded() != FNickName;
    // The partner of the line: its second character, or someone else who took what was dropped.
    const QString partner = !fields[field::Peer].empty() ? QString::fromStdString(fields[field::Peer]) : actorIsOther ? actor : QString();
    if (partner.isEmpty()) return;
    TPartnerTotals& totals = FPartners[partner];
    ++totals.Lines;
    const std::int64_t amount = Number(fields[field::Amount]);
    // Away from the searched character: a line of another character's, or one shown negative.
    const bool to = actorIsOther || amount < 0;
    if (Number(fields[field::ItemType]) == kAdenaType) (to ? totals.AdenaTo : totals.AdenaFrom) += std::llabs(amount);
    else ++(to ? totals.ItemsTo : totals.ItemsFrom);
}

}  // namespace varn
