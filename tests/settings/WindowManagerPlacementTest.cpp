// The real program on an X server of the test's own, under a window manager and under none:
// moved as a user moves it, closed as a user closes it and started again five times in a row,
// the window comes back exactly where it was left, and the settings file stays the same.
// NormPos is checked against the frame the X server reports, not against what Qt believes.
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include "IniFile.h"
#include "SettingsTestSupport.h"
#include "XServer.h"

namespace {

constexpr int kRestarts = 5;
// Generous, for a busy machine and the slow start of a sanitizer build; nothing waits this
// long unless something is wrong.
constexpr int kStartMs = 60'000;
constexpr int kSettleMs = 10'000;
// Where the user drags the window: odd numbers, well inside the 1280x1024 screen.
const QPoint kMovedTo(157, 213);

// "left,top,right,bottom", as NormPos holds a rectangle.
QByteArray EdgesText(const QRect& r) {
    return QByteArray::number(r.left()) + ',' + QByteArray::number(r.top()) + ',' +
           QByteArray::number(r.left() + r.width()) + ',' + QByteArray::number(r.top() + r.height());
}

// The value of the plain NormPos key.
QByteArray StoredNormPos(const QByteArray& settings) {
    const QByteArray key = "NormPos=";
    for (const QByteArray& line : settings.split('\n'))
        if (line.startsWith(key)) return line.mid(key.size());
    return "<no NormPos>";
}

// The server's environment; in a sanitizer build, leaks of system libraries are not the
// program's, and would fail its exit.
QProcessEnvironment ProgramEnvironment(const TXServer& server) {
    QProcessEnvironment environment = server.ClientEnvironment();
    const QString suppressions = QStringLiteral("suppressions=" VARN_LEAK_SUPPRESSIONS);
    const QString options = environment.value(QStringLiteral("LSAN_OPTIONS"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       options.isEmpty() ? suppressions : options + QLatin1Char(':') + suppressions);
    return environment;
}

// One run of the program, from its start until its window is closed.
class TWindowRun {
public:
    explicit TWindowRun(const TXServer& server) : FServer(server) {
        FProcess.setProcessEnvironment(ProgramEnvironment(server));
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        StartChild(FProcess, QStringLiteral(VARN_WORKER_EXE), {});
    }
    ~TWindowRun() {
        if (FProcess.state() == QProcess::NotRunning) return;
        FProcess.kill();
        FProcess.waitForFinished(kSettleMs);
    }

    // Waits for the window to be shown; an empty text when it was.
    QString WaitForWindow() {
        const QDeadlineTimer deadline(kStartMs);
        while (!(FWindow = FServer.WindowOf(FProcess.processId()))) {
            if (FProcess.waitForFinished(20)) return QStringLiteral("the program ended: ") + Output();
            if (deadline.hasExpired()) return QStringLiteral("no window was shown");
        }
        return {};
    }

    QRect Client() const { return FServer.ClientRect(FWindow); }
    QRect Frame() const { return FServer.FrameRect(FWindow); }
    QString Id() const { return QString::number(FWindow); }

    // Closes the window as a user does: Alt+F4 to the window manager, which asks the window
    // to close; with none, the same request straight to the window. An empty text when the
    // program then ended well.
    QString Close(bool windowManager) {
        if (windowManager) {
            const QString failed = FServer.Run(QStringLiteral("xdotool"),
                                              {QStringLiteral("windowactivate"), QStringLiteral("--sync"), Id(),
                                               QStringLiteral("key"), QStringLiteral("alt+F4")},
                                              kStartMs);
            if (!failed.isEmpty()) return failed;
        } else {
            FServer.RequestClose(FWindow);
        }
        if (!FProcess.waitForFinished(kStartMs)) return QStringLiteral("the program did not end");
        if (FProcess.exitStatus() != QProcess::NormalExit || FProcess.exitCode() != 0)
            return QStringLiteral("the program failed: ") + Output();
        return {};
    }

private:
    QString Output() { return QString::fromLocal8Bit(FProcess.readAll()); }

    const TXServer& FServer;
    QProcess FProcess;
    TXWindow FWindow = 0;
};

}  // namespace

class WindowManagerPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void restartsKeepThePlace_data() {
        QTest::addColumn<bool>("windowManager");
        QTest::addColumn<bool>("maximised");  // the restarts open and close it maximised
        QTest::newRow("openbox") << true << false;
        QTest::newRow("openbox, maximised") << true << true;
        QTest::newRow("no window manager") << false << false;
    }
    void restartsKeepThePlace() {
        QFETCH(bool, windowManager);
        QFETCH(bool, maximised);
        TXServer server;
        const QString started = server.Start(kStartMs);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        if (windowManager) {
            const QString managed = server.StartWindowManager(kStartMs);
            QVERIFY2(managed.isEmpty(), qPrintable(managed));
        }
        const QString settingsPath =
            server.ConfigFolder() + QLatin1Char('/') + varn::IniFileNameFor(QStringLiteral(VARN_WORKER_EXE));

        // First run: the frame at the designed place; the user drags the window and closes it.
        QRect leftClient;
        QRect leftFrame;
        QByteArray saved;
        {
            TWindowRun run(server);
            const QString shown = run.WaitForWindow();
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            QTRY_COMPARE_WITH_TIMEOUT(run.Frame().topLeft(), kDesigned, kSettleMs);
            const QString moved = server.Run(QStringLiteral("xdotool"),
                                             {QStringLiteral("windowmove"), run.Id(),
                                              QString::number(kMovedTo.x()), QString::number(kMovedTo.y())},
                                             kStartMs);
            QVERIFY2(moved.isEmpty(), qPrintable(moved));
            QTRY_VERIFY_WITH_TIMEOUT(run.Frame().topLeft() != kDesigned, kSettleMs);
            leftClient = run.Client();
            leftFrame = run.Frame();
            const QString closed = run.Close(windowManager);
            QVERIFY2(closed.isEmpty(), qPrintable(closed));
            saved = ReadBytes(settingsPath);
            QCOMPARE(StoredNormPos(saved), EdgesText(leftFrame));
        }
        // A frame lies round the client area when there is a window manager.
        QCOMPARE(leftFrame.contains(leftClient) && leftFrame != leftClient, windowManager);
        if (maximised) {
            saved.replace("\nShowCmd=1\n", "\nShowCmd=3\n");
            WriteBytes(settingsPath, saved);
        }

        for (int restart = 1; restart <= kRestarts; ++restart) {
            qInfo("restart %d", restart);
            TWindowRun run(server);
            const QString shown = run.WaitForWindow();
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            if (!maximised) {
                QTRY_COMPARE_WITH_TIMEOUT(run.Client(), leftClient, kSettleMs);
                QCOMPARE(run.Frame(), leftFrame);
            }
            const QString closed = run.Close(windowManager);
            QVERIFY2(closed.isEmpty(), qPrintable(closed));
            QCOMPARE(ReadBytes(settingsPath), saved);
        }
    }
};

QTEST_GUILESS_MAIN(WindowManagerPlacementTest)
#include "WindowManagerPlacementTest.moc"
