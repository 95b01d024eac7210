#include "LineStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "ErrorMessage.h"

namespace varn {

namespace {

const QString kSpoolSuffix = QStringLiteral(".spool");
const QString kOriginsSuffix = QStringLiteral(".origins");
const QString kLockSuffix = QStringLiteral(".lock");

// An origin record, one a line: the store's file index (kNoFile: no origin), the line
// number and the offset, in this machine's byte order (the file lives as long as the run).
constexpr qint64 kOriginRecordSize = 20;
constexpr std::uint32_t kNoFile = UINT32_MAX;

// The lines around a missed one that the cache reads with it, and the most bytes it holds.
constexpr qint64 kCacheLinesBefore = 32;
constexpr qint64 kCacheLines = 256;
constexpr qint64 kCacheBytes = 256 * 1024;
static_assert(kCacheBytes > TLineStore::kMaxLineLength + 1);
constexpr qint64 kCopySlice = 1 << 20;

// The length of the longest of lines, each ended by "\n".
qint64 LongestLine(QByteArrayView lines) {
    qint64 longest = 0;
    for (qsizetype start = 0, end; start < lines.size(); start = end + 1) {
        end = lines.indexOf('\n', start);
        if (end < 0) end = lines.size();
        longest = std::max<qint64>(longest, end - start);
    }
    return longest;
}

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
    QFile::remove(OriginsPath());
    FLock->unlock();  // removes the lock file after the spool
}

QString TSpoolFile::OriginsPath() const { return FPath.chopped(kSpoolSuffix.size()) + kOriginsSuffix; }

QString TSpoolFile::Folder() {
#ifdef Q_OS_WIN
    // %LOCALAPPDATA% as this process has it (Qt asks the shell), as the settings file
    // takes %APPDATA%: the same folder, and one a test can point elsewhere.
    if (const QString local = qEnvironmentVariable("LOCALAPPDATA"); !local.isEmpty())
        return QDir::fromNativeSeparators(local) + QLatin1Char('/') + QCoreApplication::applicationName() +
               QStringLiteral("/cache");
#endif
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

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
        if (spool.endsWith(kOriginsSuffix)) spool = spool.chopped(kOriginsSuffix.size()) + kSpoolSuffix;
        if (spool.endsWith(kSpoolSuffix) && !spools.contains(spool)) spools.append(spool);
    }
    for (const QString& spool : spools) {
        QLockFile lock(dir.filePath(spool + kLockSuffix));
        lock.setStaleLockTime(0);  // a lock is stale only when its process is gone, however old
        if (!lock.tryLock(0)) continue;  // a running instance's
        QFile::remove(dir.filePath(spool));
        QFile::remove(dir.filePath(spool.chopped(kSpoolSuffix.size()) + kOriginsSuffix));
        lock.unlock();
    }
}

// --- TLineStore ---

bool TLineStore::Fail(const QString& text, const QString& path, const QString& reason) {
    FFailed = true;
    FError = text;
    FFailure = WriteError(path, reason);
    return false;
}

bool TLineStore::Open() {
    QString error;
    FSpool = TSpoolFile::Create(error);
    if (!FSpool) return Fail(error, TSpoolFile::Folder(), error);
    FWriter.setFileName(FSpool->Path());
    FReader.setFileName(FSpool->Path());
    FOriginWriter.setFileName(FSpool->OriginsPath());
    FOriginReader.setFileName(FSpool->OriginsPath());
    // Unbuffered: every batch is in the files at once for the readers (find, save).
    constexpr auto kWrite = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    for (QFile* file : {&FWriter, &FOriginWriter, &FReader, &FOriginReader}) {
        const bool writer = file == &FWriter || file == &FOriginWriter;
        if (!file->open(writer ? kWrite : QIODevice::ReadOnly))
            return Fail(QStringLiteral("Cannot open \"%1\". %2")
                            .arg(QDir::toNativeSeparators(file->fileName()), file->errorString()),
                        file->fileName(), file->errorString());
    }
    return true;
}

bool TLineStore::Append(QByteArrayView lines) { return Append(TLineBatch{.Lines = lines}); }

bool TLineStore::Append(const TLineBatch& batch) {
    if (FFailed) return false;
    if (batch.StartsSearch) FSearchFiles = FFiles.size();
    FFiles.insert(FFiles.end(), batch.Files.begin(), batch.Files.end());
    QByteArrayView lines = batch.Lines;
    if (lines.isEmpty()) return true;
    if (!FSpool && !Open()) return false;
    if (!batch.Lengths.empty()) return AppendRecords(batch);
    // A batch without its last "\n" gets one, in the file as in the index, so that its last
    // line keeps every byte and the spool stays one "\n" per line.
    QByteArray completed;
    if (!lines.endsWith('\n')) {
        completed.reserve(lines.size() + 1);
        completed.append(lines).append('\n');
        lines = completed;
    }
    if (const qint64 longest = LongestLine(lines); longest > kMaxLineLength) return TooLong(longest);
    if (!WriteLines(lines) || !WriteOrigins(batch, lines.count('\n'))) return false;
    Index(lines);
    return true;
}

bool TLineStore::AppendRecords(const TLineBatch& batch) {
    const std::uint32_t longest = *std::max_element(batch.Lengths.begin(), batch.Lengths.end());
    if (longest > kMaxLineLength) return TooLong(longest);
    if (!WriteLines(batch.Lines)) return false;  // the records hold their origins
    for (const std::uint32_t length : batch.Lengths) IndexLine(length);
    return true;
}

