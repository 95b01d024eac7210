#pragma once
// Writes the result lines to a file on a thread of its own, so that a large save never
// holds the window. The spool already holds the lines as the file takes them (UTF-8, a
// "\n" after each), so the save is a copy of its bytes. The file is written atomically:
// a failed save leaves an existing file as it was.
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>

#include "LineStore.h"

namespace varn {

// A file name for results saved on date: base, whose characters no file name may hold
// become "_", then the date and ".txt".
QString SafeFileName(QString base, QDate date);

class TResultSaver : public QObject {
    Q_OBJECT
public:
    explicit TResultSaver(QObject* parent = nullptr) : QObject(parent) {}
    ~TResultSaver() override;  // a save still running is given up; the old file stays

    // Saves the first `bytes` bytes of spool (null: no lines) to path, then trailer.
    void Start(std::shared_ptr<TSpoolFile> spool, qint64 bytes, const QString& path, const QByteArray& trailer = {});
    bool Running() const { return FRunning; }

signals:
    // error is empty when the file was written, else says what failed and why.
    void Finished(const QString& path, const QString& error);

private:
    static QString Save(const TSpoolFile* spool, qint64 bytes, const QByteArray& trailer, const QString& path,
                        std::stop_token stop);

    bool FRunning = false;
    std::jthread FThread;
};

}  // namespace varn
