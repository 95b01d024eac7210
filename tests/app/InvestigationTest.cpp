// An investigation in the window: the log line behind a result line (Show Log Line, a
// double click), the result box's menu by line kind, and an item's history in a window of
// its own, compared with the command line's.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CodePage.h"
#include "Dialogs.h"
#include "FindBar.h"
#include "ItemHistoryWindow.h"
#include "LogFixture.h"
#include "LogLineDialog.h"
#include "MainForm.h"
#include "ResultView.h"
#include "SettingsTestSupport.h"

using namespace varn;
using namespace varn::testing;

namespace {

const QString kExamples = QStringLiteral(VARN_EXAMPLE_LOGS);

// A path as the search makes it: the directory text, the system's separator and the name.
QString InDir(const QString& dir, const QString& name) {
    return dir + QDir::separator() + name;
}
const QString kItemWarning = QStringLiteral("!!!!!!! Warning : Another user get dropped item(s) !");
const QString kAdenaWarning = QStringLiteral("!!!!!!! Warning : May be another user get dropped adena !");
const QString kDrop = QStringLiteral("01/11/2026 09:04:40 : char Stalker (Human Fighter) dropped item 80 (1) [id: 268430001]");

constexpr TSearchTuning kShortQueue{.FlushIntervalMs = 10, .MaxPendingLines = 20};

// The lines of a log file as the server wrote them (CR LF ends each), in UTF-8.
QStringList LogFileLines(const QString& path) {
    QStringList lines;
    for (QByteArray line : ReadBytes(path).split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines.append(QString::fromStdString(TCodePage::Default().ToUtf8(line.toStdString())));
    }
    return lines;
}

qint64 IndexOf(const TResultView& view, const QString& text) {
    for (qint64 line = 0; line < view.LineCount(); ++line)
        if (view.LineText(line) == text) return line;
    return -1;
}

QAction* MenuAction(QMenu& menu, const QString& startsWith) {
    for (QAction* action : menu.actions())
        if (action->text().remove(u'&').startsWith(startsWith)) return action;
    return nullptr;
}

}  // namespace

class InvestigationTest : public TWindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showLogLine_data();
    void showLogLine();
    void everyOriginIsItsLogLine();
    void originsFollowTheirSearch();
    void menuByLineKind();
    void rightClickAndDoubleClick();
    void logLineOfARunningSearch();
    void logLineGoneOrLong();
    void itemHistoryWindow();
    void closingARunningHistory();
    void oneFaceInEveryWindow();
    void duplicatesWindow();

private:
    void Search(const QString& dir, const QString& nick);
    TLogLineDialog* ShowLogLine(TSearchResults& results, qint64 line);
};

void InvestigationTest::init() { OpenWindow(); }

void InvestigationTest::cleanup() { CloseWindow(); }

void InvestigationTest::Search(const QString& dir, const QString& nick) {
    FForm->LogOpenDir->setText(dir);
    FForm->LogCharName->setText(nick);
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SearchRunning(), 20000);
}

TLogLineDialog* InvestigationTest::ShowLogLine(TSearchResults& results, qint64 line) {
    results.ShowLogLine(line);
    return results.LogLineDialog();
}

void InvestigationTest::showLogLine_data() {
    QTest::addColumn<QString>("text");  // of the result line, the first one from the top
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lineNumber");
    // A warning shows the line it follows: the pick-up by someone else.
    QTest::newRow("drop") << kDrop << "item_cached_2026-11-01.log" << 41;
    QTest::newRow("item warning") << kItemWarning << "item_cached_2026-11-01.log" << 42;
    QTest::newRow("adena warning") << kAdenaWarning << "item_cached_2026-11-01.log" << 72;
    QTest::newRow("deposit, 2nd file")
        << "02/11/2026 08:48:30 : char Stalker (Human Fighter) item in deposit 2626 (5) [id: 268430011]"
        << "item_cached_2026-11-02.log" << -1;
}