bool TLineStore::TooLong(qint64 length) {
    const QString text = QStringLiteral("A line of %L1 bytes is longer than the result box keeps (%L2 bytes).")
                             .arg(length)
                             .arg(kMaxLineLength);
    return Fail(text, FSpool->Path(), text);
}

bool TLineStore::WriteLines(QByteArrayView lines) {
    if (FWriter.write(lines.data(), lines.size()) == lines.size()) return true;
    // A part of the batch may be in the file; the index never reaches it.
    return Fail(QStringLiteral("Cannot write to \"%1\". %2")
                    .arg(QDir::toNativeSeparators(FSpool->Path()), FWriter.errorString()),
                FSpool->Path(), FWriter.errorString());
}

bool TLineStore::WriteOrigins(const TLineBatch& batch, qint64 lineCount) {
    QByteArray records(lineCount * kOriginRecordSize, Qt::Uninitialized);
    char* to = records.data();
    for (qint64 i = 0; i < lineCount; ++i, to += kOriginRecordSize) {
        const TLineOrigin origin = i < static_cast<qint64>(batch.Origins.size()) ? batch.Origins[i] : kNoOrigin;
        const std::uint64_t index = FSearchFiles + origin.FileIndex;
        const std::uint32_t file =
            origin.FileIndex == kNoOrigin.FileIndex || index >= FFiles.size() ? kNoFile : static_cast<std::uint32_t>(index);
        std::memcpy(to, &file, 4);
        std::memcpy(to + 4, &origin.LineNumber, 8);
        std::memcpy(to + 12, &origin.Offset, 8);
    }
    if (FOriginWriter.write(records) == records.size()) return true;
    return Fail(QStringLiteral("Cannot write to \"%1\". %2")
                    .arg(QDir::toNativeSeparators(FOriginWriter.fileName()), FOriginWriter.errorString()),
                FOriginWriter.fileName(), FOriginWriter.errorString());
}

void TLineStore::Index(QByteArrayView lines) {
    const char* p = lines.data();
    const char* const end = p + lines.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;  // not reached: Append ends every batch with "\n"
        IndexLine(eol - p);
        p = eol + 1;
    }
}

void TLineStore::IndexLine(qint64 length) {
    const qint64 slot = FLineCount % kLinesPerBlock;
    if (slot == 0) FBlocks.push_back({FByteSize, {}});
    FBlocks.back().Lengths[static_cast<size_t>(slot)] = static_cast<std::uint16_t>(length);
    ++FLineCount;
    FByteSize += length + 1;
}

void TLineStore::Clear() {
    FWriter.close();
    FReader.close();
    FOriginWriter.close();
    FOriginReader.close();
    FSpool.reset();
    FFiles.clear();
    FSearchFiles = 0;
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FLineCount = FByteSize = 0;
    FFailed = false;
    FError.clear();
    FFailure.reset();
    FCache.clear();
    FCacheFirst = FCacheCount = 0;
}

qint64 TLineStore::LineLength(qint64 line) const {
    return FBlocks[static_cast<size_t>(line / kLinesPerBlock)].Lengths[static_cast<size_t>(line % kLinesPerBlock)];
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

QByteArray TLineStore::Line(qint64 line) const {
    if (line < 0 || line >= FLineCount) return {};
    if (line < FCacheFirst || line >= FCacheFirst + FCacheCount) {
        qint64 first = std::max<qint64>(0, line - kCacheLinesBefore);
        qint64 last = std::min(FLineCount, first + kCacheLines);
        // At worst the line alone, which is always smaller than the cache.
        while (last > line + 1 && LineStart(last) - LineStart(first) > kCacheBytes) last = line + 1 + (last - line - 1) / 2;
        if (LineStart(last) - LineStart(first) > kCacheBytes) first = line;
        FCache = ReadLines(first, last - first);
        FCacheFirst = first;
        FCacheCount = FCache.isEmpty() ? 0 : last - first;
        if (FCacheCount == 0) return {};
    }
    return FCache.mid(LineStart(line) - LineStart(FCacheFirst), LineLength(line));
}

std::optional<TStoredOrigin> TLineStore::Origin(qint64 line) const {
    if (line < 0 || line >= FLineCount) return std::nullopt;
    char record[kOriginRecordSize];
    if (!FOriginReader.seek(line * kOriginRecordSize) || FOriginReader.read(record, kOriginRecordSize) != kOriginRecordSize)
        return std::nullopt;
    std::uint32_t file = kNoFile;
    TStoredOrigin origin;
    std::memcpy(&file, record, 4);
    std::memcpy(&origin.LineNumber, record + 4, 8);
    std::memcpy(&origin.Offset, record + 12, 8);
    if (file >= FFiles.size()) return std::nullopt;
    origin.Path = FFiles[file];
    origin.File = file;
    return origin;
}

std::optional<TStoredOrigin> TLineStore::Resolve(const TLineOrigin& origin) const {
    const std::uint64_t file = FSearchFiles + origin.FileIndex;
    if (origin.FileIndex == kNoOrigin.FileIndex || file >= FFiles.size()) return std::nullopt;
    return TStoredOrigin{FFiles[file], origin.LineNumber, origin.Offset, static_cast<std::size_t>(file)};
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
