#include "RecordStore.h"

#include <cstdlib>

#include "ReportCases.h"
#include "RecordPrinters.h"

namespace varn {

namespace {

constexpr std::int32_t kAdenaType = 57;
constexpr std::int64_t kTradeGive = 909, kStoreSell = 931;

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
    if (!FResult.AppendRecords(batch)) return false;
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

bool TRecordStore::AppendReport(const TLineBatch& batch) { return FResult.AppendLines(batch); }

std::vector<std::string> TRecordStore::Fields(qint64 row) const {
    const QByteArray line = Records().Line(row);
    std::vector<std::string> fields = SplitTsvRecord({line.constData(), static_cast<std::size_t>(line.size())});
    fields.resize(field::Count);
    return fields;
}

void TRecordStore::Count(const std::vector<std::string>& fields) {
    if (fields.size() < field::Count) return;
    const QString actor = QString::fromStdString(fields[field::Char]);
    const QString peer = QString::fromStdString(fields[field::Peer]);
    const auto searched = [this](const QString& name) { return !FNickName.isEmpty() && name.toCaseFolded() == FNickName; };
    // The partner, and whether the item went to it from the searched side.
    QString partner;
    bool to = false;
    if (!peer.isEmpty()) {
        // The codes whose item goes from the character to its partner: a trade's give, a
        // private store's sale; the other way round for their counterparts.
        const std::int64_t action = Number(fields[field::Action]);
        const bool gives = action == kTradeGive || action == kStoreSell;
        const bool peerSearched = searched(peer);
        partner = peerSearched ? actor : peer;
        to = peerSearched ? !gives : gives;
    } else if (!FNickName.isEmpty() && !searched(actor)) {
        partner = actor;  // took, sold or traded on what the searched character dropped
        to = true;
    }
    if (partner.isEmpty()) return;
    TPartnerTotals& totals = FPartners[partner];
    ++totals.Lines;
    if (Number(fields[field::ItemType]) == kAdenaType) (to ? totals.AdenaTo : totals.AdenaFrom) += std::llabs(Number(fields[field::Amount]));
    else ++(to ? totals.ItemsTo : totals.ItemsFrom);
}

}  // namespace varn