void InvestigationTest::showLogLine() {
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(int, lineNumber);
    Search(kExamples, QStringLiteral("Stalker"));
    const qint64 line = IndexOf(*FForm->LogResult, text);
    QVERIFY(line > 0);
    TLogLineDialog* dialog = ShowLogLine(FForm->Results(), line);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(FForm->isEnabled());
    const QString path = InDir(kExamples, file);
    QCOMPARE(dialog->ResultBox->text(), text);
    QCOMPARE(dialog->FileBox->text(), path);
    const int number = dialog->LineNumberBox->text().toInt();
    if (lineNumber > 0) QCOMPARE(number, lineNumber);
    const QStringList fileLines = LogFileLines(path);
    QVERIFY(number >= 1 && number <= fileLines.size());
    QCOMPARE(dialog->LineBox->toPlainText(), fileLines[number - 1]);
    QVERIFY(dialog->NoteLabel->isHidden());
    // The log line's own date and time, as the server writes them, are the result's.
    const QString date = text.startsWith(u'!') ? QString() : text.left(19);
    if (!date.isEmpty())
        QCOMPARE(dialog->LineBox->toPlainText().left(19),
                 date.mid(3, 3) + date.left(3) + date.mid(6));  // DD/MM/ -> MM/DD/

    QTest::mouseClick(dialog->CopyButton, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), path + u':' + QString::number(number) + u'\n' + fileLines[number - 1]);
}

void InvestigationTest::everyOriginIsItsLogLine() {
    // Every line of a search over every character: a report line's origin is the log line
    // of its date, time and item id; a warning and the empty line after it have the origin
    // of the line they follow; the file listing has none.
    Search(kExamples, QString());
    const TResultView& view = *FForm->LogResult;
    QVERIFY(view.LineCount() > 40);
    QMap<QString, QStringList> files;
    int reports = 0, warnings = 0;
    std::optional<TStoredOrigin> previous;
    for (qint64 line = 0; line < view.LineCount(); ++line) {
        const QString text = view.LineText(line);
        const std::optional<TStoredOrigin> origin = view.Store().Origin(line);
        if (line < 3) {
            QVERIFY2(!origin, qPrintable(text));
            QCOMPARE(text, QStringLiteral("item_cached_2026-11-0%1.log").arg(line + 1));
            continue;
        }
        QVERIFY2(origin, qPrintable(text));
        if (text.isEmpty() || text.startsWith(u'!')) {
            QVERIFY(previous);
            QCOMPARE(origin->Path, previous->Path);
            QCOMPARE(origin->LineNumber, previous->LineNumber);
            warnings += !text.isEmpty();
            continue;
        }
        const QString path = QString::fromStdString(origin->Path);
        if (!files.contains(path)) files.insert(path, LogFileLines(path));
        const QStringList& fileLines = files[path];
        QVERIFY(origin->LineNumber >= 1 && origin->LineNumber <= static_cast<quint64>(fileLines.size()));
        const QStringList columns = fileLines[origin->LineNumber - 1].split(u',');
        QVERIFY(columns.size() > 26);
        const QString date = columns[0];  // MM/DD/YYYY HH:MM:SS
        QCOMPARE(text.left(19), date.mid(3, 3) + date.left(3) + date.mid(6));
        QVERIFY2(text.endsWith(QStringLiteral("[id: %1]").arg(columns[26])), qPrintable(text));
        // The offset is where that line starts in the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(static_cast<qint64>(origin->Offset)));
        QCOMPARE(QString::fromStdString(TCodePage::Default().ToUtf8(file.readLine().trimmed().toStdString())),
                 fileLines[origin->LineNumber - 1]);
        previous = origin;
        ++reports;
    }
    QVERIFY(reports > 30);
    QVERIFY(warnings >= 2);
}

