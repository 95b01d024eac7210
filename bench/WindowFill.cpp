// varn-windowfill: times the window's search the way a user runs it, and watches the
// event loop while it runs.
//
//   varn-windowfill DIR [--nick NAME] [--close-after MS] [--dump FILE] [--batch LINES] [--scroll] [--find TEXT]
//                       [--show-log-line]
//
// Builds the real window, puts DIR and NAME in its boxes and clicks Start. A 10 ms timer
// runs beside the search; the longest gap between two of its ticks is the longest time
// the window could not answer. Without --close-after it waits for the search to end and
// prints the time from the click until the result box holds every line, with the count.
// With --close-after it closes the window that long after Start, as a user would, and
// prints the CLOCK_MONOTONIC time of the close on stdout ("close-at SECONDS"), so that the
// caller can measure the time to the process's exit. --dump writes the result box's text
// to FILE (UTF-8, a "\n" after every line), to compare with varn-logsearch's output.
// --batch sets the most lines one batch brings to the result box, to try other settings.
// --scroll, once the search has ended, times what a user does in the result box (keys,
// the scroll bar, Select All), each with the repaint it causes, and prints the longest.
// --find, once the search has ended, types TEXT into the find bar as one paste and prints
// the time until the first match is shown and until all matches are counted.
// --show-log-line, once the search has ended, shows the log line behind the last result
// line with an origin, as the menu's Show Log Line does, and prints the time and the place.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <ctime>
#include <string_view>

#include "LogLineDialog.h"
#include "MainForm.h"
#include "ResultView.h"

namespace {

struct TOptions {
    QString Dir;
    QString Nick;
    int CloseAfterMs = -1;
    QString Dump;
    int BatchLines = 0;  // 0: the window's own setting
    QString Find;
    bool Scroll = false;
    bool ShowLogLine = false;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: varn-windowfill DIR [--nick NAME] [--close-after MS] [--dump FILE] [--batch LINES] [--scroll] [--find TEXT] [--show-log-line]\n");
    std::exit(2);
}

TOptions ParseOptions(const QStringList& args) {
    TOptions options;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--nick" && i + 1 < args.size()) options.Nick = args[++i];
        else if (args[i] == "--close-after" && i + 1 < args.size()) options.CloseAfterMs = args[++i].toInt();
        else if (args[i] == "--dump" && i + 1 < args.size()) options.Dump = args[++i];
        else if (args[i] == "--batch" && i + 1 < args.size()) options.BatchLines = args[++i].toInt();
        else if (args[i] == "--find" && i + 1 < args.size()) options.Find = args[++i];
        else if (args[i] == "--scroll") options.Scroll = true;
        else if (args[i] == "--show-log-line") options.ShowLogLine = true;
        else if (options.Dir.isEmpty() && !args[i].startsWith("--")) options.Dir = args[i];
        else Usage();
    }
    if (options.Dir.isEmpty()) Usage();
    return options;
}

double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The longest time between two ticks of a 10 ms timer: how long the event loop stalled.
class TStallWatch : public QObject {
public:
    TStallWatch() {
        FTimer.setTimerType(Qt::PreciseTimer);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const qint64 gap = FSince.restart();
            if (gap > FLongest) {
                FLongest = gap;
                FLongestEnd = FStart.elapsed();
            }
            if (gap > 50) ++FOver50;
            ++FTicks;
        });
    }
    void Start() {
        FStart.start();
        FSince.start();
        FTimer.start(10);
    }
    qint64 LongestMs() const { return FLongest; }
    qint64 LongestEndMs() const { return FLongestEnd; }  // when it ended, from Start
    qint64 Ticks() const { return FTicks; }
    qint64 GapsOver50Ms() const { return FOver50; }

private:
    QTimer FTimer;
    QElapsedTimer FStart, FSince;
    qint64 FLongest = 0, FLongestEnd = 0;
    qint64 FTicks = 0, FOver50 = 0;
};

// Each step as a user takes it in the result box, with its repaint; prints the times.
void TimeScrolling(varn::TResultView& box) {
    const auto key = [&box](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(&box, &press);
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"ctrl+home", [&] { key(Qt::Key_Home, Qt::ControlModifier); }},
        {"page-down", [&] { key(Qt::Key_PageDown); }},
        {"down", [&] { key(Qt::Key_Down); }},
        {"bar-to-middle", [&] { box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum() / 2); }},
        {"page-up", [&] { key(Qt::Key_PageUp); }},
        {"ctrl+end", [&] { key(Qt::Key_End, Qt::ControlModifier); }},
        {"select-all", [&] { key(Qt::Key_A, Qt::ControlModifier); }},
        {"ctrl+home-selected", [&] { key(Qt::Key_Home, Qt::ControlModifier); }},
    };
    qint64 longest = 0;
    std::printf("scroll-ms");
    for (const auto& [name, step] : steps) {
        QElapsedTimer t;
        t.start();
        step();
        box.viewport()->repaint();
        longest = std::max(longest, t.elapsed());
        std::printf(" %s %lld", name, static_cast<long long>(t.elapsed()));
    }
    std::printf(" longest %lld\n", static_cast<long long>(longest));
    std::fflush(stdout);
}

