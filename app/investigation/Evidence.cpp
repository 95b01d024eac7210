/*
 * Gathers the evidence the investigation window shows for a record. It names the log columns and
 * splits a log line into named columns. It reads the lines around a line straight from its file,
 * and for a warning it walks the record store backwards to the drop it refers to. File text is
 * decoded with the logs' code page, and a trailing carriage return is dropped first.
 */
#include "Evidence.h"

#include <QFile>

#include <cstdlib>

#include "ReportCases.h"
#include "SearchWorker.h"

namespace varn {

namespace {

// Enough for the lines around any line a search reads (its lines are far shorter).
constexpr qint64 kContextBytes = 256 * 1024;
constexpr std::int32_t kAdenaType = 57;

QString Decode(QByteArrayView bytes) {
    if (bytes.endsWith('\r')) bytes.chop(1);
    return QString::fromStdString(LogCodePage().ToUtf8({bytes.data(), static_cast<std::size_t>(bytes.size())}));
}

}  // namespace

QString LogColumnName(int column) {
    switch (column) {
        case 0: return QStringLiteral("date and time");
        case 1: return QStringLiteral("action");
        case 19: return QStringLiteral("item type");
        case 20: return QStringLiteral("amount");
        case 22: return QStringLiteral("character");
        case 23: return QStringLiteral("character's info");
        case 24: return QStringLiteral("partner");
        case 25: return QStringLiteral("partner's info");
        case 26: return QStringLiteral("item id");
    }
    return QStringLiteral("column %1").arg(column);
}

std::vector<TContextLine> ReadContext(const std::string& path, std::uint64_t offset, std::uint64_t lineNumber,
                                      int around) {
    QFile file(FromFileSystemText(path));
    std::vector<TContextLine> lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    // The read spans kContextBytes on each side of offset, clipped at the file's start. Offset
    // 300000 gives start 37856 and at = 262144; offset 100 gives start 0 and at = 100. If the file
    // is shorter than offset, at lies past the bytes read and nothing is returned.
    const qint64 start = std::max<qint64>(0, static_cast<qint64>(offset) - kContextBytes);
    if (!file.seek(start)) return lines;
    const QByteArray bytes = file.read(static_cast<qint64>(offset) - start + kContextBytes);
    const qsizetype at = static_cast<qsizetype>(static_cast<qint64>(offset) - start);
    if (at > bytes.size()) return lines;
    // Before: the whole lines that end just before the line (a cut first one is left out).
    QList<QByteArray> before = bytes.first(at).split('\n');
    // offset must be the start of the line, so this piece is empty. The last remaining piece is
    // the line before, numbered lineNumber - 1.
    if (!before.isEmpty()) before.removeLast();  // the empty piece after the last "\n"
    if (start > 0 && !before.isEmpty()) before.removeFirst();
    // Keeps at most around lines: with 10 whole lines before and around 3, lines lineNumber - 3 to
    // lineNumber - 1.
    const qsizetype first = std::max<qsizetype>(0, before.size() - around);
    for (qsizetype i = first; i < before.size(); ++i)
        lines.push_back({lineNumber - static_cast<std::uint64_t>(before.size() - i), Decode(before[i])});
    // The line and the ones after it that end within what was read.
    QList<QByteArray> after = bytes.sliced(at).split('\n');
    // after[0] is the line itself, numbered lineNumber, and up to around lines follow it.
    for (qsizetype i = 0; i < after.size() && i <= around; ++i) {
        if (i > 0 && i + 1 == after.size() && after[i].isEmpty()) break;  // the file's end
        lines.push_back({lineNumber + static_cast<std::uint64_t>(i), Decode(after[i])});
    }
    return lines;
}

QStringList NamedColumns(const QString& logLine) {
    QStringList named;
    const QStringList columns = logLine.split(u',');
    // Columns past 26 are named "column N" by LogColumnName.
    for (int i = 0; i < columns.size(); ++i) named.append(LogColumnName(i) + QStringLiteral(": ") + columns[i]);
    return named;
}

std::optional<qint64> DropOfWarning(const TRecordStore& store, qint64 record) {
    // Only a record in range that carries the warning flag has a drop to look for.
    if (record < 0 || record >= store.Count() || !TRecordFlags::Warning(store.Flags(record))) return std::nullopt;
    const std::vector<std::string> taken = store.Fields(record);
    // atoi gives 0 for text that is not a number, so such a record is not treated as adena.
    const bool adena = std::atoi(taken[field::ItemType].c_str()) == kAdenaType;
    // Goes from the newest record to the oldest, so the latest earlier drop wins. Only drop/get
    // records whose action is kDropAction count. An adena drop matches on the absolute amount, so
    // -500 matches 500. Any other item matches on its id text, compared exactly.
    for (qint64 r = record - 1; r >= 0; --r) {
        if (TRecordFlags::Kind(store.Flags(r)) != TActionKind::DropGet) continue;
        const std::vector<std::string> f = store.Fields(r);
        if (std::atoi(f[field::Action].c_str()) != kDropAction) continue;
        const bool same = adena ? std::atoi(f[field::ItemType].c_str()) == kAdenaType &&
                                      std::llabs(std::atoll(f[field::Amount].c_str())) ==
                                          std::llabs(std::atoll(taken[field::Amount].c_str()))
                                : f[field::ItemId] == taken[field::ItemId];
        if (same) return r;
    }
    return std::nullopt;
}

}  // namespace varn
