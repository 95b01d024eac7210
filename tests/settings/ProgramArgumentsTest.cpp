// The window's command line: --help and --version answer on stdout without a display; a
// wrong argument is a usage error; DIR fills the directory box, taking the place of the
// restored one, and is kept as a typed directory is (the real program, on an X server).
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "IniFile.h"
#include "SettingsTestSupport.h"
#include "WindowArguments.h"
#include "XServer.h"

using varn::TWindowArguments;
using TAction = TWindowArguments::TAction;

namespace {

// One minute bounds each run of the program, the X server's start and the wait for the window.
constexpr int kStartMs = 60'000;

struct TOutcome {
    // Stays -1 when the program did not end in time or did not exit normally.
    int Status = -1;
    QString Out, Err;
};

// Starts the built program with args in the given environment and waits up to kStartMs; on a
// timeout it returns -1 with "did not end" as its error text, otherwise the exit status and both
// streams, decoded as local 8-bit text.
TOutcome RunProgram(const QStringList& args, const QProcessEnvironment& environment) {
    QProcess program;
    program.setProcessEnvironment(environment);
    StartChild(program, QStringLiteral(VARN_WORKER_EXE), args);
    if (!program.waitForFinished(kStartMs)) return {-1, {}, QStringLiteral("did not end")};
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

// An environment in which no window can be shown: the program must answer without one.
QProcessEnvironment NoDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // With xcb asked for and no display named, any attempt to show a window fails, so a passing
    // run shows that the answer came before a display was needed.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QByteArray StoredDirectory(const QByteArray& settings) {
    for (const QByteArray& line : settings.split('\n'))
        if (line.startsWith("LogOpenDir_Text=")) return line.mid(16);
    return "<none>";
}

}  // namespace

class ProgramArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("text");  // a part of it
        QTest::addColumn<bool>("investigate");
        const auto row = [](const char* name, QStringList args, TAction action, QString dir, QString text,
                            bool investigate = false) {
            // The action goes in as an int, so the column is a plain int type.
            QTest::newRow(name) << args << int(action) << dir << text << investigate;
        };
        row("none", {}, TAction::OpenWindow, {}, {});
        row("a directory", {"/srv/logs"}, TAction::OpenWindow, "/srv/logs", {});
        // "--" ends the options, so "-logs" is taken as the directory, as a lone "-" is in the
        // next row.
        row("a directory that begins with -", {"--", "-logs"}, TAction::OpenWindow, "-logs", {});
        row("a lone -", {"-"}, TAction::OpenWindow, "-", {});
        row("help", {"--help"}, TAction::Help, {}, "Usage: VarnWorker [--investigate] [DIR]\n");
        // -h still gives help after a directory, and the directory is not kept.
        row("-h, after a directory", {"/srv/logs", "-h"}, TAction::Help, {}, "Usage: VarnWorker [--investigate] [DIR]\n");
        row("version", {"--version"}, TAction::Version, {}, "VarnWorker " VARN_VERSION "\n");
        // After "--", "--help" is a directory, not a request for help.
        row("help after --", {"--", "--help"}, TAction::OpenWindow, "--help", {});
        row("unknown option", {"--bogus", "/srv/logs"}, TAction::UsageError, {},
            "VarnWorker: unknown option \"--bogus\"\nTry \"VarnWorker --help\".\n");
        // -V is not taken as --version.
        row("-V", {"-V"}, TAction::UsageError, {}, "unknown option \"-V\"");
        row("two directories", {"/a", "/b"}, TAction::UsageError, {}, "VarnWorker: one DIR at most, not 2\n");
        row("investigate", {"--investigate"}, TAction::OpenWindow, {}, {}, true);
        // --investigate may come after the directory as well as before it.
        row("investigate a directory", {"/srv/logs", "--investigate"}, TAction::OpenWindow, "/srv/logs", {}, true);
        row("--investigate after --", {"--", "--investigate"}, TAction::OpenWindow, "--investigate", {});
        row("investigate two directories", {"--investigate", "/a", "/b"}, TAction::UsageError, {},
            "one DIR at most, not 2");
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, directory);
        QFETCH(QString, text);
        QFETCH(bool, investigate);
        const TWindowArguments parsed = varn::ParseWindowArguments(args, QStringLiteral("VarnWorker"));
        QCOMPARE(int(parsed.Action), action);
        QCOMPARE(parsed.Investigate, investigate);
        QCOMPARE(parsed.Directory, directory);
        // Text need only contain the row's text, but it must be empty exactly when the row expects
        // none, so no row that opens the window may have any text.
        QVERIFY2(parsed.Text.contains(text), qPrintable(parsed.Text));
        QCOMPARE(parsed.Text.isEmpty(), text.isEmpty());
    }

    void helpAndVersionWithoutDisplay() {
        const TOutcome help = RunProgram({QStringLiteral("--help")}, NoDisplay());
        QCOMPARE(help.Status, 0);
        // Help exits 0, begins with the usage line, names --version and leaves stderr empty.
        QVERIFY2(help.Out.startsWith(QStringLiteral("Usage: VarnWorker [--investigate] [DIR]\n")), qPrintable(help.Out));
        QVERIFY(help.Out.contains(QStringLiteral("--version")));
        QCOMPARE(help.Err, QString());
        // Qt's options before it do not hide it.
        QCOMPARE(RunProgram({QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-h")}, NoDisplay()).Out,
                 help.Out);
        const TOutcome version = RunProgram({QStringLiteral("--version")}, NoDisplay());
        QCOMPARE(version.Status, 0);
        // Version gives the name, VARN_VERSION and a licence line, and nothing else.
        QCOMPARE(version.Out, QStringLiteral("VarnWorker " VARN_VERSION "\nLicense: MIT\n"));
        QCOMPARE(version.Err, QString());
    }

    void usageErrors() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform needs no display, so these runs fail only on their arguments.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QTemporaryDir runtime;  // else Qt has a word of its own on stderr
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const QStringList& args : {QStringList{"--bogus"}, QStringList{"/a", "/b"}}) {
            const TOutcome r = RunProgram(args, environment);
            // A usage error exits with status 2, writes nothing to stdout, and on stderr names the
            // program and points to --help.
            QCOMPARE(r.Status, 2);
            QCOMPARE(r.Out, QString());
            QVERIFY2(r.Err.startsWith(QStringLiteral("VarnWorker: ")) && r.Err.contains(QStringLiteral("--help")),
                     qPrintable(r.Err));
        }
    }

    void directoryFillsTheBox_data() {
        QTest::addColumn<bool>("relative");
        QTest::newRow("absolute") << false;
        QTest::newRow("relative to the working folder") << true;
    }
    void directoryFillsTheBox() {
        // The directory given takes the place of the one the settings restore; closed, the
        // window keeps it as it keeps a typed one.
        QFETCH(bool, relative);
        // Start returns an empty string when the server is up, and otherwise the reason it is not.
        TXServer server;
        const QString started = server.Start(kStartMs);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QTemporaryDir logs;
        QVERIFY(QDir(logs.path()).mkdir(QStringLiteral("Мои логи")));  // any characters
        const QString dir = logs.path() + QStringLiteral("/Мои логи");
        // The settings file goes in the server's config folder under the name IniFileNameFor gives
        // the program, and holds /restored/before, so the argument must take the place of a
        // restored directory.
        const QString settingsPath =
            server.ConfigFolder() + u'/' + varn::IniFileNameFor(QStringLiteral(VARN_WORKER_EXE));
        QVERIFY(QDir().mkpath(server.ConfigFolder()));
        WriteBytes(settingsPath, "[TForm1]\nLogOpenDir_Text=/restored/before\n");

        QProcess program;
        QProcessEnvironment environment = server.ClientEnvironment();
        environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" VARN_LEAK_SUPPRESSIONS));
        program.setProcessEnvironment(environment);
        // In the relative case the program starts inside the logs folder and is given only the
        // folder's name, yet the stored value must be the absolute path.
        if (relative) program.setWorkingDirectory(logs.path());
        StartChild(program, QStringLiteral(VARN_WORKER_EXE), {relative ? QStringLiteral("Мои логи") : dir});
        TXWindow window = 0;
        const QDeadlineTimer deadline(kStartMs);
        // Polls every 20 ms for a window owned by the child's process until the deadline; if the
        // child ends first, the test fails with its stderr.
        while (!(window = server.WindowOf(program.processId())) && !deadline.hasExpired())
            QVERIFY2(!program.waitForFinished(20), program.readAllStandardError().constData());
        QVERIFY(window);
        // The window is closed through the X server, and the program must then exit 0.
        server.RequestClose(window);
        QVERIFY(program.waitForFinished(kStartMs));
        QCOMPARE(program.exitCode(), 0);
        // The stored directory is read as UTF-8 so that the non-Latin name compares whole.
        QCOMPARE(QString::fromUtf8(StoredDirectory(ReadBytes(settingsPath))), dir);
    }
};

QTEST_GUILESS_MAIN(ProgramArgumentsTest)
#include "ProgramArgumentsTest.moc"
