/*
 * Builds item-log lines in the log's code page, writes them as CR LF files, runs varn-logsearch
 * for the output a test compares with, records control geometries, and gives each window test a
 * fresh window. OpenWindow sets the cache variables and creates the helpers before the window, and
 * CloseWindow releases them in reverse order, the window first.
 */
#include "LogFixture.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include "CodePage.h"

namespace varn::testing {

QByteArray LogLine(const TLogLine& line) {
    // Twenty-seven comma-separated columns, "0" unless set, so the defaults give "12/31/2005
    // 23:59:59,908,0,…,Alice,lvl 40,100".
    QStringList columns(27, QStringLiteral("0"));
    columns[0] = line.DateTime;
    columns[1] = QString::number(line.Action);
    columns[9] = columns[10] = columns[24] = columns[25] = QString();
    columns[19] = QString::number(line.ItemType);
    columns[20] = QString::number(line.Amount);
    columns[22] = line.CharName;
    columns[23] = line.CharInfo;
    columns[26] = QString::number(line.ItemId);
    return QByteArray::fromStdString(
        TCodePage::Default().FromUtf8(columns.join(u',').toUtf8().toStdString()));
}

void WriteLog(const QString& dir, const QString& name, const QList<QByteArray>& lines) {
    QFile file(dir + u'/' + name);
    // qFatal aborts the whole test run, not only the current test.
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file.fileName()));
    for (const QByteArray& line : lines) file.write(line + "\r\n");
}

QByteArray CommandLineOutput(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(VARN_LOGSEARCH_EXE), args);
    // Generous: under wine on a loaded machine one start once took more than 20 s.
    if (!cli.waitForFinished(120000)) return "<did not finish> " + cli.readAllStandardError();
    return cli.readAllStandardOutput();
}

QMap<QString, QRect> Geometries(const QWidget& form) {
    QMap<QString, QRect> places;
    for (const QWidget* w : form.findChildren<QWidget*>())
        if (!w->isWindow() && !w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_")))
            places.insert(w->objectName(), w->geometry());
    return places;
}

void TWindowTestCase::OpenWindow(bool active) {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Set before TForm1 exists, so the result spool goes into this test's temporary folder.
    qputenv("XDG_CACHE_HOME", (FDir->path() + "/cache").toUtf8());
    qputenv("LOCALAPPDATA", (FDir->path() + "/cache").toUtf8());  // on Windows
    FDialogs = std::make_unique<TScriptedDialogs>();
    FConfig = std::make_unique<TConfigFolder>();
    FForm = std::make_unique<TForm1>();
    FForm->show();
    if (active) {
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    } else {
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
}

void TWindowTestCase::CloseWindow() {
    // The window goes first, since it may still use the settings, dialogs and folder.
    FForm.reset();
    FConfig.reset();
    FDialogs.reset();
    FDir.reset();
}

}  // namespace varn::testing
