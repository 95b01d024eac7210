// Start, Clear and the search as the window runs it: the directory check, the result
// box and progress bar, errors, Clear during a search and closing mid-search, inside a long
// line too.
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef __linux__
#include <sys/fsuid.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include "../ProcessIo.h"
#include "Dialogs.h"
#include "LogFixture.h"
#include "MainForm.h"
#include "ResultView.h"
#include "SettingsTestSupport.h"

using namespace varn;
using namespace varn::testing;

namespace {

const QString kEnterDirectory = QStringLiteral("Enter the directory with Cached *.log files");

// Small batches and a short queue: the search cannot get ahead of the window, so a long
// one is still running when its first lines show.
constexpr TSearchTuning kShortQueue{.FlushIntervalMs = 10, .MaxPendingLines = 20};

QStringList ResultLines(const TForm1& form) { return form.LogResult->Lines(); }

#ifdef __linux__
// Root passes every permission check: while this lives, this thread, and a search thread it
// starts, check files as an ordinary user.
struct TOrdinaryUser {
    bool Root = ::geteuid() == 0;
    TOrdinaryUser() { if (Root) ::setfsuid(65534); }
    ~TOrdinaryUser() { if (Root) ::setfsuid(0); }
};
#else
struct TOrdinaryUser {};
#endif

}  // namespace

class SearchTest : public TWindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startRefused_data();
    void startRefused();
    void searchListsThenReports();
    void severalNicknamesInTheBox();
    void longLogLinesGiveShortResultLines();
    void optionsByBoxName_data();
    void optionsByBoxName();
    void manyLinesReadBack_data();
    void manyLinesReadBack();
    void errorMidSearch();
    void unlistableDirectory();
    void noLogFilesSaidInWindow();
    void clearAfterSearch();
    void clearDuringSearch();
    void focusBackToStart();
    void closeDuringSearch();
    void closeDuringALongLine();

private:
    // Presses Start and waits until the search has ended.
    void RunSearch();
    // A directory of one file with count drop lines of Alice.
    void WriteManyLines(int count);
};

void SearchTest::init() { OpenWindow(); }

void SearchTest::cleanup() { CloseWindow(); }

void SearchTest::RunSearch() {
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);
    QVERIFY(FForm->Button5->isEnabled());
}

void SearchTest::WriteManyLines(int count) {
    QList<QByteArray> lines;
    for (int i = 1; i <= count; ++i) lines.append(LogLine({.ItemId = i}));
    WriteLog(FDir->path(), QStringLiteral("big_cached.log"), lines);
    FForm->LogOpenDir->setText(FDir->path());
}

void SearchTest::startRefused_data() {
    // The box gives the specified text, and below it the text taken and why ("*": the
    // system's own reason).
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("missing") << QDir::tempPath() + "/varn-no-such-dir" << "no such directory";
    QTest::newRow("a file") << QCoreApplication::applicationFilePath() << "not a directory";
#ifdef _WIN32
    QTest::newRow("blank") << QStringLiteral(" ") << "*";
#else
    QTest::newRow("blank") << QStringLiteral(" ") << "no such directory";
    // In a folder that may not be passed through: made by the test.
    QTest::newRow("permission denied") << QStringLiteral("locked/logs") << QStringLiteral("permission denied");
#endif
}