void InvestigationTest::originsFollowTheirSearch() {
    // Two searches in one box, without Clear: the second's file indices count from its own
    // listing. Its directory holds a file whose name takes two lines of the box.
    const QString first = FDir->path() + "/first", second = FDir->path() + "/second";
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    WriteLog(first, "a_cached.log", {LogLine({.ItemId = 11}), LogLine({.ItemId = 12})});
    WriteLog(first, "b_cached.log", {LogLine({.ItemId = 13})});
#ifdef Q_OS_LINUX
    const QString oddName = QStringLiteral("a\nb_cached.log");
#else
    const QString oddName = QStringLiteral("a b_cached.log");
#endif
    WriteLog(second, oddName, {LogLine({.Action = 906, .ItemId = 21}), LogLine({.ItemId = 22})});
    WriteLog(second, "c_cached.log", {LogLine({.Action = 906, .ItemId = 23}), LogLine({.Action = 906, .ItemId = 24}), LogLine({.ItemId = 25})});
    Search(first, QString());
    Search(second, QString());
    const TResultView& view = *FForm->LogResult;
    struct TCase {
        QString Ends;  // the end of a report line
        QString Path;
        quint64 LineNumber;
        QString Dir;  // of the search it came from
    };
    const TCase cases[] = {
        {"[id: 12]", InDir(first, "a_cached.log"), 2, first}, {"[id: 13]", InDir(first, "b_cached.log"), 1, first},
        {"[id: 22]", InDir(second, oddName), 2, second}, {"[id: 25]", InDir(second, "c_cached.log"), 3, second},
    };
    for (const TCase& c : cases) {
        qint64 line = 0;
        while (line < view.LineCount() && !view.LineText(line).endsWith(c.Ends)) ++line;
        QVERIFY2(line < view.LineCount(), qPrintable(c.Ends));
        const std::optional<TStoredOrigin> origin = view.Store().Origin(line);
        QVERIFY2(origin, qPrintable(c.Ends));
        QCOMPARE(QString::fromStdString(origin->Path), c.Path);
        QCOMPARE(origin->LineNumber, c.LineNumber);
        const TSearchRequest* search = view.Source().Parameters(line);
        QVERIFY2(search, qPrintable(c.Ends));
        QCOMPARE(FromFileSystemText(search->Dir), c.Dir);
    }
    QVERIFY(!view.Source().Parameters(0));  // the first listing's file name: no origin
    QCOMPARE(view.Store().Origin(view.LineCount() - 1)->Path, InDir(second, "c_cached.log").toStdString());
}

void InvestigationTest::menuByLineKind() {
    Search(kExamples, QStringLiteral("Stalker"));
    TResultView& view = *FForm->LogResult;
    QVERIFY(view.AppendLines("typed by no search [id: 5]\n"));  // an id, but no origin
    const qint64 warning = IndexOf(view, kItemWarning);
    QVERIFY(warning > 0);
    struct TCase {
        qint64 Line;
        bool Show;
        QString History;  // its caption; enabled when it names an id
        bool HistoryEnabled;
    };
    const TCase cases[] = {
        {0, false, "History of item", false},                            // the file listing
        {IndexOf(view, kDrop), true, "History of item 268430001", true},  // a report line
        {warning, true, "History of item", false},                        // the line it follows
        {warning + 1, true, "History of item", false},                    // the empty line after it
        {view.LineCount() - 1, false, "History of item 5", false},        // no origin, no directory
        {-1, false, "History of item", false},                            // below every line
    };
    for (const TCase& c : cases) {
        const auto menu = view.ContextMenu(c.Line);
        QAction* show = MenuAction(*menu, "Show Log Line");
        QAction* history = MenuAction(*menu, "History of item");
        QVERIFY(show && history);
        const QByteArray row = QByteArray::number(c.Line);
        QVERIFY2(show->isEnabled() == c.Show, row);
        QCOMPARE(history->text().remove(u'&'), c.History);
        QVERIFY2(history->isEnabled() == c.HistoryEnabled, row);
        // Find, Save and Stop are there for every line.
        QVERIFY(MenuAction(*menu, "Find") && MenuAction(*menu, "Save Results") && MenuAction(*menu, "Stop Search"));
    }
    // The id a history can take: at the end of the line, 1 to 2^31 - 1.
    QCOMPARE(TResultView::ItemIdOf(kDrop), 268430001);
    QCOMPARE(TResultView::ItemIdOf("x (Name [id: 7]) get item 57 (5) [id: 9]"), 9);
    QCOMPARE(TResultView::ItemIdOf("x [id: 2147483647]"), 2147483647);
    for (const char* none : {"x [id: 0]", "x [id: 2147483648]", "x [id: 99999999999]", "x [id: -3]",
                             "x [id: 7] more", "x [id: ]", ""})
        QVERIFY2(!TResultView::ItemIdOf(QString::fromUtf8(none)), none);
}

