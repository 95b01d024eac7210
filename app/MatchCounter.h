#pragma once
// Counts the find text's matches in the result lines on a thread of its own, block by
// block of the line store, reading the spool file; the window never waits for it.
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
    // Lines [FirstBlock * kLinesPerBlock, LineCount) of the store, bytes [Start, End) of its spool.
    struct TJob {
        std::shared_ptr<TSpoolFile> Spool;
        TTextMatcher Matcher;
        qint64 FirstBlock = 0;
        qint64 LineCount = 0;
        qint64 Start = 0, End = 0;
    };

    explicit TMatchCounter(QObject* parent = nullptr) : QObject(parent) {}
    ~TMatchCounter() override { Cancel(); }

    void Start(TJob job);  // a job still running is dropped
    void Cancel();
    bool Running() const { return FRunning; }

signals:
    // The matches in each block from firstBlock on; the job covered lines up to lineCount.
    void Counted(qint64 firstBlock, const QList<quint32>& counts, qint64 lineCount);

private:
    static QList<quint32> Count(const TJob& job, std::stop_token stop);

    int FGeneration = 0;  // results of dropped jobs are ignored
    bool FRunning = false;
    std::jthread FThread;
};

}  // namespace varn
