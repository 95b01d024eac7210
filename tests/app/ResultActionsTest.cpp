// What the window does with its results: Ctrl+F, saving them (the command line's bytes,
// atomically), stopping a search, Enter in the search boxes, and a spool that cannot be
// written.
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

#include "Dialogs.h"
#include "LogFixture.h"
#include "MainForm.h"
#include "ResultView.h"
#include "SettingsTestSupport.h"

using namespace varn;
using namespace varn::testing;

namespace {

// Small batches and a short queue keep a search of a few thousand lines running a while.
constexpr TSearchTuning kShortQueue{.FlushIntervalMs = 10, .MaxPendingLines = 20};

// Types text key by key, each key with its character (keyClicks knows ASCII only).
void Type(QWidget* box, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}


}  // namespace

class ResultActionsTest : public TWindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveEqualsCommandLine();
    void typedExampleSearchSavedAsCommandLine_data();
    void typedExampleSearchSavedAsCommandLine();
    void saveRemembersFolderAndCancel();
    void failedSaveKeepsOldFile();
    void saveToDevice();
    void suggestedFileName_data();
    void suggestedFileName();
    void stopKeepsLines();
    void stoppedSearchSaysPartial();
    void saveDuringSearchAsks();
    void itemTypeHint();
    void escapeClosesFindBarFirst();
    void enterStarts_data();
    void enterStarts();
    void enterDuringSearchOffersNewSearch();
    void spoolWriteFailureStopsSearch();

private:
    void WriteManyLines(int count);
    void Save(const QString& path);
};

void ResultActionsTest::init() { OpenWindow(true); }

void ResultActionsTest::cleanup() { CloseWindow(); }

void ResultActionsTest::WriteManyLines(int count) {
    QList<QByteArray> lines;
    for (int i = 1; i <= count; ++i) lines.append(LogLine({.ItemId = i}));
    QVERIFY(QDir(FDir->path()).mkpath("logs"));
    WriteLog(FDir->path() + "/logs", QStringLiteral("big_cached.log"), lines);
    FForm->LogOpenDir->setText(FDir->path() + "/logs");
}

void ResultActionsTest::Save(const QString& path) {
    FDialogs->Answer(path);
    QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Saving(), 20000);
}

void ResultActionsTest::saveEqualsCommandLine() {
    // The window's Save writes what varn-logsearch writes for the same search.
    const QString logs = FDir->path() + "/logs";
    QVERIFY(QDir().mkpath(logs));
    WriteLog(logs, QStringLiteral("b_cached.log"),
             {LogLine({.CharName = QStringLiteral("Вася"), .ItemId = 7}),
              LogLine({.ItemType = 57, .Amount = 500, .CharName = QStringLiteral("Вася"), .ItemId = 9}),
              LogLine({.Action = 906, .CharName = QStringLiteral("Petya"), .ItemId = 7}),
              LogLine({.Action = 906, .ItemType = 57, .Amount = 500, .CharName = QStringLiteral("Bob"), .ItemId = 10})});
    WriteLog(logs, QStringLiteral("A_Cached.LOG"), {LogLine({.Action = 901, .CharName = QStringLiteral("Вася")})});
    FForm->LogOpenDir->setText(logs);
    FForm->LogCharName->setText(QStringLiteral("вася"));
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);

    const QByteArray expected = CommandLineOutput({logs, QStringLiteral("--nick"), QStringLiteral("вася")});
    QVERIFY2(expected.count('\n') >= 6, expected.constData());  // names, reports and a warning
    const QString path = FDir->path() + "/saved.txt";
    Save(path);
    QCOMPARE(ReadBytes(path), expected);
    const TDialogRequest& request = FDialogs->Requests().last();
    QCOMPARE(request.Kind, TDialogRequest::TKind::SaveFile);
    QCOMPARE(request.Caption, QStringLiteral("Save Results"));  // a whole result: no note
    QCOMPARE(request.FileName, QStringLiteral("вася_%1.txt").arg(QDate::currentDate().toString(Qt::ISODate)));
    QVERIFY(FDialogs->Messages().isEmpty());

    // After Clear: an empty file.
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    Save(path);
    QCOMPARE(ReadBytes(path), QByteArray());
}

