#pragma once
// Small item log directories written by the tests.
#include <QByteArray>
#include <QString>
#include <QStringList>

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

}  // namespace varn::testing
