// varn-investigation-search: times a search in the investigation window as a user runs it.
//
//   varn-investigation-search DIR [NAMES]
//
// Opens the window with DIR in its folders and NAMES ("A,B"; empty: every character) in its
// nickname box, lets it settle (shown and painted), clicks Start and prints the time from
// the click until the search has ended and every record is in the table, the CPU time of
// every thread meanwhile, and the number of records; to compare with `varn-logsearch DIR
// --nick NAMES > file`. It keeps its own settings file and spool folder in a temporary folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "InvestigationWindow.h"

namespace {

// The process's CPU time so far, every thread's, user and system.
long long CpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: varn-investigation-search DIR [NAMES]\n");
        return 2;
    }
    varn::TFormValues values{.Directories = {QString::fromLocal8Bit(argv[1])},
                             .NickName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString()};
    auto* window = new varn::TInvestigationWindow(&values);
    window->show();
    // As a user finds it: shown and painted (its fonts loaded) before the click.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    const long long cpuBefore = CpuMs();
    QElapsedTimer timer;
    timer.start();
    window->StartButton->click();
    while (window->SearchRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("elapsed-ms %lld\ncpu-ms %lld\nrecords %lld\n", static_cast<long long>(timer.elapsed()),
                CpuMs() - cpuBefore, static_cast<long long>(window->Store().Count()));
    window->close();
    return 0;
}