void ResultActionsTest::typedExampleSearchSavedAsCommandLine_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("types");
    QTest::newRow("Latin nickname") << "Stalker" << "";
    QTest::newRow("Cyrillic nickname and types") << "ведьма" << "57,365";
}

void ResultActionsTest::typedExampleSearchSavedAsCommandLine() {
    // As a user does it: the examples' folder typed as the system writes paths (a drive and
    // backslashes on Windows), a nickname, Enter, Ctrl+S: the command line's bytes.
    QFETCH(QString, nick);
    QFETCH(QString, types);
    const QString examples =
        QDir::toNativeSeparators(QFileInfo(QStringLiteral(VARN_EXAMPLE_LOGS)).absoluteFilePath());
    Type(FForm->LogOpenDir, examples);
    Type(FForm->LogItemType, types);
    Type(FForm->LogCharName, nick);
    QTest::keyClick(FForm->LogCharName, Qt::Key_Return);
    QVERIFY(FForm->SearchRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);
    const QString path = FDir->path() + "/saved.txt";
    Save(path);
    QVERIFY(FDialogs->Messages().isEmpty());

    QStringList args{examples, QStringLiteral("--nick"), nick};
    if (!types.isEmpty()) args << QStringLiteral("--types") << types;
    const QByteArray expected = CommandLineOutput(args);
    QVERIFY2(expected.count('\n') >= 3, expected.constData());  // names and reports
    QCOMPARE(ReadBytes(path), expected);
}

void ResultActionsTest::saveRemembersFolderAndCancel() {
    // The first save starts in the documents folder (the home folder where there is none),
    // never in the folder the program was started from; later ones where the last went.
    QVERIFY(FForm->LogResult->AppendLines("one\ntwo\n"));
    const QString out = FDir->path() + "/out";
    QVERIFY(QDir().mkpath(out));
    const auto lastStart = [this] { return FDialogs->Requests().last().Directory; };
#ifdef Q_OS_WIN
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QFileInfo(documents).isDir());
#else
    // A home of the test's own: the documents folder is its Documents, once there is one.
    const QByteArray home = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    const QString documents = FDir->path() + "/home/Documents";
    QVERIFY(QDir().mkpath(FDir->path() + "/home"));
    qputenv("HOME", (FDir->path() + "/home").toUtf8());
    Save(QString());
    QCOMPARE(lastStart(), FDir->path() + "/home");
    QVERIFY(QDir().mkpath(documents));
#endif
    Save(QString());
    QCOMPARE(lastStart(), documents);
    QVERIFY(lastStart() != QDir::currentPath());

    Save(out + "/a.txt");
    Save(QString());  // Cancel: nothing written, nothing kept
    QCOMPARE(lastStart(), out);
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"a.txt"});
    QCOMPARE(ReadBytes(out + "/a.txt"), QByteArray("one\ntwo\n"));

    // Kept for the next run in a section of its own; [TForm1] has only the window's keys.
    FForm.reset();
    const TIniFile ini(FConfig->IniPath());
    QCOMPARE(ini.ReadString("SaveResults", "Folder", ""), out.toStdString());
    QVERIFY(ini.ReadValue("TForm1", "LogOpenDir_Text"));
    QVERIFY(!ini.ReadValue("TForm1", "Folder"));
    FForm = std::make_unique<TForm1>();
    FForm->show();
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QVERIFY(FForm->LogResult->AppendLines("three\n"));
    Save(QString());
    QCOMPARE(lastStart(), out);
    // A folder that is gone since: the documents folder again.
    QVERIFY(QDir(out).removeRecursively());
    Save(QString());
    QCOMPARE(lastStart(), documents);
}

