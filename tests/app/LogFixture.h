#pragma once
// Small item log directories written by the tests, and what the window tests compare
// with: the command line's output, the places of the window's controls.
#include <QByteArray>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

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

// What varn-logsearch writes to stdout for these arguments.
QByteArray CommandLineOutput(const QStringList& args);

// Where every control of a window stands: what a note, a hint or another window must
// leave alone (a tooltip is a window of its own).
QMap<QString, QRect> Geometries(const QWidget& form);

}  // namespace varn::testing
