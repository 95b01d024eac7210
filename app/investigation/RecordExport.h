#pragma once
// Export of an investigation's results on a thread of its own: the records as TSV or JSON
// Lines, or the text report, printed from the stored records by varn-logsearch's own
// printers, so the same bytes it writes for the same search (--format tsv, --format jsonl,
// or none). The file is written atomically.
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

#include "ErrorMessage.h"
#include "RecordStore.h"

namespace varn {

enum class TExportFormat { Report, Tsv, JsonLines };

// "Stalker_2026-12-13.tsv": from the nickname, else the item ids, and the date.
QString ExportFileName(const QString& nickName, const QString& itemIds, TExportFormat format, QDate date);

// What an export reads: a store's records as they were when it started.
struct TExportSource {
    std::shared_ptr<TSpoolFile> Spool;  // null: no record
    qint64 Bytes = 0;                   // of the spool
    TRecordContext Context;

    static TExportSource Of(const TRecordStore& store) {
        return {store.Records().Spool(), store.Records().ByteSize(), store.Context()};
    }
};

class TRecordExport : public QObject {
    Q_OBJECT
public:
    explicit TRecordExport(QObject* parent = nullptr) : QObject(parent) {}
    ~TRecordExport() override;  // an export still running is given up; the old file stays

    void Start(TExportFormat format, TExportSource source, const QString& path);
    bool Running() const { return FRunning; }
    // The export done at once, on this thread: why the file could not be written (a write
    // error naming it), or nullopt when it was.
    static std::optional<ELogError> Write(TExportFormat format, const TExportSource& source, const QString& path,
                                          std::stop_token stop = {});

signals:
    // error: as the window shows an error (ErrorMessage.h); empty when the file was written.
    void Finished(const QString& path, const TErrorMessage& error);

private:
    bool FRunning = false;
    std::jthread FThread;
};

}  // namespace varn
