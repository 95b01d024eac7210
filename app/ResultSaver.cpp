#include "ResultSaver.h"

#include <QDir>
#include <QSaveFile>

namespace varn {

TResultSaver::~TResultSaver() {
    FThread = {};  // asks the copy to stop and waits for it
}

void TResultSaver::Start(std::shared_ptr<TSpoolFile> spool, qint64 bytes, const QString& path) {
    FThread = {};
    FRunning = true;
    FThread = std::jthread([this, spool = std::move(spool), bytes, path](std::stop_token stop) {
        const QString error = Save(spool.get(), bytes, path, stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(this, [this, path, error] {
            FRunning = false;
            emit Finished(path, error);
        }, Qt::QueuedConnection);
    });
}

QString TResultSaver::Save(const TSpoolFile* spool, qint64 bytes, const QString& path, std::stop_token stop) {
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else if (spool && !TLineStore::CopySpool(*spool, bytes, file, reason, stop)) {
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    }
    if (reason.isEmpty()) return {};
    return QStringLiteral("Cannot save the results to \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace varn