void SearchTest::startRefused() {
    QFETCH(QString, dir);
    QFETCH(QString, reason);
    WriteLog(FDir->path(), QStringLiteral("a_cached.log"), {LogLine({})});
    QVERIFY(FForm->LogResult->AppendLines("earlier\n"));
    FForm->ProgressBar->setValue(42);
    std::optional<TOrdinaryUser> asUser;
    if (reason == QStringLiteral("permission denied")) {
        QVERIFY(QDir(FDir->path()).mkpath(dir));
        QVERIFY(QFile::setPermissions(FDir->path() + "/locked", QFile::ReadOwner | QFile::WriteOwner));
        dir = FDir->path() + u'/' + dir;
        asUser.emplace();
    }
    FForm->LogOpenDir->setText(dir);

    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    if (asUser) {
        asUser.reset();
        QFile::setPermissions(FDir->path() + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QCOMPARE(FDialogs->Messages(), QStringList{kEnterDirectory});
    const QString detail = FDialogs->Requests()[0].Detail;
    if (dir.isEmpty()) QCOMPARE(detail, QString());
    else if (reason == u'*') QVERIFY2(detail.startsWith("\"" + dir + "\": ") && detail.size() > dir.size() + 4, qPrintable(detail));
    else QCOMPARE(detail, "\"" + dir + "\": " + reason);
    QVERIFY(!FForm->SearchRunning());
    QTest::qWait(100);
    QCOMPARE(ResultLines(*FForm), QStringList{"earlier"});
    QCOMPARE(FForm->ProgressBar->value(), 42);
    QVERIFY(FForm->Button5->isEnabled());
}

void SearchTest::searchListsThenReports() {
    // A Cyrillic name in the log's code page, found by a nickname typed in other case.
    WriteLog(FDir->path(), QStringLiteral("b_cached.log"),
             {LogLine({.CharName = QStringLiteral("Вася"), .ItemId = 7}),
              LogLine({.CharName = QStringLiteral("Bob"), .ItemId = 8})});
    WriteLog(FDir->path(), QStringLiteral("A_Cached.LOG"),
             {LogLine({.Action = 901, .ItemType = 57, .Amount = 300, .CharName = QStringLiteral("Вася"),
                       .ItemId = 5})});
    WriteLog(FDir->path(), QStringLiteral("c_cached.log"), {});
    WriteLog(FDir->path(), QStringLiteral("notes.txt"), {LogLine({})});
    FForm->LogOpenDir->setText(FDir->path());
    FForm->LogCharName->setText(QStringLiteral(" ВАСЯ "));  // untrimmed; the parser trims
    QSignalSpy progress(FForm->ProgressBar, &QProgressBar::valueChanged);

    RunSearch();
    const QStringList once{
        "A_Cached.LOG", "b_cached.log", "c_cached.log",
        "31/12/2005 23:59:59 : char Вася (lvl 40) buy item 57 (300) [id: 5]",
        "31/12/2005 23:59:59 : char Вася (lvl 40) dropped item 80 (-1) [id: 7]"};
    QCOMPARE(ResultLines(*FForm), once);
    QCOMPARE(FForm->ProgressBar->maximum(), 3);
    QCOMPARE(FForm->ProgressBar->value(), 3);
    QCOMPARE(progress.size(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(progress[i][0].toInt(), i + 1);
    QVERIFY(FDialogs->Requests().isEmpty());

    // A second search appends to the first.
    RunSearch();
    QCOMPARE(ResultLines(*FForm), once + once);
    QCOMPARE(FForm->ProgressBar->value(), 3);
}

void SearchTest::severalNicknamesInTheBox() {
    // "A, B": lines of either; the pick-up of one's drop by the other is no other user's.
    WriteLog(FDir->path(), QStringLiteral("a_cached.log"),
             {LogLine({.CharName = QStringLiteral("Вася"), .ItemId = 7}),
              LogLine({.Action = 906, .Amount = 1, .CharName = QStringLiteral("Bob"), .ItemId = 7}),
              LogLine({.Action = 901, .CharName = QStringLiteral("Carol"), .ItemId = 9})});
    FForm->LogOpenDir->setText(FDir->path());
    FForm->LogCharName->setText(QStringLiteral("вася, BOB"));
    RunSearch();
    QCOMPARE(ResultLines(*FForm),
             (QStringList{"a_cached.log", "31/12/2005 23:59:59 : char Вася (lvl 40) dropped item 80 (-1) [id: 7]",
                          "31/12/2005 23:59:59 : char Bob (lvl 40) get item 80 (1) [id: 7]"}));
}

void SearchTest::longLogLinesGiveShortResultLines() {
    // Texts of 100 KiB in the log line: the report line holds 50 characters of each, so a
    // result line never comes near the longest line the box keeps.
    const QString name = QStringLiteral("Вася") + QString(100 * 1024, u'я');
    const QString info = QString(100 * 1024, u'i');
    WriteLog(FDir->path(), QStringLiteral("a_cached.log"), {LogLine({.CharName = name, .CharInfo = info})});
    FForm->LogOpenDir->setText(FDir->path());
    RunSearch();
    const QString report = QStringLiteral("31/12/2005 23:59:59 : char %1 (%2) dropped item 80 (-1) [id: 100]")
                               .arg(name.left(50), info.left(50));
    QCOMPARE(ResultLines(*FForm), (QStringList{"a_cached.log", report}));
    QVERIFY(FDialogs->Requests().isEmpty());
    QVERIFY(FForm->LogResult->Store().LineLength(1) < 1024);
}

void SearchTest::optionsByBoxName_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("itemTypes");
    QTest::addColumn<QStringList>("reported");  // the action texts of the report lines
    QTest::newRow("LogChk1") << QStringList{"LogChk1"} << "" << QStringList{"dropped item 80", "get item 57"};
    QTest::newRow("LogChk2") << QStringList{"LogChk2"} << "" << QStringList{"deleted item 81"};
    QTest::newRow("LogChk3") << QStringList{"LogChk3"} << "" << QStringList{"buy item 82"};
    QTest::newRow("LogChk4") << QStringList{"LogChk4"} << "" << QStringList{"trade give item 83"};
    QTest::newRow("LogChk5") << QStringList{"LogChk5"} << "" << QStringList{"related item 84"};
    QTest::newRow("LogChk6 only") << QStringList{"LogChk6"} << "" << QStringList{};
    QTest::newRow("filter without adena") << QStringList{"LogChk1"} << "80" << QStringList{"dropped item 80"};
    QTest::newRow("filter with LogChk6") << QStringList{"LogChk1", "LogChk6"} << "80"
                                         << QStringList{"dropped item 80", "get item 57"};
    QTest::newRow("none") << QStringList{} << "" << QStringList{};
}

void SearchTest::optionsByBoxName() {
    QFETCH(QStringList, ticked);
    QFETCH(QString, itemTypes);
    QFETCH(QStringList, reported);
    WriteLog(FDir->path(), QStringLiteral("x_cached.log"),
             {LogLine({.Action = 908, .ItemType = 80, .ItemId = 1}),
              LogLine({.Action = 907, .ItemType = 81, .ItemId = 2}),
              LogLine({.Action = 901, .ItemType = 82, .ItemId = 3}),
              LogLine({.Action = 909, .ItemType = 83, .ItemId = 4}),
              LogLine({.Action = 940, .ItemType = 84, .ItemId = 5}),
              LogLine({.Action = 906, .ItemType = 57, .ItemId = 6})});
    FForm->LogOpenDir->setText(FDir->path());
    FForm->LogItemType->setText(itemTypes);
    for (QCheckBox* box : FForm->GroupBox1->findChildren<QCheckBox*>())
        box->setChecked(ticked.contains(box->objectName()));

    RunSearch();
    QStringList actions;
    for (const QString& line : ResultLines(*FForm).mid(1)) {
        const int from = line.indexOf(u')') + 2, to = line.lastIndexOf(QStringLiteral(" ("));
        actions.append(line.mid(from, to - from));
    }
    QCOMPARE(actions, reported);
}

void SearchTest::manyLinesReadBack_data() {
    QTest::addColumn<int>("batchLines");  // the most lines one batch brings
    QTest::newRow("one batch") << 1000;
    QTest::newRow("batches across blocks") << 37;
    QTest::newRow("batches of one line") << 1;
}

void SearchTest::manyLinesReadBack() {
    // The lines must read back, and copy, in order with "\n" between them, whatever the
    // batches were and wherever the blocks of the box's index end.
    QFETCH(int, batchLines);
    // No timed flushes: only full batches and the last one, taken as soon as they are ready.
    FForm->SearchTuning = {.FlushIntervalMs = 60000, .MaxPendingLines = batchLines};
    constexpr int kLines = 450;
    WriteManyLines(kLines);
    RunSearch();

    QStringList expected{QStringLiteral("big_cached.log")};
    for (int i = 1; i <= kLines; ++i)
        expected.append(QStringLiteral("31/12/2005 23:59:59 : char Alice (lvl 40) dropped item 80 (-1) [id: %1]").arg(i));
    QCOMPARE(ResultLines(*FForm), expected);
    FForm->LogResult->SelectAll();
    FForm->LogResult->Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected.join(u'\n'));
    // The scroll bar knows every line, laid out or not (the box shows fewer than 50).
    QVERIFY(FForm->LogResult->verticalScrollBar()->maximum() >= kLines - 50);
}

void SearchTest::errorMidSearch() {
    WriteLog(FDir->path(), QStringLiteral("a_cached.log"), {LogLine({.ItemId = 1})});
    WriteLog(FDir->path(), QStringLiteral("b_cached.log"),
             {LogLine({.ItemId = 2}), LogLine({.ItemId = 3, .DateTime = QStringLiteral("12/3x/2005 10:00")}),
              LogLine({.ItemId = 4})});
    WriteLog(FDir->path(), QStringLiteral("c_cached.log"), {LogLine({.ItemId = 5})});
    FForm->LogOpenDir->setText(FDir->path());

    RunSearch();
    // Paths are the directory text, the system's separator and the name.
    const QString dir = FDir->path() + QDir::separator();
    QCOMPARE(FDialogs->Messages(), QStringList{"'3x' is not a valid integer value"});
    QCOMPARE(FDialogs->Requests()[0].Detail, QStringLiteral("File: %1b_cached.log, line 2").arg(dir));
    const QStringList lines = ResultLines(*FForm);
    QCOMPARE(lines.size(), 5);  // the listing and the lines before the bad one stay
    QVERIFY(lines[3].endsWith("[id: 1]"));
    QVERIFY(lines[4].endsWith("[id: 2]"));
    QCOMPARE(FForm->ProgressBar->value(), 1);

    // A file that cannot be opened: the message names it; Start works again.
    FDialogs->Clear();
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("d_cached.log")));
    QFile::remove(FDir->path() + "/b_cached.log");
    RunSearch();
    QCOMPARE(FDialogs->Messages().size(), 1);
    QVERIFY2(FDialogs->Messages()[0].startsWith(
                 QStringLiteral("Cannot open file \"%1d_cached.log\". ").arg(dir)),
             qPrintable(FDialogs->Messages()[0]));
}

