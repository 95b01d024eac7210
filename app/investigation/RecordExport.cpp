#include "RecordExport.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdlib>

#include "RecordPrinters.h"
#include "ResultSaver.h"
#include "SearchWorker.h"

namespace varn {

namespace {

constexpr qint64 kSlice = 4 << 20;

QString Extension(TExportFormat format) {
    switch (format) {
        case TExportFormat::Tsv: return QStringLiteral(".tsv");
        case TExportFormat::JsonLines: return QStringLiteral(".jsonl");
        case TExportFormat::Report: break;
    }
    return QStringLiteral(".txt");
}

// A TSV record of the spool as JSON Lines, as the JSON Lines printer writes the same record.
void AppendJsonRecord(std::string& out, std::string_view tsv) {
    // The numbers of a record, by field: action, item_type, amount, item_id, line.
    constexpr bool kNumber[] = {false, false, false, false, false, false, true,
                                false, true,  true,  true,  false, true,  false};
    static_assert(std::size(kNumber) == std::size(kRecordFields));
    const std::vector<std::string> fields = SplitTsvRecord(tsv);
    TRecordWriter writer(out, TRecordFormat::JsonLines, LogCodePage());
    for (std::size_t i = 0; i < std::size(kRecordFields); ++i) {
        const std::string& value = i < fields.size() ? fields[i] : std::string();
        if (kNumber[i]) writer.Number(std::strtoll(value.c_str(), nullptr, 10));
        else if (i + 1 == std::size(kRecordFields) && value.empty()) writer.Null();  // no warning
        else writer.Text(value);
    }
    writer.End();
}

// The records of the spool as JSON Lines.
bool WriteJsonLines(const TSpoolFile& spool, qint64 bytes, QIODevice& out, QString& error, std::stop_token stop) {
    QFile in(spool.Path());
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    QByteArray carry;
    std::string json;
    for (qint64 done = 0; done < bytes;) {
        if (stop.stop_requested()) {
            error = QStringLiteral("The export was stopped.");
            return false;
        }
        const QByteArray read = in.read(std::min(kSlice, bytes - done));
        if (read.isEmpty()) {
            error = in.errorString();
            return false;
        }
        done += read.size();
        const QByteArray slice = carry + read;
        json.clear();
        qsizetype start = 0;
        for (qsizetype end; (end = slice.indexOf('\n', start)) >= 0; start = end + 1)
            AppendJsonRecord(json, {slice.constData() + start, static_cast<std::size_t>(end - start)});
        carry = slice.mid(start);
        if (out.write(json.data(), static_cast<qint64>(json.size())) != static_cast<qint64>(json.size())) {
            error = out.errorString();
            return false;
        }
    }
    return true;
}

}  // namespace

QString ExportFileName(const QString& nickName, const QString& itemIds, TExportFormat format, QDate date) {
    QString base = nickName.trimmed();
    if (base.isEmpty() && !itemIds.trimmed().isEmpty()) base = QStringLiteral("item_") + itemIds.simplified();
    if (base.isEmpty()) base = QStringLiteral("investigation");
    QString name = SafeFileName(base, date);
    name.chop(4);  // ".txt"
    return name + Extension(format);
}

TRecordExport::~TRecordExport() { FThread = {}; }

void TRecordExport::Start(TExportFormat format, std::shared_ptr<TSpoolFile> spool, qint64 bytes, const QString& path) {
    FThread = {};
    FRunning = true;
    FThread = std::jthread([this, format, spool = std::move(spool), bytes, path](std::stop_token stop) {
        const QString error = Write(format, spool.get(), bytes, path, stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(this, [this, path, error] {
            FRunning = false;
            emit Finished(path, error);
        }, Qt::QueuedConnection);
    });
}

QString TRecordExport::Write(TExportFormat format, const TSpoolFile* spool, qint64 bytes, const QString& path,
                             std::stop_token stop) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write to \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString());
    QString error;
    bool written = true;
    if (format == TExportFormat::Tsv) {
        const std::string header = RecordHeader(TRecordFormat::Tsv);
        written = file.write(header.data(), static_cast<qint64>(header.size())) == static_cast<qint64>(header.size());
        if (!written) error = file.errorString();
    }
    if (written && spool && bytes > 0)
        written = format == TExportFormat::JsonLines ? WriteJsonLines(*spool, bytes, file, error, stop)
                                                     : TLineStore::CopySpool(*spool, bytes, file, error, stop);
    if (!written || !file.commit())
        return QStringLiteral("Cannot write to \"%1\". %2")
            .arg(QDir::toNativeSeparators(path), error.isEmpty() ? file.errorString() : error);
    return {};
}

}  // namespace varn
