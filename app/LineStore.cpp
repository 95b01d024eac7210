#include "LineStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace varn {

namespace {

const QString kSpoolSuffix = QStringLiteral(".spool");
const QString kLockSuffix = QStringLiteral(".lock");

// The lines around a missed one that the cache reads with it, and the most bytes it holds.
constexpr qint64 kCacheLinesBefore = 32;
constexpr qint64 kCacheLines = 256;
constexpr qint64 kCacheBytes = 256 * 1024;
constexpr qint64 kCopySlice = 1 << 20;

// Writes all of data. A disk that fills up first takes part of a write without a word;
// the write of the rest then fails with the system's reason, which is what the user is told.
bool WriteAll(QIODevice& out, const char* data, qint64 size, QString& error) {
    for (qint64 done = 0; done < size;) {
        const qint64 written = out.write(data + done, size - done);
        if (written <= 0) {
            const auto* file = qobject_cast<const QFileDevice*>(&out);
            error = file && file->error() == QFileDevice::NoError
                        ? QStringLiteral("The file takes no more bytes.")  // no reason given
                        : out.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

// --- TSpoolFile ---

TSpoolFile::TSpoolFile(QString path, std::unique_ptr<QLockFile> lock)
    : FPath(std::move(path)), FLock(std::move(lock)) {}

TSpoolFile::~TSpoolFile() {
    QFile::remove(FPath);
    FLock->unlock();  // removes the lock file after the spool
}

QString TSpoolFile::Folder() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }

void TSpoolFile::RemoveLeftoversOnce() {
    static std::once_flag removed;
    std::call_once(removed, [] { RemoveLeftovers(Folder()); });
}

std::shared_ptr<TSpoolFile> TSpoolFile::Create(QString& error) {
    const QString folder = Folder();
    RemoveLeftoversOnce();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(folder));
        return nullptr;
    }
    // The process id keeps the names of running instances apart; the counter, a run's spools.
    static std::atomic<int> counter{0};
    const QString path = QDir(folder).filePath(QStringLiteral("results-%1-%2%3")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(++counter)
                                                   .arg(kSpoolSuffix));
    // The lock comes first and goes last, so a spool is never seen without its lock.
    auto lock = std::make_unique<QLockFile>(path + kLockSuffix);
    if (!lock->tryLock(0)) {
        error = QStringLiteral("Cannot lock \"%1\".").arg(QDir::toNativeSeparators(path + kLockSuffix));
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("Cannot create \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return nullptr;
    }
    return std::shared_ptr<TSpoolFile>(new TSpoolFile(path, std::move(lock)));
}

void TSpoolFile::RemoveLeftovers(const QString& folder) {
    const QDir dir(folder);
    QStringList spools;
    for (const QString& name : dir.entryList({QStringLiteral("results-*")}, QDir::Files | QDir::Hidden)) {
        QString spool = name.endsWith(kLockSuffix) ? name.chopped(kLockSuffix.size()) : name;
        if (spool.endsWith(kSpoolSuffix) && !spools.contains(spool)) spools.append(spool);
    }
    for (const QString& spool : spools) {
        QLockFile lock(dir.filePath(spool + kLockSuffix));
        lock.setStaleLockTime(0);  // a lock is stale only when its process is gone, however old
        if (!lock.tryLock(0)) continue;  // a running instance's
        QFile::remove(dir.filePath(spool));
        lock.unlock();
    }
}

// --- TLineStore ---

bool TLineStore::Fail(const QString& reason) {
    FFailed = true;
    FError = reason;
    return false;
}

bool TLineStore::Append(QByteArrayView lines) {
    if (FFailed) return false;
    if (lines.isEmpty()) return true;
    if (!FSpool) {
        QString error;
        FSpool = TSpoolFile::Create(error);
        if (!FSpool) return Fail(error);
        FWriter.setFileName(FSpool->Path());
        FReader.setFileName(FSpool->Path());
        // Unbuffered: every batch is in the file at once for the readers (find, save).
        if (!FWriter.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
            !FReader.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("Cannot open \"%1\". %2")
                            .arg(QDir::toNativeSeparators(FSpool->Path()),
                                 FWriter.isOpen() ? FReader.errorString() : FWriter.errorString()));
    }
    // A batch without its last "\n" gets one, in the file as in the index, so that its last
    // line keeps every byte and the spool stays one "\n" per line.
    QByteArray completed;
    if (!lines.endsWith('\n')) {
        completed.reserve(lines.size() + 1);
        completed.append(lines).append('\n');
        lines = completed;
    }
    const qint64 written = FWriter.write(lines.data(), lines.size());
    if (written != lines.size()) {
        // A part of the batch may be in the file; the index never reaches it.
        return Fail(QStringLiteral("Cannot write to \"%1\". %2")
                        .arg(QDir::toNativeSeparators(FSpool->Path()), FWriter.errorString()));
    }
    Index(lines);
    return true;
}

void TLineStore::Index(QByteArrayView lines) {
    const char* p = lines.data();
    const char* const end = p + lines.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;  // not reached: Append ends every batch with "\n"
        const qint64 length = eol - p;
        const qint64 slot = FLineCount % kLinesPerBlock;
        if (slot == 0) FBlocks.push_back({FByteSize, {}});
        if (length >= kLongLine) {
            FBlocks.back().Lengths[static_cast<size_t>(slot)] = kLongLine;
            FLongLines.emplace(FLineCount, length);
        } else {
            FBlocks.back().Lengths[static_cast<size_t>(slot)] = static_cast<std::uint16_t>(length);
        }
        ++FLineCount;
        FByteSize += length + 1;
        p = eol + 1;
    }
}

void TLineStore::Clear() {
    FWriter.close();
    FReader.close();
    FSpool.reset();
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FLongLines.clear();
    FLineCount = FByteSize = 0;
    FFailed = false;
    FError.clear();
    FCache.clear();
    FCacheFirst = FCacheCount = 0;
}

qint64 TLineStore::LineLength(qint64 line) const {
    const std::uint16_t length =
        FBlocks[static_cast<size_t>(line / kLinesPerBlock)].Lengths[static_cast<size_t>(line % kLinesPerBlock)];
    return length == kLongLine ? FLongLines.at(line) : length;
}

qint64 TLineStore::LineStart(qint64 line) const {
    if (line >= FLineCount) return FByteSize;
    const qint64 blockFirst = line - line % kLinesPerBlock;
    qint64 offset = FBlocks[static_cast<size_t>(line / kLinesPerBlock)].Start;
    for (qint64 l = blockFirst; l < line; ++l) offset += LineLength(l) + 1;
    return offset;
}

bool TLineStore::ReadAt(qint64 offset, qint64 size, char* to) const {
    return FReader.seek(offset) && FReader.read(to, size) == size;
}

QByteArray TLineStore::ReadLines(qint64 first, qint64 count) const {
    const qint64 from = LineStart(first), to = LineStart(first + count);
    QByteArray bytes(to - from, Qt::Uninitialized);
    if (!ReadAt(from, bytes.size(), bytes.data())) return {};
    return bytes;
}

QByteArray TLineStore::Line(qint64 line, qint64 maxBytes) const {
    if (line < 0 || line >= FLineCount) return {};
    const qint64 length = maxBytes >= 0 ? std::min(LineLength(line), maxBytes) : LineLength(line);
    if (line < FCacheFirst || line >= FCacheFirst + FCacheCount) {
        qint64 first = std::max<qint64>(0, line - kCacheLinesBefore);
        qint64 last = std::min(FLineCount, first + kCacheLines);
        while (last > line + 1 && LineStart(last) - LineStart(first) > kCacheBytes) last = line + 1 + (last - line - 1) / 2;
        if (LineStart(last) - LineStart(first) > kCacheBytes) first = line;
        if (LineStart(last) - LineStart(first) > kCacheBytes) {
            // One long line: read what is asked for, past the cache.
            QByteArray bytes(length, Qt::Uninitialized);
            return ReadAt(LineStart(line), length, bytes.data()) ? bytes : QByteArray();
        }
        FCache = ReadLines(first, last - first);
        FCacheFirst = first;
        FCacheCount = FCache.isEmpty() ? 0 : last - first;
        if (FCacheCount == 0) return {};
    }
    return FCache.mid(LineStart(line) - LineStart(FCacheFirst), length);
}

bool TLineStore::CopySpool(const TSpoolFile& spool, qint64 bytes, QIODevice& out, QString& error,
                           std::stop_token stop) {
    QFile in(spool.Path());
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    QByteArray slice(kCopySlice, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes;) {
        if (stop.stop_requested()) {
            error = QStringLiteral("Stopped.");
            return false;
        }
        const qint64 size = std::min(kCopySlice, bytes - done);
        if (in.read(slice.data(), size) != size) {
            error = in.errorString();
            return false;
        }
        if (!WriteAll(out, slice.constData(), size, error)) return false;
        done += size;
    }
    return true;
}

}  // namespace varn