void ResultActionsTest::failedSaveKeepsOldFile() {
    // A folder that does not exist: the system's reason, nothing written.
    QVERIFY(FForm->LogResult->AppendLines(QByteArray(100, 'n') + '\n'));
    const QString missing = FDir->path() + "/no-such-folder/out.txt";
    Save(missing);
    QCOMPARE(FDialogs->Messages().size(), 1);
    QVERIFY2(FDialogs->Messages()[0].startsWith(
                 QStringLiteral("Cannot save the results to \"%1\". ").arg(QDir::toNativeSeparators(missing))),
             qPrintable(FDialogs->Messages()[0]));
    QVERIFY(FDialogs->Messages()[0].size() > missing.size() + 32);  // a reason follows
    QVERIFY(!QFile::exists(missing));
#if defined(__linux__)
    // A write that fails half way (a full disk): the old file stays as it was.
    const QString path = FDir->path() + "/old.txt";
    WriteBytes(path, "the old file\n");
    QVERIFY(FForm->LogResult->AppendLines((QByteArray(50000, 'x') + '\n').repeated(4)));
    FDialogs->Clear();
    {
        const TFileSizeLimit limit(64 * 1024);
        Save(path);
    }
    // The system's reason, not "Unknown error".
    const QString fileTooLarge =
        QStringLiteral("Cannot save the results to \"%1\". %2").arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(FDialogs->Messages(), QStringList{fileTooLarge});
    QCOMPARE(ReadBytes(path), QByteArray("the old file\n"));
    QCOMPARE(QDir(FDir->path()).entryList({"old.txt*"}, QDir::Files | QDir::Hidden), QStringList{"old.txt"});

    // Results smaller than a write buffer fail as well, and are not saved cut short.
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    QVERIFY(FForm->LogResult->AppendLines(QByteArray(10000, 's') + '\n'));
    FDialogs->Clear();
    {
        const TFileSizeLimit limit(4096);
        Save(path);
    }
    QCOMPARE(FDialogs->Messages(), QStringList{fileTooLarge});
    QCOMPARE(ReadBytes(path), QByteArray("the old file\n"));
#endif
}

