/*
 * Writes an investigation's stored records to a file as TSV, JSON Lines or the text report. Start
 * runs Write on a jthread of its own. Write opens a QSaveFile, streams the records through a
 * printer in blocks and commits only when every write succeeded. Unless the export was stopped,
 * Finished is then emitted through a queued call on the object's own thread.
 */
#include "RecordExport.h"

#include <QFile>
#include <QSaveFile>

#include "PackedRecord.h"
#include "RecordPrinters.h"
#include "ResultSaver.h"

namespace varn {

namespace {

// Report, like any format not listed, gets ".txt".
QString Extension(TExportFormat format) {
    switch (format) {
        case TExportFormat::Tsv: return QStringLiteral(".tsv");
        case TExportFormat::JsonLines: return QStringLiteral(".jsonl");
        case TExportFormat::Report: break;
    }
    return QStringLiteral(".txt");
}

// The printed text is written out once it reaches 1 MiB, so a large export is never held whole in
// memory.
constexpr std::size_t kWriteBlock = 1 << 20;

std::unique_ptr<IRecordPrinter> Printer(TExportFormat format, const TCodePage& codePage) {
    switch (format) {
        case TExportFormat::Tsv: return MakeRecordPrinter(TRecordFormat::Tsv, codePage);
        case TExportFormat::JsonLines: return MakeRecordPrinter(TRecordFormat::JsonLines, codePage);
        case TExportFormat::Report: break;
    }
    return MakeTextPrinter(codePage);
}

// A short write counts as failure; the buffer is cleared only after a full write.
bool WriteOut(QIODevice& out, std::string& bytes, QString& error) {
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        error = out.errorString();
        return false;
    }
    bytes.clear();
    return true;
}

// The records as varn-logsearch writes them: each file of the listing where the search listed
// it, among the records.
bool WriteRecords(TExportFormat format, const TExportSource& source, QIODevice& out, QString& error,
                  std::stop_token stop) {
    const std::unique_ptr<IRecordPrinter> printer = Printer(format, source.Context.CodePage);
    const std::vector<TListedFile>& listing = source.Context.Listing;
    std::string text;
    std::size_t listed = 0;
    qint64 records = 0;
    // Prints the names of listed files whose RecordsBefore is at most the given record index, just
    // before that record. A file with RecordsBefore 3 is printed before the fourth record. The
    // call after the loop prints trailing files that have no records.
    const auto listUpTo = [&](qint64 record) {
        for (; listed < listing.size() && listing[listed].RecordsBefore <= record; ++listed)
            printer->FileName(text, listing[listed].Name);
    };
    printer->Begin(text);
    // With no spool or no bytes, only Begin, the listing and End are written.
    if (source.Spool && source.Bytes > 0 &&
        !ForEachPackedRecord(*source.Spool, source.Bytes, [&](std::string_view packed) {
            listUpTo(records++);
            const TReportRecord record = UnpackRecord(packed);
            printer->Record(text, record, source.Context.FileName(record.Origin.FileIndex));
            // The callback returns false only when a flush fails.
            return text.size() < kWriteBlock || WriteOut(out, text, error);
        }, error, stop))
        return false;
    listUpTo(records);
    printer->End(text);
    return WriteOut(out, text, error);
}

}  // namespace

QString ExportFileName(const QString& nickName, const QString& itemIds, TExportFormat format, QDate date) {
    QString base = nickName.trimmed();
    // simplified() collapses the ids' inner spaces, so " 57  1864 " gives "item_57 1864".
    if (base.isEmpty() && !itemIds.trimmed().isEmpty()) base = QStringLiteral("item_") + itemIds.simplified();
    if (base.isEmpty()) base = QStringLiteral("investigation");
    QString name = SafeFileName(base, date);
    name.chop(4);  // ".txt"
    return name + Extension(format);
}

// Assigning an empty jthread requests stop and joins before the members go.
TRecordExport::~TRecordExport() { FThread = {}; }

void TRecordExport::Start(TExportFormat format, TExportSource source, const QString& path) {
    // Any earlier export is stopped and joined before FRunning is set and the new one starts.
    FThread = {};
    FRunning = true;
    FThread = std::jthread([this, format, source = std::move(source), path](std::stop_token stop) {
        const std::optional<ELogError> failure = Write(format, source, path, stop);
        // A stopped export reports nothing.
        if (stop.stop_requested()) return;
        const TErrorMessage error = failure ? ErrorMessage(*failure, source.Context.CodePage) : TErrorMessage{};
        // Queued to this object's thread, so FRunning and Finished are only touched there.
        QMetaObject::invokeMethod(this, [this, path, error] {
            FRunning = false;
            emit Finished(path, error);
        }, Qt::QueuedConnection);
    });
}

std::optional<ELogError> TRecordExport::Write(TExportFormat format, const TExportSource& source, const QString& path,
                                               std::stop_token stop) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed export
    // leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return WriteError(path, file.errorString());
    QString error;
    if (!WriteRecords(format, source, file, error, stop) || !file.commit())
        return WriteError(path, error.isEmpty() ? file.errorString() : error);
    return std::nullopt;
}

}  // namespace varn
