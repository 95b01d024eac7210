#pragma once
// What a search produces, in one store on disk: its text lines as the result box shows
// them, or its records (PackedRecord.h) when the search was asked for them, each with the
// log line it came from, and the parameters of the search that produced it. A store may hold
// several searches one after the other (the main window's box keeps the lines of each until
// Clear). The windows that show it read it through IRecordSource.
#include <QByteArray>

#include <cstddef>
#include <optional>
#include <vector>

#include "LineStore.h"
#include "SearchWorker.h"

namespace varn {

// The read side a view takes: the lines in order, where each came from, and which search
// produced it.
class IRecordSource {
public:
    virtual qint64 Count() const = 0;
    virtual QByteArray Record(qint64 i) const = 0;  // UTF-8, without its "\n"
    // The log line it came from; nullopt for a line without one (a file name of a listing).
    virtual std::optional<TStoredOrigin> Origin(qint64 i) const = 0;
    // The search that listed the line's log file; null for a line without an origin.
    virtual const TSearchRequest* Parameters(qint64 i) const = 0;

protected:
    ~IRecordSource() = default;
};

class TSearchResult final : public IRecordSource {
public:
    TSearchResult() = default;
    TSearchResult(const TSearchResult&) = delete;
    TSearchResult& operator=(const TSearchResult&) = delete;

    // A search starts: the batches that follow are its own, the first with StartsSearch.
    void BeginSearch(TSearchRequest parameters);
    // A batch of text lines, or of records (TSearchTuning::Records). False when the store
    // cannot take them (Error says why); what came before stays.
    bool AppendLines(const TLineBatch& batch) { return FLines.Append(batch); }
    bool AppendRecords(const TLineBatch& batch) { return FRecords.Append(batch); }
    void Clear();  // every search goes; the files are removed once nothing reads them

    qint64 Count() const override { return FLines.LineCount(); }
    QByteArray Record(qint64 line) const override { return FLines.Line(line); }
    std::optional<TStoredOrigin> Origin(qint64 line) const override { return FLines.Origin(line); }
    const TSearchRequest* Parameters(qint64 line) const override;
    // The search of a record's origin, for the records' views.
    const TSearchRequest* ParametersOf(const std::optional<TStoredOrigin>& origin) const;

    // The spools themselves: the text lines (find, copy, save) and the records (export).
    const TLineStore& Lines() const { return FLines; }
    const TLineStore& Records() const { return FRecords; }

    // Whether the store took no more (a full disk), and why.
    bool Failed() const { return FLines.Failed() || FRecords.Failed(); }
    QString ErrorString() const { return FRecords.Failed() ? FRecords.ErrorString() : FLines.ErrorString(); }
    const ELogError* Failure() const { return FRecords.Failed() ? FRecords.Failure() : FLines.Failure(); }

private:
    struct TSearch {
        std::size_t FirstFile = 0;  // where its listing starts in the store's
        TSearchRequest Parameters;
    };

    TLineStore FLines, FRecords;
    std::vector<TSearch> FSearches;  // in the order they ran
};

}  // namespace varn