void ResultActionsTest::saveToDevice() {
#if defined(__linux__)
    // A device is written as it is, never replaced by a file: a full device is a full disk.
    // Where this test may make devices (as root), it saves to its own, so that a fault here
    // never replaces the system's; elsewhere the system's cannot be replaced anyway.
    const auto device = [&](const char* name, unsigned minor) {
        const QString own = FDir->path() + u'/' + QLatin1String(name);
        if (::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, makedev(1, minor)) == 0) return own;
        return QStringLiteral("/dev/") + QLatin1String(name);
    };
    const QString full = device("full", 7), null = device("null", 3);
    struct stat before{};
    if (::stat(QFile::encodeName(full).constData(), &before) != 0 || !S_ISCHR(before.st_mode)) QSKIP("no full device");
    QVERIFY(FForm->LogResult->AppendLines("a line\n"));
    Save(full);
    QCOMPARE(FDialogs->Messages(),
             QStringList{QStringLiteral("Cannot save the results to \"%1\". %2")
                             .arg(full, QString::fromLocal8Bit(std::strerror(ENOSPC)))});
    struct stat after{};
    QCOMPARE(::stat(QFile::encodeName(full).constData(), &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
    QCOMPARE(after.st_rdev, before.st_rdev);
    QVERIFY(QDir(QFileInfo(full).path()).entryList({QStringLiteral("full?*")}, QDir::AllEntries | QDir::System).isEmpty());
    // A null device takes them without a word.
    FDialogs->Clear();
    Save(null);
    QVERIFY(FDialogs->Messages().isEmpty());
    QCOMPARE(::stat(QFile::encodeName(null).constData(), &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
#else
    QSKIP("Linux devices");
#endif
}

void ResultActionsTest::suggestedFileName_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nickname") << "Stalker" << "80" << "Stalker_2026-11-03.txt";
    QTest::newRow("trimmed, Cyrillic") << " Ведьма " << "" << "Ведьма_2026-11-03.txt";
    QTest::newRow("item types") << "" << "80,2626, 365" << "items_80_2626_365_2026-11-03.txt";
    QTest::newRow("nothing") << "" << " " << "results_2026-11-03.txt";
    QTest::newRow("unsafe characters") << "a/b\\c:d*e?f\"g<h>i|j k" << "" << "a_b_c_d_e_f_g_h_i_j_k_2026-11-03.txt";
    QTest::newRow("leading dot") << "..x" << "" << "_..x_2026-11-03.txt";
    QTest::newRow("leading dash") << "-x" << "" << "_-x_2026-11-03.txt";
    QTest::newRow("long") << QString(100, u'n') << "" << QString(64, u'n') + "_2026-11-03.txt";
}

void ResultActionsTest::suggestedFileName() {
    QFETCH(QString, nick);
    QFETCH(QString, types);
    QFETCH(QString, expected);
    QCOMPARE(TForm1::SuggestedFileName(nick, types, QDate(2026, 11, 3)), expected);
}

void ResultActionsTest::stopKeepsLines() {
    // Esc stops a running search: the lines so far stay, the bar keeps its place, Start is back.
    FForm->SearchTuning = kShortQueue;
    constexpr int kLines = 200000;  // far more than come in before the stop
    WriteManyLines(kLines);
    FForm->StopSearch();  // no search: nothing happens
    QVERIFY(!FForm->SearchRunning());
    QCOMPARE(FForm->LogResult->LineCount(), 0);

    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(FForm->LogResult->LineCount() > 50);
    QTest::keyClick(FForm->LogCharName, Qt::Key_Escape);
    QTRY_VERIFY(!FForm->SearchRunning());
    const qint64 kept = FForm->LogResult->LineCount();
    QVERIFY(kept > 50);
    QVERIFY(kept < kLines);
    QVERIFY(FForm->Button5->isEnabled());
    QCOMPARE(FForm->ProgressBar->value(), 0);  // the one file was not done
    QCOMPARE(FForm->LogResult->LineText(0), QStringLiteral("big_cached.log"));
    QVERIFY(FDialogs->Messages().isEmpty());
    QTest::qWait(100);
    QCOMPARE(FForm->LogResult->LineCount(), kept);  // nothing comes after the stop
}

void ResultActionsTest::stoppedSearchSaysPartial() {
    // A stopped search says its results are partial, beside the progress bar: no control
    // moves, the caption stays, the result box gets no line; the save dialog says so too.
    // A search that ends by itself, and Clear, take the note away.
    FForm->SearchTuning = kShortQueue;
    WriteManyLines(200000);
    const QMap<QString, QRect> places = Geometries(*FForm);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(FForm->LogResult->LineCount() > 50);
    QVERIFY(FForm->SearchState->text().isEmpty());
    QTest::keyClick(FForm->LogCharName, Qt::Key_Escape);
    QTRY_VERIFY(!FForm->SearchRunning());
    const qint64 kept = FForm->LogResult->LineCount();
    QCOMPARE(FForm->SearchState->text(), QStringLiteral("Search stopped: the results are partial."));
    QVERIFY(FForm->SearchState->isVisible());
    QVERIFY(FForm->SearchState->geometry().left() > FForm->ProgressBar->geometry().right());
    QCOMPARE(FForm->SearchState->parentWidget(), FForm->StatusBar1);
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Varn Worker"));
    QCOMPARE(Geometries(*FForm), places);
    QCOMPARE(FForm->LogResult->LineCount(), kept);
    QVERIFY(FDialogs->Messages().isEmpty());

    Save(FDir->path() + QStringLiteral("/partial.txt"));
    QCOMPARE(FDialogs->Requests().last().Caption,
             QStringLiteral("Save Results (Search stopped: the results are partial)"));
    QCOMPARE(ReadBytes(FDir->path() + QStringLiteral("/partial.txt")).count('\n'), kept);  // no note in the file

    // A search that runs to its end: no note; after another stop, Clear takes it away.
    FForm->SearchTuning = {};
    WriteManyLines(10);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(!FForm->SearchRunning());
    QVERIFY(FForm->SearchState->text().isEmpty());
    FForm->SearchTuning = kShortQueue;
    WriteManyLines(200000);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(FForm->LogResult->LineCount() > kept + 50);
    FForm->StopSearch();  // the result box's menu
    QTRY_VERIFY(!FForm->SearchRunning());
    QCOMPARE(FForm->SearchState->text(), QStringLiteral("Search stopped: the results are partial."));
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    QVERIFY(FForm->SearchState->text().isEmpty());

    // An error ends a search: its results are partial too.
    QFile::remove(FDir->path() + "/logs/big_cached.log");
    WriteLog(FDir->path() + "/logs", QStringLiteral("a_cached.log"),
             {LogLine({}), LogLine({.DateTime = QStringLiteral("bad")})});
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(!FForm->SearchRunning());
    QCOMPARE(FDialogs->Messages().size(), 1);
    QCOMPARE(FForm->SearchState->text(), QStringLiteral("Search ended by an error: the results are partial."));
}

void ResultActionsTest::saveDuringSearchAsks() {
    // Ctrl+S while a search runs asks first: Cancel saves nothing; the save may wait for the
    // search's end; or the lines so far go to a file that says at its end that it is partial.
    FForm->SearchTuning = kShortQueue;
    WriteManyLines(3000);
    const QString whole = FDir->path() + "/whole.txt", soFar = FDir->path() + "/so-far.txt";
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QVERIFY(FForm->SearchRunning());  // and stays so until the window takes its lines

    FDialogs->Answer(QStringLiteral("Cancel"));
    QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FDialogs->Requests().size(), 1);
    const TDialogRequest asked = FDialogs->Requests()[0];
    QCOMPARE(asked.Kind, TDialogRequest::TKind::Question);
    QCOMPARE(asked.Text,
             QStringLiteral("The search is still running: a file saved now holds only the lines found so far."));
    QCOMPARE(asked.Choices, (QStringList{"Save When It Ends", "Save Lines So Far", "Cancel"}));

    FDialogs->Answer(QStringLiteral("Save When It Ends"));
    FDialogs->Answer(whole);
    QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FDialogs->Requests().size(), 3);
    QCOMPARE(FDialogs->Requests()[2].Caption, QStringLiteral("Save Results"));
    QVERIFY(FForm->SearchRunning());
    QCOMPARE(FForm->SearchState->text(), QStringLiteral("The results will be saved when the search ends."));
    QVERIFY(!QFileInfo::exists(whole));
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning() && !FForm->Saving() && QFileInfo::exists(whole), 20000);
    QCOMPARE(ReadBytes(whole), CommandLineOutput({FForm->LogOpenDir->text()}));
    QVERIFY(FForm->SearchState->text().isEmpty());
    QVERIFY(FDialogs->Messages().isEmpty());

    FDialogs->Clear();
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    WriteManyLines(200000);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(FForm->LogResult->LineCount() > 50);
    FDialogs->Answer(QStringLiteral("Save Lines So Far"));
    Save(soFar);
    QVERIFY(FForm->SearchRunning());
    QCOMPARE(FDialogs->Requests().size(), 2);
    const TDialogRequest dialog = FDialogs->Requests()[1];
    QCOMPARE(dialog.Kind, TDialogRequest::TKind::SaveFile);
    QCOMPARE(dialog.Caption, QStringLiteral("Save Results (Search running: only the lines found so far)"));
    QVERIFY2(dialog.FileName.endsWith(QStringLiteral("_partial.txt")), qPrintable(dialog.FileName));
    const QList<QByteArray> saved = ReadBytes(soFar).split('\n');
    QCOMPARE(saved.first(), QByteArray("big_cached.log"));
    QCOMPARE(saved.last(), QByteArray());  // a "\n" after each line
    QCOMPARE(saved[saved.size() - 2], QByteArray("(Partial results: saved while the search was still running; the "
                                                 "lines it found later are not in this file.)"));
    QVERIFY(saved[saved.size() - 3].endsWith(QByteArray("[id: %1]").replace("%1", QByteArray::number(saved.size() - 3))));

    // A save that waits for a search that is then stopped is not made, and says so.
    FDialogs->Answer(QStringLiteral("Save When It Ends"));
    FDialogs->Answer(FDir->path() + "/never.txt");
    QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(FForm->LogResult, Qt::Key_Escape);
    QTRY_VERIFY(!FForm->SearchRunning());
    QTest::qWait(100);
    QVERIFY(!QFileInfo::exists(FDir->path() + "/never.txt"));
    QCOMPARE(FDialogs->Messages(),
             QStringList{QStringLiteral("The results were not saved: the search did not run to its end.")});
    QCOMPARE(FForm->SearchState->text(), QStringLiteral("Search stopped: the results are partial."));
}

