// varn-investigation-table: the investigation window's table over many records.
//
//   varn-investigation-table [ROWS]   (default 8000000)
//
// Fills a record store with ROWS records (tests/app/SyntheticRecords.h: one in 50 with a
// warning) in batches as a search hands them over, shows them in the window's table model
// and view, and prints: the time to fill, the peak resident memory, the longest draw after a
// scroll-bar jump (to 200 places spread over the table), and the time "warnings only" and a
// text filter take to be applied over every record.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "RecordStore.h"
#include "RecordTableModel.h"
#include "SyntheticRecords.h"

namespace {

using namespace varn;

double PeakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double FilterSeconds(TRecordTableModel& model, const TRecordFilter& filter) {
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    const auto connection = QObject::connect(&model, &TRecordTableModel::FilterApplied, [&] { done = true; });
    model.SetFilter(filter);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 8'000'000;
    testing::TShownRecords shown(QSize(1100, 700));
    auto& [store, model, view] = shown;

    QElapsedTimer timer;
    timer.start();
    constexpr qint64 kBatch = 1 << 15;
    for (qint64 first = 0; first < rows; first += kBatch) {
        testing::AppendSyntheticRecords(store, model, first, std::min(kBatch, rows - first));
        QCoreApplication::processEvents();
    }
    std::printf("records        %lld (%lld warnings), filled in %.2f s\n", static_cast<long long>(store.Count()),
                static_cast<long long>(store.Warnings()), static_cast<double>(timer.elapsed()) / 1000.0);

    QScrollBar* bar = view.verticalScrollBar();
    std::mt19937 random(7);
    std::vector<qint64> draws;
    for (int jump = 0; jump < 200; ++jump) {
        const int to = std::uniform_int_distribution<int>(0, bar->maximum())(random);
        timer.start();
        bar->setValue(to);
        view.viewport()->repaint();
        draws.push_back(timer.nsecsElapsed());
    }
    std::sort(draws.begin(), draws.end());
    const auto over = std::count_if(draws.begin(), draws.end(), [](qint64 ns) { return ns >= 50'000'000; });
    std::printf("scroll jump    draw: median %.1f ms, 95th %.1f ms, longest %.1f ms, %lld of 200 at 50 ms or more\n",
                static_cast<double>(draws[draws.size() / 2]) / 1e6,
                static_cast<double>(draws[draws.size() * 95 / 100]) / 1e6, static_cast<double>(draws.back()) / 1e6,
                static_cast<long long>(over));
    const double warningsOnly = FilterSeconds(model, TRecordFilter{{}, true, {}});
    std::printf("warnings only  %.3f s, %d rows\n", warningsOnly, model.rowCount());
    const double text = FilterSeconds(model, TRecordFilter{QStringLiteral("gremlin"), false, {}});
    std::printf("text filter    %.3f s, %d rows (\"gremlin\")\n", text, model.rowCount());
    std::printf("peak memory    %.1f MiB\n", PeakMiB());
    return 0;
}
