#include "MatchCounter.h"

#include <QFile>

#include <algorithm>

namespace varn {

namespace {

constexpr qint64 kReadSize = 4 << 20;

}  // namespace

void TMatchCounter::Start(TJob job) {
    Cancel();
    FRunning = true;
    const int generation = ++FGeneration;
    FThread = std::jthread([this, generation, job = std::move(job)](std::stop_token stop) {
        QList<quint32> counts = Count(job, stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(this, [this, generation, first = job.FirstBlock, counts = std::move(counts),
                                         lines = job.LineCount] {
            if (generation != FGeneration) return;
            FRunning = false;
            emit Counted(first, counts, lines);
        }, Qt::QueuedConnection);
    });
}

void TMatchCounter::Cancel() {
    ++FGeneration;
    FRunning = false;
    FThread = {};  // asks the thread to stop and waits: it checks between reads
}

QList<quint32> TMatchCounter::Count(const TJob& job, std::stop_token stop) {
    constexpr qint64 perBlock = TLineStore::kLinesPerBlock;
    const qint64 blocks = (job.LineCount + perBlock - 1) / perBlock - job.FirstBlock;
    QList<quint32> counts(std::max<qint64>(blocks, 0), 0);
    QFile file(job.Spool->Path());
    if (blocks <= 0 || !file.open(QIODevice::ReadOnly) || !file.seek(job.Start)) return counts;

    std::string buffer, folded;
    qint64 line = job.FirstBlock * perBlock;  // the line at the start of buffer
    for (qint64 left = job.End - job.Start; left > 0 && !stop.stop_requested();) {
        const std::size_t kept = buffer.size();
        const qint64 size = std::min(kReadSize, left);
        buffer.resize(kept + static_cast<std::size_t>(size));
        if (file.read(buffer.data() + kept, size) != size) break;
        left -= size;
        // Whole lines only; the part of a line after the last "\n" waits for the next read.
        const std::size_t whole = buffer.rfind('\n') + 1;
        if (whole == 0) continue;
        const std::string_view lines(buffer.data(), whole);
        const std::string_view text = job.Matcher.Prepare(lines, folded);
        std::size_t counted = 0;  // lines are counted up to here
        for (qsizetype at = job.Matcher.FindIn(text, 0); at >= 0;
             at = job.Matcher.FindIn(text, at + job.Matcher.Length())) {
            line += std::count(lines.begin() + static_cast<qsizetype>(counted), lines.begin() + at, '\n');
            counted = static_cast<std::size_t>(at);
            if (const qint64 block = line / perBlock - job.FirstBlock; block < counts.size()) ++counts[block];
        }
        line += std::count(lines.begin() + static_cast<qsizetype>(counted), lines.end(), '\n');
        buffer.erase(0, whole);
    }
    return counts;
}

}  // namespace varn
