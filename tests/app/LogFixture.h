#pragma once
// Small item log directories written by the tests, what the window tests compare with
// (the command line's output, the places of the window's controls), and the main window
// each test of a window test case gets afresh.
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#if defined(__linux__)
#include <sys/resource.h>

#include <csignal>
#endif

#include "Dialogs.h"
#include "MainForm.h"
#include "SettingsTestSupport.h"

class QWidget;

namespace varn::testing {

struct TLogLine {
    int Action = 908;
    int ItemType = 80;
    int Amount = 1;
    QString CharName = QStringLiteral("Alice");
    QString CharInfo = QStringLiteral("lvl 40");
    int ItemId = 100;
    QString DateTime = QStringLiteral("12/31/2005 23:59:59");
};

// The line as the game server writes it, in the log's code page (CP1251).
QByteArray LogLine(const TLogLine& line);

// Writes the lines, each ended by CR LF, to dir/name.
void WriteLog(const QString& dir, const QString& name, const QList<QByteArray>& lines);

#if defined(__linux__)
// Files this process writes cannot grow past `bytes` while it lives: a write past it
// fails as on a full disk (EFBIG; the signal that would end the process is ignored).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FOld); }

private:
    rlimit FOld{};
};
#endif

// What varn-logsearch writes to stdout for these arguments.
QByteArray CommandLineOutput(const QStringList& args);

// Where every control of a window stands: what a note, a hint or another window must
// leave alone (a tooltip is a window of its own).
QMap<QString, QRect> Geometries(const QWidget& form);

// A test case of the main window. OpenWindow (from init) gives each test a temporary
// directory for its logs, with the result spool in its "cache" folder, a settings folder of
// its own, dialogs answered in place of modal boxes, and the window shown; CloseWindow
// (from cleanup) lets them go, the window first.
class TWindowTestCase : public QObject {
protected:
    // active: waits until the window has the keyboard focus too, for tests that type.
    void OpenWindow(bool active = false);
    void CloseWindow();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TConfigFolder> FConfig;
    std::unique_ptr<TForm1> FForm;
};

}  // namespace varn::testing