void ResultActionsTest::itemTypeHint() {
    // Pieces the item-type filter ignores: the search runs as the filter reads the text (here
    // over every item), and a warning in the box names them; no message box, nothing moves.
    const QString logs = FDir->path() + "/logs";
    QVERIFY(QDir().mkpath(logs));
    WriteLog(logs, QStringLiteral("a_cached.log"),
             {LogLine({.ItemType = 80, .ItemId = 1}), LogLine({.ItemType = 2626, .ItemId = 2}),
              LogLine({.ItemType = 365, .ItemId = 3})});
    FForm->LogOpenDir->setText(logs);
    const QMap<QString, QRect> places = Geometries(*FForm);
    QLineEdit* box = FForm->LogItemType;
    const QString example = QStringLiteral("For example: 80,2626,365");
    struct TCase {
        QString text;
        QString hint;  // empty: none
        int reports;   // report lines of the search
    };
    const QString prefix = QStringLiteral("Item types ignored (not a whole number above 0; separate types with commas):\n");
    const QString all = QStringLiteral(";\nno item type is left, so all items are searched.");
    const TCase cases[] = {
        {QStringLiteral("80,2626"), {}, 2},
        {QStringLiteral("80 2626"), prefix + "\"80 2626\"" + all, 3},
        {QStringLiteral("80;2626"), prefix + "\"80;2626\"" + all, 3},
        {QStringLiteral("-80"), prefix + "\"-80\"" + all, 3},
        {QStringLiteral("\uFF18\uFF10"), prefix + "\"\uFF18\uFF10\"" + all, 3},  // full-width digits
        {QStringLiteral("365, abc"), prefix + "\"abc\".", 1},
        {QString(), {}, 3},
    };
    for (const TCase& c : cases) {
        box->clear();
        box->insert(c.text);  // as typed (keyClicks takes only ASCII)
        QCOMPARE(FForm->ItemTypeWarning->isVisible(), !c.hint.isEmpty());
        QCOMPARE(FForm->ItemTypeWarning->toolTip(), c.hint);
        QCOMPARE(box->toolTip(), c.hint.isEmpty() ? example : example + u'\n' + c.hint);
        QTest::mouseClick(FForm->Button6, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!FForm->SearchRunning());
        QVERIFY2(FDialogs->Requests().isEmpty(), qPrintable(c.text));
        QCOMPARE(FForm->LogResult->LineCount(), 1 + c.reports);
        QCOMPARE(Geometries(*FForm), places);
    }
}

