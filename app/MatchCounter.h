#pragma once
// Counts the find text's matches in the result lines on a thread of its own, block by
// block of the line store, reading the spool file; the window never waits for it. The
// count starts at the block the find bar looks from and comes round, and hands on what
// it has counted every few megabytes, so the first match ahead is known almost at once.
#include <QList>
#include <QObject>

#include <memory>
#include <thread>

#include "LineStore.h"
#include "TextMatcher.h"

namespace varn {

class TMatchCounter : public QObject {
    Q_OBJECT
public:
    // Lines [FirstBlock * kLinesPerBlock, LineCount) of the store, whose first byte is at
    // Start in its spool and which end at End; the count begins at StartBlock.
    struct TJob {
        std::shared_ptr<TSpoolFile> Spool;
        TTextMatcher Matcher;
        qint64 FirstBlock = 0;
        qint64 LineCount = 0;
        qint64 Start = 0, End = 0;
        qint64 StartBlock = 0;
        qint64 StartBlockOffset = 0;  // where StartBlock begins in the spool
    };

    explicit TMatchCounter(QObject* parent = nullptr) : QObject(parent) {}
    ~TMatchCounter() override { Cancel(); }

    void Start(TJob job);  // a job still running is dropped
    void Cancel();
    bool Running() const { return FRunning; }

signals:
    // The matches in each block from firstBlock on; done when the job is through.
    void Counted(qint64 firstBlock, const QList<quint32>& counts, bool done);

private:
    using TReport = std::function<void(qint64 firstBlock, QList<quint32> counts)>;
    // Counts the blocks of [from, to) bytes, which begin at block firstBlock and end at
    // line lineCount, reporting complete blocks as it goes.
    static void Count(const TJob& job, qint64 firstBlock, qint64 from, qint64 to, qint64 lineCount,
                      const TReport& report, std::stop_token stop);

    int FGeneration = 0;  // results of dropped jobs are ignored
    bool FRunning = false;
    std::jthread FThread;
};

}  // namespace varn