void InvestigationTest::rightClickAndDoubleClick() {
    // By the mouse: a right click offers the entries of the line under it, a double click
    // shows a line's log line (and still selects a word); neither does anything for a name
    // of the file listing.
    Search(kExamples, QStringLiteral("Stalker"));
    TResultView& view = *FForm->LogResult;
    view.SetWordWrap(false);  // a row a line
    const qint64 drop = IndexOf(view, kDrop);
    QCOMPARE(drop, 3);
    const int row = view.fontMetrics().height();
    const QPoint onDrop(20, int(drop * row + row / 2)), onName(20, row / 2);

    QStringList offered;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (action->isEnabled() && !action->isSeparator()) offered.append(action->text().remove(u'&'));
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, onDrop, view.viewport()->mapToGlobal(onDrop));
    QApplication::sendEvent(view.viewport(), &click);
    QVERIFY(offered.contains(QStringLiteral("Show Log Line")));
    QVERIFY(offered.contains(QStringLiteral("History of item 268430001")));

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, onName);
    QVERIFY(!FForm->Results().LogLineDialog());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, onDrop);
    TLogLineDialog* dialog = FForm->Results().LogLineDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->LineNumberBox->text(), QStringLiteral("41"));
    QVERIFY(view.HasSelection());
    // One dialog a box: the next line asked for shows in it.
    FForm->Results().ShowLogLine(drop + 1);
    QCOMPARE(FForm->Results().LogLineDialog(), dialog);
    QCOMPARE(dialog->LineNumberBox->text(), QStringLiteral("42"));
    QCOMPARE(FForm->findChildren<TLogLineDialog*>().size(), 1);
}

void InvestigationTest::logLineOfARunningSearch() {
    constexpr int kLines = 200000;
    QList<QByteArray> lines;
    for (int i = 1; i <= kLines; ++i) lines.append(LogLine({.ItemId = i}));
    WriteLog(FDir->path(), QStringLiteral("big_cached.log"), lines);
    FForm->SearchTuning = kShortQueue;
    FForm->LogOpenDir->setText(FDir->path());
    QTest::mouseClick(FForm->Button5, Qt::LeftButton);
    QTRY_VERIFY(FForm->LogResult->LineCount() > 100);
    for (int round = 0; round < 3; ++round) {
        QVERIFY(FForm->SearchRunning());
        // Result line j is the file's line j: the listing has one name before them.
        const qint64 last = FForm->LogResult->LineCount() - 1;
        TLogLineDialog* dialog = ShowLogLine(FForm->Results(), last);
        QVERIFY(dialog);
        QCOMPARE(dialog->LineNumberBox->text(), QString::number(last));
        QCOMPARE(dialog->LineBox->toPlainText().toUtf8(), lines[last - 1]);
        const qint64 before = FForm->LogResult->LineCount();
        QTRY_VERIFY(FForm->LogResult->LineCount() > before);
    }
    FForm->StopSearch();
    QTRY_VERIFY(!FForm->SearchRunning());
}

