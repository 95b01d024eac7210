#pragma once
// The result box's lines: UTF-8 bytes, each followed by "\n", appended to a spool file on
// disk, with a sparse index of where the lines start, and the log line each came from in a
// second file beside it, a fixed-size record a line. A line costs about two bytes of
// memory; its text and origin stay in the files (and the system's page cache). Lines are
// only appended or all cleared.
#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Errors.h"
#include "LineOrigin.h"

class QIODevice;

namespace varn {

// One spool file and its origins file, held by a lock beside them so that another running
// instance leaves them alone. The files are removed when the last holder lets go: the store
// at Clear or exit, or a find or save still reading the spool.
class TSpoolFile {
public:
    // Creates an empty spool in the per-user cache folder; null with a message on failure.
    static std::shared_ptr<TSpoolFile> Create(QString& error);
    ~TSpoolFile();
    TSpoolFile(const TSpoolFile&) = delete;
    TSpoolFile& operator=(const TSpoolFile&) = delete;

    const QString& Path() const { return FPath; }
    QString OriginsPath() const;  // the store's origin records

    // Removes the spools of runs that ended without removing theirs (a crash). Spools of
    // instances still running are kept: their locks are held.
    static void RemoveLeftovers(const QString& folder);
    static void RemoveLeftoversOnce();  // from Folder(), the first time it is called in a run
    static QString Folder();

private:
    TSpoolFile(QString path, std::unique_ptr<QLockFile> lock);
    QString FPath;
    std::unique_ptr<QLockFile> FLock;
};

// A batch of lines from a search, with where each came from.
struct TLineBatch {
    // UTF-8, each line followed by "\n".
    QByteArrayView Lines{};
    // One a line, or none at all (no line has an origin). FileIndex counts in the search's
    // own file listing; kNoOrigin marks a line without one (a file name of the listing).
    std::span<const TLineOrigin> Origins{};
    // The paths of the files the search listed since its last batch, in listing order
    // (file-system text).
    std::span<const std::string> Files{};
    bool StartsSearch = false;  // the first batch of its search: its listing starts here
    // When given: Lines holds records of these lengths, each followed by one byte ("\n") that
    // is not looked for in them, so that a record may hold any byte (PackedRecord.h). Such
    // records hold their origins themselves: the store keeps none for them (Origin gives
    // nullopt; Resolve finds a record's file).
    std::span<const std::uint32_t> Lengths{};
};
inline constexpr TLineOrigin kNoOrigin{.FileIndex = UINT32_MAX};

// A stored line's log line: the file's path (file-system text), its line number and the
// offset of its first byte; and the file's place in the store's listing, which tells the
// search that listed it.
struct TStoredOrigin {
    std::string Path;
    std::uint64_t LineNumber = 0;
    std::uint64_t Offset = 0;
    std::size_t File = 0;  // in the listings of every search since Clear, one after the other
};

class TLineStore {
public:
    // The index keeps one file offset per block of this many lines, and a length per line.
    static constexpr qint64 kLinesPerBlock = 64;
    // The longest line the index holds (its lengths are 16-bit). A search's lines are far
    // shorter whatever the logs hold: a report line takes at most 50 bytes of each text
    // column of its log line, and a file name is the file system's.
    static constexpr qint64 kMaxLineLength = UINT16_MAX;

    TLineStore() = default;
    TLineStore(const TLineStore&) = delete;
    TLineStore& operator=(const TLineStore&) = delete;

    // Appends lines, each ended by "\n"; a last line without its "\n" is taken whole and
    // given one (in the spool too, so that a save ends every line with "\n"). On a write
    // failure (disk full), or a batch with a line longer than kMaxLineLength, it returns
    // false and ErrorString says why; the lines before stay, and nothing more is taken
    // until Clear.
    bool Append(QByteArrayView lines);  // lines without origins
    bool Append(const TLineBatch& batch);
    void Clear();  // lets the spool go; its file is removed once nothing reads it

    qint64 LineCount() const { return FLineCount; }
    // The files the searches since Clear listed: the next search's listing starts here.
    std::size_t FileCount() const { return FFiles.size(); }
    qint64 ByteSize() const { return FByteSize; }  // of the stored lines, "\n"s included
    bool Failed() const { return FFailed; }
    QString ErrorString() const { return FError; }
    // The same failure in the program's error model: a write to the file that failed, and why.
    const ELogError* Failure() const { return FFailure ? &*FFailure : nullptr; }
    // Null until the first line; readers keep it so that Clear cannot remove it under them.
    std::shared_ptr<TSpoolFile> Spool() const { return FSpool; }

    qint64 LineStart(qint64 line) const;  // a file offset; LineCount() gives ByteSize()
    qint64 LineLength(qint64 line) const;  // in bytes, without its "\n"
    // The line's bytes without "\n". Recently read lines come from a small cache; a miss
    // reads the lines around it at once.
    QByteArray Line(qint64 line) const;
    // The bytes of count lines from first, "\n"s included.
    QByteArray ReadLines(qint64 first, qint64 count) const;
    // The log line the line came from; nullopt for a line without one, or when its record
    // cannot be read.
    std::optional<TStoredOrigin> Origin(qint64 line) const;
    // A log line of the latest search, its file counted in that search's listing, as Origin
    // gives it; nullopt for a file the store was not given.
    std::optional<TStoredOrigin> Resolve(const TLineOrigin& origin) const;

    // Copies the first `bytes` bytes of the spool to out, in slices; false (with the reason)
    // when reading or writing fails or stop is asked.
    static bool CopySpool(const TSpoolFile& spool, qint64 bytes, QIODevice& out, QString& error,
                          std::stop_token stop = {});

private:
    struct TBlock {
        qint64 Start = 0;  // file offset of the block's first line
        std::array<std::uint16_t, kLinesPerBlock> Lengths{};  // of the block's lines
    };

    bool Fail(const QString& text, const QString& path, const QString& reason);
    bool Open();
    bool TooLong(qint64 length);
    bool AppendRecords(const TLineBatch& batch);  // a batch with Lengths
    bool WriteLines(QByteArrayView lines);
    bool WriteOrigins(const TLineBatch& batch, qint64 lineCount);
    void Index(QByteArrayView lines);
    void IndexLine(qint64 length);
    bool ReadAt(qint64 offset, qint64 size, char* to) const;

    std::shared_ptr<TSpoolFile> FSpool;
    QFile FWriter;
    mutable QFile FReader;
    QFile FOriginWriter;
    mutable QFile FOriginReader;
    // The paths the origins name, of every search since Clear; a search's file indices
    // count from FSearchFiles on.
    std::vector<std::string> FFiles;
    std::size_t FSearchFiles = 0;
    std::vector<TBlock> FBlocks;
    qint64 FLineCount = 0;
    qint64 FByteSize = 0;
    bool FFailed = false;
    QString FError;
    std::optional<ELogError> FFailure;

    // The cache: the bytes of the lines [FCacheFirst, FCacheFirst + FCacheCount).
    mutable QByteArray FCache;
    mutable qint64 FCacheFirst = 0, FCacheCount = 0;
};

}  // namespace varn