// A directory that exists but cannot be listed is an error in the box, not an empty result.
void SearchTest::unlistableDirectory() {
#ifdef __linux__
    const QString logs = FDir->path() + QStringLiteral("/logs");
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("logs")));
    WriteLog(logs, QStringLiteral("a_cached.log"), {LogLine({})});
    const auto passOnly = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(FDir->path(), passOnly | QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(logs, passOnly | QFile::WriteOwner));
    FForm->LogOpenDir->setText(logs);
    {
        const TOrdinaryUser asUser;
        RunSearch();
    }
    QCOMPARE(FDialogs->Messages(),
             QStringList{QStringLiteral("Cannot open directory \"%1\". %2").arg(logs, strerror(EACCES))});
    QCOMPARE(ResultLines(*FForm), QStringList());
#else
    QSKIP("directory permissions are tested on Linux");
#endif
}

void SearchTest::noLogFilesSaidInWindow() {
    // A directory without a *cached*.log file: beside the progress bar, without a box, the
    // window says so and names the sub-folders that hold some, as the command line does.
    const QString dir = FDir->path() + "/server";
    for (const char* folder : {"2026-12", "2026-11", "notes"}) QVERIFY(QDir(dir).mkpath(folder));
    WriteLog(dir + "/2026-11", QStringLiteral("item_cached_1.log"), {LogLine({})});
    WriteLog(dir + "/2026-12", QStringLiteral("item_cached_2.log"), {LogLine({})});
    WriteLog(dir + "/notes", QStringLiteral("readme.txt"), {});
    WriteLog(dir, QStringLiteral("item_cached.log.old"), {LogLine({})});
    const QMap<QString, QRect> places = Geometries(*FForm);
    FForm->LogOpenDir->setText(dir);
    RunSearch();
    QVERIFY(FDialogs->Requests().isEmpty());
    QCOMPARE(ResultLines(*FForm), QStringList());
    const QString says = "\"" + dir + "\" holds no *cached*.log file.\nSub-folders are not searched; some hold "
                         "*cached*.log files: \"2026-11\", \"2026-12\".";
    QCOMPARE(FForm->SearchState->toolTip(), says);
    const QString line = QString(says).replace(u'\n', u' ');
    const QString shown = FForm->SearchState->text();
    QVERIFY2(shown == line || (shown.endsWith(u'\u2026') && line.startsWith(shown.chopped(1))), qPrintable(shown));
    QVERIFY(FForm->SearchState->isVisible());
    QCOMPARE(Geometries(*FForm), places);

    // Without such sub-folders: only the first sentence. A search that finds files, and
    // Clear, take the note away.
    const QString plain = FDir->path() + "/plain";
    QVERIFY(QDir().mkpath(plain));
    FForm->LogOpenDir->setText(plain);
    RunSearch();
    QCOMPARE(FForm->SearchState->toolTip(), "\"" + plain + "\" holds no *cached*.log file.");
    FForm->LogOpenDir->setText(dir + "/2026-11");
    RunSearch();
    QCOMPARE(FForm->SearchState->text(), QString());
    QCOMPARE(FForm->SearchState->toolTip(), QString());
    FForm->LogOpenDir->setText(plain);
    RunSearch();
    QVERIFY(!FForm->SearchState->text().isEmpty());
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    QCOMPARE(FForm->SearchState->text(), QString());
    QCOMPARE(FForm->SearchState->toolTip(), QString());
    QVERIFY(FDialogs->Requests().isEmpty());
}