// Show Log Line on the last result line that has an origin (a warning's empty line has one).
void TimeShowLogLine(varn::TForm1& form) {
    const varn::TResultView& box = *form.LogResult;
    QElapsedTimer t;
    t.start();
    qint64 line = box.LineCount() - 1;
    while (line >= 0 && !box.Store().Origin(line)) --line;
    if (line < 0) return (void)std::printf("show-log-line none\n");
    form.Results().ShowLogLine(line);
    const varn::TLogLineDialog& dialog = *form.Results().LogLineDialog();
    std::printf("show-log-line-ms %lld result-line %lld file %s line %s bytes %lld\n", static_cast<long long>(t.elapsed()),
                static_cast<long long>(line), qPrintable(dialog.FileBox->text()), qPrintable(dialog.LineNumberBox->text()),
                static_cast<long long>(dialog.LogLineText().toUtf8().size()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The window saves its settings at close; keep the user's own settings file out of it.
    const QByteArray configDir = QDir::temp().filePath(QStringLiteral("varn-windowfill-config")).toLocal8Bit();
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) qputenv("XDG_CONFIG_HOME", configDir);
    QApplication app(argc, argv);
    const TOptions options = ParseOptions(QCoreApplication::arguments());

    varn::TForm1 Form1;
    Form1.show();
    Form1.LogOpenDir->setText(options.Dir);
    Form1.LogCharName->setText(options.Nick);
    if (options.BatchLines > 0) Form1.SearchTuning.MaxPendingLines = options.BatchLines;

    TStallWatch watch;
    QElapsedTimer clock;
    QTimer::singleShot(200, &Form1, [&] {  // once the window is on the screen
        watch.Start();
        clock.start();
        Form1.Button5->click();
        if (options.CloseAfterMs >= 0) {
            QTimer::singleShot(options.CloseAfterMs, &Form1, [&] {
                std::printf("close-at %.6f search-running %d longest-stall-ms %lld\n", MonotonicSeconds(),
                            Form1.SearchRunning() ? 1 : 0, static_cast<long long>(watch.LongestMs()));
                std::fflush(stdout);
                Form1.close();
            });
            return;
        }
        // The search has ended when Start comes back; its last lines are then in the box.
        auto* poll = new QTimer(&Form1);
        QObject::connect(poll, &QTimer::timeout, &Form1, [&, poll] {
            if (Form1.SearchRunning()) return;
            poll->stop();
            const qint64 elapsed = clock.elapsed();
            const qint64 lines = Form1.LogResult->LineCount();
            std::printf("elapsed-ms %lld lines %lld longest-stall-ms %lld (ended at %lld ms) ticks %lld gaps-over-50-ms %lld\n",
                        static_cast<long long>(elapsed), static_cast<long long>(lines),
                        static_cast<long long>(watch.LongestMs()), static_cast<long long>(watch.LongestEndMs()),
                        static_cast<long long>(watch.Ticks()), static_cast<long long>(watch.GapsOver50Ms()));
            std::fflush(stdout);
            if (!options.Dump.isEmpty()) {
                const varn::TLineStore& store = Form1.LogResult->Store();
                QFile out(options.Dump);
                QString error;
                if (!out.open(QIODevice::WriteOnly) ||
                    (store.Spool() && !varn::TLineStore::CopySpool(*store.Spool(), store.ByteSize(), out, error)))
                    std::fprintf(stderr, "varn-windowfill: cannot write %s\n", qPrintable(options.Dump));
            }
            if (options.Scroll) TimeScrolling(*Form1.LogResult);
            if (options.ShowLogLine) TimeShowLogLine(Form1);
            if (options.Find.isEmpty()) return QApplication::quit();
            // Find: the time to the first match shown, and to "k of N" with N counted.
            auto* found = new QTimer(&Form1);
            clock.restart();
            Form1.FindBar->Open();
            Form1.FindBar->TextBox->setText(options.Find);
            QObject::connect(found, &QTimer::timeout, &Form1, [&, found, first = qint64(-1)]() mutable {
                if (first < 0 && Form1.FindBar->CurrentLine() >= 0) first = clock.elapsed();
                if (Form1.FindBar->Busy()) return;
                found->stop();
                std::printf("find-first-ms %lld find-count-ms %lld count \"%s\" longest-stall-ms %lld\n",
                            static_cast<long long>(first), static_cast<long long>(clock.elapsed()),
                            qPrintable(Form1.FindBar->CountLabel->text()), static_cast<long long>(watch.LongestMs()));
                std::fflush(stdout);
                QApplication::quit();
            });
            found->start(1);
        });
        poll->start(1);
    });
    return app.exec();
}