void InvestigationTest::logLineGoneOrLong() {
    // A log line longer than the dialog shows: its first part, and a note. A log file gone
    // since the search: the reason, and Copy still gives the place.
    QByteArray longLine = LogLine({.CharName = QString(70000, u'x')});
    WriteLog(FDir->path(), QStringLiteral("a_cached.log"), {LogLine({.ItemId = 5}), longLine});
    Search(FDir->path(), QString());
    QCOMPARE(FForm->LogResult->LineCount(), 3);
    TLogLineDialog* dialog = ShowLogLine(FForm->Results(), 2);
    QCOMPARE(dialog->LineNumberBox->text(), QStringLiteral("2"));
    QCOMPARE(dialog->LineBox->toPlainText().toUtf8(), longLine.left(TLogLineDialog::kMaxShownBytes));
    QVERIFY(!dialog->NoteLabel->isHidden());
    QVERIFY(dialog->NoteLabel->text().contains(QStringLiteral("first 64 KiB")));

    const QString path = InDir(FDir->path(), QStringLiteral("a_cached.log"));
    QVERIFY(QFile::remove(path));
    dialog = ShowLogLine(FForm->Results(), 1);
    QCOMPARE(dialog->LineBox->toPlainText(), QString());
    QVERIFY2(dialog->NoteLabel->text().startsWith(QStringLiteral("Cannot open file \"%1\".").arg(path)),
             qPrintable(dialog->NoteLabel->text()));
    QCOMPARE(dialog->CopyText(), path + QStringLiteral(":1"));
}

void InvestigationTest::itemHistoryWindow() {
    Search(kExamples, QStringLiteral("Stalker"));
    const QMap<QString, QRect> places = Geometries(*FForm);
    const auto menu = FForm->LogResult->ContextMenu(IndexOf(*FForm->LogResult, kDrop));
    MenuAction(*menu, "History of item")->trigger();
    QCOMPARE(FForm->ItemHistoryWindows().size(), 1);
    QPointer<TItemHistoryWindow> history = FForm->ItemHistoryWindows()[0];
    QCOMPARE(history->windowTitle(), QStringLiteral("Item 268430001 \u2014 Varn Worker"));
    QVERIFY(history->isWindow() && history->isVisible());
    QCOMPARE(history->windowModality(), Qt::NonModal);
    QCOMPARE(history->Directory(), kExamples.toStdString());
    QVERIFY(FForm->isEnabled());
    QCOMPARE(Geometries(*FForm), places);  // nothing of the main window moves
    QTRY_VERIFY_WITH_TIMEOUT(!history->SearchRunning(), 20000);
    QVERIFY(!history->StopButton->isEnabled());
    QVERIFY(history->SearchState->text().isEmpty());

    // The command line's history of the item, line for line.
    const QByteArray expected = CommandLineOutput({kExamples, QStringLiteral("--item"), QStringLiteral("268430001")});
    QStringList expectedLines = QString::fromUtf8(expected).split(u'\n');
    QCOMPARE(expectedLines.takeLast(), QString());
    QVERIFY(expectedLines.size() > 6);
    QCOMPARE(history->LogResult->Lines(), expectedLines);

    // Its lines have their log lines too: the item put on, in the third file.
    const qint64 putOn = IndexOf(*history->LogResult,
                                 QStringLiteral("03/11/2026 10:43:17 : char Kael (Orc Raider) action 917 \"Надел предмет\" "
                                                "item 80 (1) [id: 268430001]"));
    QVERIFY(putOn > 0);
    TLogLineDialog* dialog = ShowLogLine(history->Results(), putOn);
    QVERIFY(dialog && dialog->parentWidget() == history);
    QCOMPARE(dialog->FileBox->text(), InDir(kExamples, "item_cached_2026-11-03.log"));
    const QStringList fileLines = LogFileLines(kExamples + "/item_cached_2026-11-03.log");
    QCOMPARE(dialog->LineBox->toPlainText(), fileLines[dialog->LineNumberBox->text().toInt() - 1]);
    QVERIFY(dialog->LineBox->toPlainText().contains(QStringLiteral(",917,")));

    // Saved, with a name from the item and the date: the command line's bytes.
    history->activateWindow();  // the window's keys, not the dialog's
    QVERIFY(QTest::qWaitForWindowActive(history));
    const QString saved = FDir->path() + "/history.txt";
    FDialogs->Answer(saved);
    QTest::keyClick(history, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!history->Results().Saving(), 20000);
    QCOMPARE(FDialogs->Requests().last().FileName,
             QStringLiteral("item_268430001_%1.txt").arg(QDate::currentDate().toString(Qt::ISODate)));
    QCOMPARE(ReadBytes(saved), expected);
    // Find works in it.
    QTest::keyClick(history, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!history->FindBar->isHidden());
    QTest::keyClicks(history->FindBar->TextBox, "Kael");
    QTRY_COMPARE(history->FindBar->CountLabel->text(), QStringLiteral("1 of 3"));

    // The same item from a history's own line: that window again. Another item from the
    // main window's line: a second window; both stay open.
    const qint64 getLine = IndexOf(*history->LogResult, QStringLiteral("01/11/2026 09:06:17 : char Gremlin (Dwarf Scavenger) get item 80 (1) [id: 268430001]"));
    MenuAction(*history->LogResult->ContextMenu(getLine), "History of item")->trigger();
    QCOMPARE(FForm->ItemHistoryWindows(), QList<TItemHistoryWindow*>{history.data()});
    const qint64 adena = IndexOf(*FForm->LogResult, QStringLiteral("01/11/2026 09:54:47 : char Ведьма (Dark Elf Mystic) get item 57 (500) [id: 268430777]"));
    MenuAction(*FForm->LogResult->ContextMenu(adena), "History of item")->trigger();
    QCOMPARE(FForm->ItemHistoryWindows().size(), 2);
    QPointer<TItemHistoryWindow> second = FForm->ItemHistoryWindows()[1];
    QCOMPARE(second->windowTitle(), QStringLiteral("Item 268430777 \u2014 Varn Worker"));
    QTRY_VERIFY_WITH_TIMEOUT(!second->SearchRunning(), 20000);
    QCOMPARE(second->LogResult->Lines(),
             QString::fromUtf8(CommandLineOutput({kExamples, QStringLiteral("--item"), QStringLiteral("268430777")})).split(u'\n').mid(0, 4));

    // Closing one removes its spool and its origins; the other goes on.
    const QString spool = history->LogResult->Store().Spool()->Path();
    const QString origins = history->LogResult->Store().Spool()->OriginsPath();
    QVERIFY(QFile::exists(spool) && QFile::exists(origins));
    QVERIFY(history->close());
    QTRY_VERIFY(!history);
    QVERIFY(!QFile::exists(spool));
    QVERIFY(!QFile::exists(origins));
    QCOMPARE(FForm->ItemHistoryWindows(), QList<TItemHistoryWindow*>{second.data()});
    QVERIFY(second->isVisible());
    // Closing the main window closes the rest.
    FForm->close();
    QTRY_VERIFY(!second);
}