void ResultActionsTest::escapeClosesFindBarFirst() {
    FForm->SearchTuning = kShortQueue;
    WriteManyLines(200000);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(FForm->LogResult->LineCount() > 0);
    QTest::keyClick(FForm.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!FForm->FindBar->isHidden());
    QVERIFY(FForm->FindBar->TextBox->hasFocus());
    // Find works on the lines so far.
    QTest::keyClicks(FForm->FindBar->TextBox, "[id: 1]");
    QTRY_VERIFY_WITH_TIMEOUT(FForm->FindBar->CountLabel->text().startsWith(QStringLiteral("1 of 1")),
                             20000);
    QVERIFY(FForm->SearchRunning());
    QTest::keyClick(FForm->FindBar->TextBox, Qt::Key_Escape);  // closes the bar only
    QVERIFY(FForm->FindBar->isHidden());
    QVERIFY(FForm->SearchRunning());
    QTest::keyClick(FForm->LogResult, Qt::Key_Escape);  // now stops
    QTRY_VERIFY(!FForm->SearchRunning());
    QVERIFY(FForm->LogResult->LineCount() < 200001);
}

void ResultActionsTest::enterStarts_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("directory") << "LogOpenDir";
    QTest::newRow("nickname") << "LogCharName";
    QTest::newRow("item types") << "LogItemType";
}

void ResultActionsTest::enterStarts() {
    QFETCH(QString, box);
    auto* edit = FForm->findChild<QLineEdit*>(box);
    QVERIFY(edit);
    // Without a directory Enter says what Start says.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(FDialogs->Messages(), QStringList{"Enter the directory with Cached *.log files"});

    FForm->SearchTuning = kShortQueue;
    WriteManyLines(3000);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(FForm->SearchRunning());
    QVERIFY(!FForm->Button5->isEnabled());
    QTest::keyClick(edit, Qt::Key_Enter);  // Start is disabled: asks, and the search keeps running
    QCOMPARE(FDialogs->Requests().last().Kind, TDialogRequest::TKind::Question);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);
    QCOMPARE(FForm->LogResult->LineCount(), 3001);  // one search: the name and its lines
    QCOMPARE(FDialogs->Messages().size(), 1);
}