void SearchTest::clearAfterSearch() {
    WriteLog(FDir->path(), QStringLiteral("a_cached.log"), {LogLine({}), LogLine({}), LogLine({})});
    FForm->LogOpenDir->setText(FDir->path());
    RunSearch();
    QVERIFY(FForm->LogResult->LineCount() > 0);
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    QVERIFY(FForm->LogResult->LineCount() == 0);
    QCOMPARE(FForm->ProgressBar->value(), 1);  // Clear leaves the bar alone
    QCOMPARE(FForm->LogOpenDir->text(), FDir->path());
}

void SearchTest::clearDuringSearch() {
    FForm->SearchTuning = kShortQueue;
    constexpr int kLines = 20000;  // appending is fast: enough that the search outlasts a poll
    WriteManyLines(kLines);

    // Clear stops the running search first: no line of it comes after, not even the lines it
    // had found but not yet shown, and the progress bar stays where Clear found it.
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QVERIFY(!FForm->Button5->isEnabled());
    QTRY_VERIFY(FForm->LogResult->LineCount() > 0);
    QVERIFY(FForm->SearchRunning());
    const int progress = FForm->ProgressBar->value();
    QTest::mouseClick(FForm->Button6, Qt::LeftButton);
    QCOMPARE(FForm->LogResult->LineCount(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 30000);
    QTest::qWait(200);  // a batch or a timer that was under way has come and gone
    QCOMPARE(ResultLines(*FForm), QStringList());
    QCOMPARE(FForm->ProgressBar->value(), progress);
    QVERIFY(FForm->Button5->isEnabled());
    QVERIFY(FForm->SearchState->text().isEmpty());  // nothing is left to be partial
    QVERIFY(FDialogs->Requests().isEmpty());

    // The next search starts afresh and runs to its end.
    FForm->SearchTuning = {};
    RunSearch();
    QCOMPARE(FForm->LogResult->LineCount(), kLines + 1);
    QCOMPARE(FForm->LogResult->LineText(0), QStringLiteral("big_cached.log"));
}

void SearchTest::focusBackToStart() {
    // Start pressed from the keyboard: while it is disabled its focus is elsewhere, and a
    // second Space must not untick a box; afterwards Start has the focus again, unless the
    // user has put it somewhere meanwhile.
    FForm->SearchTuning = kShortQueue;
    WriteManyLines(2000);
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    for (const bool userMovesFocus : {false, true}) {
        FForm->Button5->setFocus();
        QTest::keyClick(FForm->Button5, Qt::Key_Space);
        QVERIFY(FForm->SearchRunning());
        QVERIFY(!FForm->Button5->hasFocus());
        if (userMovesFocus) FForm->LogCharName->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 30000);
        QWidget* expected = userMovesFocus ? static_cast<QWidget*>(FForm->LogCharName) : FForm->Button5;
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    for (QCheckBox* box : FForm->GroupBox1->findChildren<QCheckBox*>()) QVERIFY(box->isChecked());
}

void SearchTest::closeDuringSearch() {
    FForm->SearchTuning = kShortQueue;
    WriteManyLines(200000);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(FForm->LogResult->LineCount() > 0);
    QVERIFY(FForm->close());
    // The stopped search ends quietly, long before its 200000 lines are through.
    QTRY_VERIFY(!FForm->SearchRunning());
    QVERIFY(ResultLines(*FForm).size() < 200000);
    QVERIFY(FDialogs->Requests().isEmpty());
}

void SearchTest::closeDuringALongLine() {
    if (!test::BytesReadByProcess()) QSKIP("the system does not count the bytes a process reads");
    // A 300 MiB account column in the second of three lines.
    QFile file(FDir->path() + QStringLiteral("/big_cached.log"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(LogLine({.ItemId = 1}) + "\r\n");
    const QByteArray wide = LogLine({.ItemId = 2});
    const qsizetype account = wide.indexOf(",,") + 1;
    file.write(wide.left(account));
    const QByteArray piece(1 << 20, 'a');
    for (int i = 0; i < 300; ++i) file.write(piece);
    file.write(wide.mid(account) + "\r\n" + LogLine({.ItemId = 3}) + "\r\n");
    const qint64 fileSize = file.size();
    file.close();
    FForm->LogOpenDir->setText(FDir->path());

    const std::uint64_t before = *test::BytesReadByProcess();
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    // Close once the reader is a few MiB into the long line. The window's own polling is far
    // too coarse for this: the whole line is read from the page cache in a tenth of a second.
    QDeadlineTimer deadline(10000);
    while (*test::BytesReadByProcess() - before < (8u << 20) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    QVERIFY(FForm->close());
    QTRY_VERIFY(!FForm->SearchRunning());
    // Closing does not wait for the rest of the long line to be read.
    QVERIFY(*test::BytesReadByProcess() - before < static_cast<std::uint64_t>(fileSize) / 2);
    QVERIFY(ResultLines(*FForm).size() <= 2);  // at most the file name and the first line
}

QTEST_MAIN(SearchTest)
#include "SearchTest.moc"
