#pragma once
// Export of an investigation's results on a thread of its own: the records as TSV or JSON
// Lines, or the text report, the same bytes varn-logsearch writes for the same search
// (--format tsv, --format jsonl, or none). The file is written atomically.
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>

#include "LineStore.h"

namespace varn {

enum class TExportFormat { Report, Tsv, JsonLines };

// "Stalker_2026-12-13.tsv": from the nickname, else the item ids, and the date.
QString ExportFileName(const QString& nickName, const QString& itemIds, TExportFormat format, QDate date);

class TRecordExport : public QObject {
    Q_OBJECT
public:
    explicit TRecordExport(QObject* parent = nullptr) : QObject(parent) {}
    ~TRecordExport() override;  // an export still running is given up; the old file stays

    // spool: the records for Tsv and JsonLines, the report's lines for Report; the first
    // `bytes` bytes of it are exported. Null: nothing was found.
    void Start(TExportFormat format, std::shared_ptr<TSpoolFile> spool, qint64 bytes, const QString& path);
    bool Running() const { return FRunning; }
    // The export done at once, on this thread: the error, empty when the file was written.
    static QString Write(TExportFormat format, const TSpoolFile* spool, qint64 bytes, const QString& path,
                         std::stop_token stop = {});

signals:
    void Finished(const QString& path, const QString& error);

private:
    bool FRunning = false;
    std::jthread FThread;
};

}  // namespace varn
