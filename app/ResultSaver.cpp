#include "ResultSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace varn {

QString SafeFileName(QString base, QDate date) {
    // Characters Windows or a shell would trip over; runs of them, and blanks, become one "_".
    static const QRegularExpression unsafe(QStringLiteral("[\\x00-\\x20\\x7F/\\\\:*?\"<>|,;]+"));
    base.replace(unsafe, QStringLiteral("_"));
    base = base.left(64);
    if (base.startsWith(u'.') || base.startsWith(u'-')) base.prepend(u'_');
    return base + u'_' + date.toString(Qt::ISODate) + QStringLiteral(".txt");
}

TResultSaver::~TResultSaver() {
    FThread = {};  // asks the copy to stop and waits for it
}

void TResultSaver::Start(std::shared_ptr<TSpoolFile> spool, qint64 bytes, const QString& path,
                         const QByteArray& trailer) {
    FThread = {};
    FRunning = true;
    FThread = std::jthread([this, spool = std::move(spool), bytes, trailer, path](std::stop_token stop) {
        const QString error = Save(spool.get(), bytes, trailer, path, stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(this, [this, path, error] {
            FRunning = false;
            emit Finished(path, error);
        }, Qt::QueuedConnection);
    });
}

QString TResultSaver::Save(const TSpoolFile* spool, qint64 bytes, const QByteArray& trailer, const QString& path,
                          std::stop_token stop) {
    // Unbuffered: a write that fails (a full disk) says so at once, with the system's reason.
    // Through a buffer, the failure would come at the commit, which Qt does not report.
    constexpr auto kMode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    QString reason;
    const auto write = [&](QIODevice& file) {
        if (spool && !TLineStore::CopySpool(*spool, bytes, file, reason, stop)) return false;
        if (!trailer.isEmpty() && file.write(trailer) != trailer.size()) {
            reason = file.errorString();
            return false;
        }
        return true;
    };
    if (const QFileInfo target(path); target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe (/dev/null, a FIFO) is written as it is: an atomic save would
        // put a file of its own in the device's place.
        QFile file(path);
        if (!file.open(kMode)) reason = file.errorString();
        else write(file);
    } else {
        QSaveFile file(path);
        if (!file.open(kMode)) {
            reason = file.errorString();
        } else if (!write(file)) {
            file.cancelWriting();
        } else if (!file.commit()) {
            reason = file.errorString();
        }
    }
    if (reason.isEmpty()) return {};
    return QStringLiteral("Cannot save the results to \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace varn