void InvestigationTest::closingARunningHistory() {
    // A long history, closed while it runs: its search stops and its files go.
    constexpr int kLines = 200000;
    QList<QByteArray> lines;
    for (int i = 1; i <= kLines; ++i) lines.append(LogLine({.Action = i % 2 ? 908 : 917, .ItemId = 77}));
    WriteLog(FDir->path(), QStringLiteral("big_cached.log"), lines);
    FForm->SearchTuning = kShortQueue;
    QPointer<TItemHistoryWindow> history = FForm->OpenItemHistory(FDir->path().toStdString(), 77);
    QTRY_VERIFY(history->LogResult->LineCount() > 100);
    QVERIFY(history->SearchRunning());
    QVERIFY(history->StopButton->isEnabled());
    QVERIFY(history->LogResult->LineText(2).contains(QStringLiteral(" action 917 ")));
    const QDir spools = QFileInfo(history->LogResult->Store().Spool()->Path()).dir();
    QCOMPARE(spools.entryList({QStringLiteral("results-*")}, QDir::Files).size(), 3);  // spool, origins, lock
    QVERIFY(history->close());
    QTRY_VERIFY(!history);
    QVERIFY(spools.entryList({QStringLiteral("results-*")}, QDir::Files).isEmpty());
}

// The menus, the log-line box, the history window and Qt's file dialogs draw in the face the
// main window is drawn in, not in the system's dialog font, which may not be there.
void InvestigationTest::oneFaceInEveryWindow() {
    Search(kExamples, QStringLiteral("Stalker"));
    const QString face = QFontInfo(FForm->font()).family();
    const auto faceOf = [](const QWidget& w) { return QFontInfo(w.font()).family(); };
    const qint64 drop = IndexOf(*FForm->LogResult, kDrop);
    const auto menu = FForm->LogResult->ContextMenu(drop);
    QCOMPARE(faceOf(*menu), face);
    TLogLineDialog* dialog = ShowLogLine(FForm->Results(), drop);
    for (const QWidget* w : {static_cast<const QWidget*>(dialog), static_cast<const QWidget*>(dialog->LineBox),
                             static_cast<const QWidget*>(dialog->FileBox)})
        QCOMPARE(faceOf(*w), face);
    const auto fileDialog = MakeDirectoryDialog(FForm.get(), kExamples);
    QCOMPARE(faceOf(*fileDialog), face);
    MenuAction(*menu, "History of item")->trigger();
    QCOMPARE(FForm->ItemHistoryWindows().size(), 1);
    TItemHistoryWindow* history = FForm->ItemHistoryWindows()[0];
    QCOMPARE(faceOf(*history), face);
    QCOMPARE(faceOf(*history->LogResult), face);
    QTRY_VERIFY_WITH_TIMEOUT(!history->SearchRunning(), 20000);
}

