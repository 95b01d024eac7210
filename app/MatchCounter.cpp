#include "MatchCounter.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace varn {

namespace {

constexpr qint64 kReadSize = 4 << 20;
constexpr int kReadsPerReport = 4;  // counts go to the window every 16 MiB

}  // namespace

void TMatchCounter::Start(TJob job) {
    Cancel();
    FRunning = true;
    const int generation = ++FGeneration;
    FThread = std::jthread([this, generation, job = std::move(job)](std::stop_token stop) {
        const auto post = [&](qint64 firstBlock, QList<quint32> counts, bool done) {
            if (stop.stop_requested()) return;
            QMetaObject::invokeMethod(this, [this, generation, firstBlock, counts = std::move(counts), done] {
                if (generation != FGeneration) return;
                if (done) FRunning = false;
                emit Counted(firstBlock, counts, done);
            }, Qt::QueuedConnection);
        };
        const TReport report = [&](qint64 firstBlock, QList<quint32> counts) { post(firstBlock, std::move(counts), false); };
        constexpr qint64 perBlock = TLineStore::kLinesPerBlock;
        // From the start block to the end, then from the first block up to the start block.
        Count(job, job.StartBlock, job.StartBlockOffset, job.End, job.LineCount, report, stop);
        if (job.StartBlock > job.FirstBlock)
            Count(job, job.FirstBlock, job.Start, job.StartBlockOffset, job.StartBlock * perBlock, report, stop);
        post(0, {}, true);
    });
}

void TMatchCounter::Cancel() {
    ++FGeneration;
    FRunning = false;
    FThread = {};  // asks the thread to stop and waits: it checks between reads
}

void TMatchCounter::Count(const TJob& job, qint64 firstBlock, qint64 from, qint64 to, qint64 lineCount,
                          const TReport& report, std::stop_token stop) {
    constexpr qint64 perBlock = TLineStore::kLinesPerBlock;
    const qint64 blocks = (lineCount + perBlock - 1) / perBlock - firstBlock;
    if (blocks <= 0) return;
    QList<quint32> counts(blocks, 0);
    qint64 reported = 0;  // blocks handed on so far, from firstBlock
    QFile file(job.Spool->Path());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) return;

    // A long text skips through the lines far faster than a search for its first byte.
    const std::string_view needle = job.Matcher.Needle();
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    std::string buffer, folded;
    qint64 line = firstBlock * perBlock;  // the line at the start of buffer
    int reads = 0;
    for (qint64 left = to - from; left > 0 && !stop.stop_requested();) {
        const std::size_t kept = buffer.size();
        const qint64 size = std::min(kReadSize, left);
        buffer.resize(kept + static_cast<std::size_t>(size));
        if (file.read(buffer.data() + kept, size) != size) return;
        left -= size;
        // Whole lines only; the part of a line after the last "\n" waits for the next read.
        const std::size_t whole = buffer.rfind('\n') + 1;
        if (whole == 0) continue;
        const std::string_view lines(buffer.data(), whole);
        const std::string_view text = job.Matcher.Prepare(lines, folded);
        std::size_t counted = 0;  // lines are counted up to here
        for (auto at = std::search(text.begin(), text.end(), searcher); at != text.end();
             at = std::search(text.begin() + job.Matcher.NextFrom(at - text.begin()), text.end(), searcher)) {
            const auto offset = static_cast<std::size_t>(at - text.begin());
            line += std::count(lines.begin() + static_cast<qsizetype>(counted),
                               lines.begin() + static_cast<qsizetype>(offset), '\n');
            counted = offset;
            if (const qint64 block = line / perBlock - firstBlock; block < counts.size()) ++counts[block];
        }
        line += std::count(lines.begin() + static_cast<qsizetype>(counted), lines.end(), '\n');
        buffer.erase(0, whole);
        // Blocks before the one the next line falls in are complete.
        if (++reads % kReadsPerReport == 0 || left == 0) {
            const qint64 complete = left == 0 ? blocks : line / perBlock - firstBlock;
            if (complete > reported) {
                report(firstBlock + reported, counts.mid(reported, complete - reported));
                reported = complete;
            }
        }
    }
}

}  // namespace varn