void ResultActionsTest::enterDuringSearchOffersNewSearch() {
    // A new nickname and Enter while a search runs: the window asks; kept running, nothing
    // else happens; stopped, the new search follows the lines so far.
    FForm->SearchTuning = kShortQueue;
    WriteManyLines(200000);
    FForm->LogCharName->setText(QStringLiteral("Alice"));
    QTest::keyClick(FForm->LogCharName, Qt::Key_Return);
    QTRY_VERIFY(FForm->LogResult->LineCount() > 50);
    FForm->LogCharName->setText(QStringLiteral("Bob"));
    FDialogs->Answer(QStringLiteral("Keep Running"));
    QTest::keyClick(FForm->LogCharName, Qt::Key_Return);
    QCOMPARE(FDialogs->Requests().size(), 1);
    const TDialogRequest asked = FDialogs->Requests()[0];
    QCOMPARE(asked.Kind, TDialogRequest::TKind::Question);
    QCOMPARE(asked.Text, QStringLiteral("A search is running. Stop it and search for what the boxes hold now?"));
    QCOMPARE(asked.Choices, (QStringList{"Stop and Search", "Keep Running"}));
    QVERIFY(FForm->SearchRunning());
    QTest::qWait(50);
    QVERIFY(FForm->SearchRunning());

    FDialogs->Answer(QStringLiteral("Stop and Search"));
    QTest::keyClick(FForm->LogCharName, Qt::Key_Return);
    QCOMPARE(FDialogs->Requests().size(), 2);
    // The first search stops; the second, for Bob, lists the file and reports nothing.
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LogResult->LineCount() > 1 &&
                                 FForm->LogResult->LineText(FForm->LogResult->LineCount() - 1) ==
                                     QStringLiteral("big_cached.log"),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);
    const qint64 lines = FForm->LogResult->LineCount();
    QVERIFY(lines < 200000);  // the first was stopped
    // Its lines so far, without a gap where the stop came.
    for (qint64 i = 1; i < lines - 1; ++i)
        QVERIFY2(FForm->LogResult->LineText(i).endsWith(QStringLiteral("[id: %1]").arg(i)),
                 qPrintable(FForm->LogResult->LineText(i)));
    QVERIFY(FForm->SearchState->text().isEmpty());  // the search for Bob ran to its end
    QVERIFY(FForm->Button5->isEnabled());
    QCOMPARE(FDialogs->Requests().size(), 2);
}

void ResultActionsTest::spoolWriteFailureStopsSearch() {
#if defined(__linux__)
    // The spool stops growing (as on a full disk): the search stops with a message, the
    // lines stored before stay.
    FForm->SearchTuning = {.FlushIntervalMs = 10, .MaxPendingLines = 100};
    WriteManyLines(5000);
    {
        const TFileSizeLimit limit(64 * 1024);
        QTest::mouseClick(FForm->Button5, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);
    }
    QCOMPARE(FDialogs->Messages(), QStringList{"The search was stopped: the result lines cannot be kept."});
    QVERIFY2(FDialogs->Requests()[0].Detail.contains(QStringLiteral("Cannot write to")),
             qPrintable(FDialogs->Requests()[0].Detail));
    const qint64 kept = FForm->LogResult->LineCount();
    QVERIFY(kept > 100);
    QVERIFY(kept < 5000);
    QVERIFY(FForm->LogResult->Store().ByteSize() <= 64 * 1024);
    QVERIFY(FForm->LogResult->LineText(kept - 1).endsWith(QStringLiteral("[id: %1]").arg(kept - 1)));
    QVERIFY(FForm->Button5->isEnabled());
    // Clear brings a fresh spool: the next search stores its lines again.
    FDialogs->Clear();
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);
    QCOMPARE(FForm->LogResult->LineCount(), 5001);
    QVERIFY(FDialogs->Messages().isEmpty());
#else
    QSKIP("needs a file-size limit");
#endif
}

QTEST_MAIN(ResultActionsTest)
#include "ResultActionsTest.moc"