void InvestigationTest::duplicatesWindow() {
    Search(kExamples, QStringLiteral("Stalker"));
    // Offered on a line with an origin, not on the file listing.
    QVERIFY(!MenuAction(*FForm->LogResult->ContextMenu(0), "Duplicates in this folder")->isEnabled());
    const auto menu = FForm->LogResult->ContextMenu(IndexOf(*FForm->LogResult, kDrop));
    MenuAction(*menu, "Duplicates in this folder")->trigger();
    QCOMPARE(FForm->ItemHistoryWindows().size(), 1);
    QPointer<TItemHistoryWindow> duplicates = FForm->ItemHistoryWindows()[0];
    QVERIFY(duplicates->IsDuplicates());
    QCOMPARE(duplicates->windowTitle(), QStringLiteral("Duplicates \u2014 Varn Worker"));
    QCOMPARE(duplicates->Directory(), kExamples.toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(!duplicates->SearchRunning(), 20000);

    // The command line's duplicates of the folder, line for line: the vest Свет put on.
    const QByteArray expected = CommandLineOutput({kExamples, QStringLiteral("--duplicates")});
    QStringList expectedLines = QString::fromUtf8(expected).split(u'\n');
    QCOMPARE(expectedLines.takeLast(), QString());
    QCOMPARE(duplicates->LogResult->Lines(), expectedLines);
    QVERIFY(expectedLines.contains(QStringLiteral("!!!!!!! Warning : Possible duplicate item !")));

    // Its own find and save; the conflicting line's history from its menu.
    QTest::keyClick(duplicates, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(duplicates->FindBar->TextBox, "possible duplicate");
    QTRY_COMPARE(duplicates->FindBar->CountLabel->text(), QStringLiteral("1 of 1"));
    const QString saved = FDir->path() + "/duplicates.txt";
    FDialogs->Answer(saved);
    QTest::keyClick(duplicates, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!duplicates->Results().Saving(), 20000);
    QCOMPARE(FDialogs->Requests().last().FileName,
             QStringLiteral("duplicates_%1.txt").arg(QDate::currentDate().toString(Qt::ISODate)));
    QCOMPARE(ReadBytes(saved), expected);
    const qint64 conflict = expectedLines.indexOf(QStringLiteral("!!!!!!! Warning : Possible duplicate item !")) - 1;
    MenuAction(*duplicates->LogResult->ContextMenu(conflict), "History of item")->trigger();
    QCOMPARE(FForm->ItemHistoryWindows().size(), 2);
    QCOMPARE(FForm->ItemHistoryWindows()[1]->ItemId(), 268430030);

    // Asked again for the same folder: the same window.
    MenuAction(*FForm->LogResult->ContextMenu(IndexOf(*FForm->LogResult, kDrop)), "Duplicates in this folder")->trigger();
    QCOMPARE(FForm->ItemHistoryWindows().size(), 2);
    QVERIFY(duplicates->close());
    QTRY_VERIFY(!duplicates);
}

QTEST_MAIN(InvestigationTest)
#include "InvestigationTest.moc"
