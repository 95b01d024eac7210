// The investigation window driven as a user drives it: the form checked field by field,
// a search started with Enter, the table filtered, a row's evidence, the summary, and each
// export compared byte for byte with what varn-logsearch writes for the same search.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "InvestigationWindow.h"
#include "ItemHistoryWindow.h"
#include "LogFixture.h"
#include "PartnersChart.h"
#include "SettingsTestSupport.h"

using namespace varn;
using namespace varn::testing;

namespace {

const QString kExamples = QStringLiteral(VARN_EXAMPLE_LOGS);
constexpr TSearchTuning kSmallBatches{.FlushIntervalMs = 10, .MaxPendingLines = 16};

// The table's rows as the export's records would hold them.
QList<QByteArray> TsvRecords(const QByteArray& tsv) {
    QList<QByteArray> records = tsv.split('\n');
    records.removeFirst();  // the header
    records.removeLast();   // after the last "\n"
    return records;
}

// The summary tab's partners, a TSV line each, in the order of their names; the tab is
// opened first, as the partners are summed up and the table filled when it is seen.
QStringList SummaryRows(TInvestigationWindow& window) {
    window.Tabs->setCurrentIndex(1);
    if (!QTest::qWaitFor([&] { return !window.SummaryPending(); }, 20000)) return {QStringLiteral("<still summing up>")};
    QStringList rows;
    const QTableWidget* table = window.PartnersTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) cells.append(table->item(row, column)->text());
        rows.append(cells.join(u'\t'));
    }
    rows.sort(Qt::CaseInsensitive);
    return rows;
}

// The partners table of varn-logsearch --summary --format tsv, the same way.
QStringList CommandLineSummary(const QStringList& args) {
    const QString out = QString::fromUtf8(
        CommandLineOutput(args + QStringList{QStringLiteral("--summary"), QStringLiteral("--format"), QStringLiteral("tsv")}));
    QStringList rows = out.section(QStringLiteral("\n\n"), 0, 0).split(u'\n');
    rows.removeFirst();  // the header
    rows.sort(Qt::CaseInsensitive);
    return rows;
}

QString Cell(TInvestigationWindow& window, int row, int field) {
    const int column = int(std::find(std::begin(TRecordTableModel::kColumnFields), std::end(TRecordTableModel::kColumnFields), field) -
                           std::begin(TRecordTableModel::kColumnFields));
    return window.Model().index(row, column).data().toString();
}

}  // namespace

class InvestigationWindowTest : public TWindowTestCase {
    Q_OBJECT
private slots:
    void init() { OpenWindow(true); }
    void cleanup() {
        // The closed windows go (and remove their spools) before their folder does.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TInvestigationWindow*>(top)) window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseWindow();
    }

    void formSaysWhatIsWrong_data();
    void formSaysWhatIsWrong();
    void searchFilterEvidenceExport();
    void partnersSortAsListedAndByTime();
    void severalFoldersAndNames();
    void watchNotifiesOfWarnings();
    void evidenceOpensHistoryAndDuplicates();
    void historyExportsAsTheCommandLine();
    void writeFailuresNameTheFile();
    void investigateCarriesTheSearchShown();
    void settingsInASectionOfTheirOwn();
    void closingRemovesItsFiles();
    void columnsFitTheRowsThatFollowTheFirst();

private:
    TInvestigationWindow* Open(const TFormValues* values = nullptr) {
        auto* window = new TInvestigationWindow(values, kSmallBatches);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) return nullptr;
        return window;
    }
    // Starts the search with Enter in the nickname box and waits for its end.
    static bool SearchWithEnter(TInvestigationWindow& window) {
        window.Form->NickName->setFocus();
        QTest::keyClick(window.Form->NickName, Qt::Key_Return);
        if (!window.SearchRunning() && window.Store().Count() == 0 && window.Store().Listing().empty())
            return false;
        return QTest::qWaitFor([&] { return !window.SearchRunning(); }, 20000);
    }
    QByteArray Export(TInvestigationWindow& window, int action, const QString& name) {
        const QString path = FDir->filePath(name);
        FDialogs->Answer(path);
        window.ExportButton->menu()->actions().at(action)->trigger();
        if (!QTest::qWaitFor([&] { return window.StatusLine->text().startsWith(QStringLiteral("Exported")); }, 20000))
            return "<not exported: " + window.StatusLine->text().toUtf8() + ">";
        return ReadBytes(path);
    }
};

void InvestigationWindowTest::formSaysWhatIsWrong_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");  // a part of what is said beside the box
    QTest::newRow("no directory") << "Directory" << "" << "Enter the directory with Cached *.log files";
    QTest::newRow("no such directory") << "Directory" << "/no/such/dir" << "No such directory";
    QTest::newRow("a date that is not a date") << "From" << "31/02/2026" << "\"31/02/2026\" is not a date";
    QTest::newRow("a date the other way round") << "To" << "2026-11-01" << "is not a date";
    QTest::newRow("an id that is not an id") << "ItemIds" << "12, x7" << "\"x7\" is not an item id";
    QTest::newRow("an id out of range") << "ItemIds" << "2147483648" << "is not an item id";
    QTest::newRow("from after to") << "To" << "01/11/2026" << "\"to\" is before \"from\"";
    QTest::newRow("ids with a nickname") << "NickName" << "Stalker" << "leave the nickname or the ids empty";
    QTest::newRow("names without a name") << "NickName" << " , " << "names no character";
    QTest::newRow("minutes that are not minutes") << "AdenaMinutes" << "0" << "is not a number of minutes";
    QTest::newRow("minutes that are words") << "AdenaMinutes" << "ten" << "is not a number of minutes";
}

void InvestigationWindowTest::formSaysWhatIsWrong() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    TFormValues values{.Directories = {kExamples}, .From = QStringLiteral("02/11/2026")};
    const bool withIds = problem.contains(QStringLiteral("leave the nickname"));
    if (withIds) values.ItemIds = QStringLiteral("268430001");
    TInvestigationWindow* window = Open(&values);
    QVERIFY(window);
    TInvestigationForm& form = *window->Form;
    const std::map<QString, QWidget*> boxes{{QStringLiteral("Directory"), static_cast<QWidget*>(form.Directories)},
                                            {QStringLiteral("NickName"), form.NickName},
                                            {QStringLiteral("ItemIds"), form.ItemIds},
                                            {QStringLiteral("From"), form.From},
                                            {QStringLiteral("To"), form.To},
                                            {QStringLiteral("AdenaMinutes"), form.AdenaMinutes}};
    QWidget* edit = boxes.at(box);
    // Typed (or a folder removed, or added), then left: the problem shows beside the box before Start.
    if (edit == form.Directories) {
        form.Directories->setCurrentRow(0);
        form.RemoveDirectory->click();
        if (!text.isEmpty()) form.AddDirectoryPath(text);
    } else {
        auto* line = qobject_cast<QLineEdit*>(edit);
        line->setFocus();
        line->clear();
        QTest::keyClicks(line, text);
        form.ItemTypes->setFocus();
    }
    QVERIFY2(form.ProblemOf(edit).contains(problem), qPrintable(form.ProblemOf(edit)));
    // Start refuses, says so, and puts the focus on the box.
    window->StartButton->click();
    QVERIFY(!window->SearchRunning());
    QVERIFY(window->StatusLine->text().contains(QStringLiteral("Put right")));
    QCOMPARE(QApplication::focusWidget(), edit);
    // Put right, the problem goes.
    if (edit == form.Directories) {
        form.Directories->clear();
        form.AddDirectoryPath(kExamples);
    } else {
        qobject_cast<QLineEdit*>(edit)->clear();
    }
    if (withIds) form.ItemIds->clear();
    window->StartButton->click();
    QCOMPARE(window->Form->ProblemOf(edit), QString());
    QVERIFY(QTest::qWaitFor([&] { return !window->SearchRunning(); }, 20000));
    window->close();
}

void InvestigationWindowTest::searchFilterEvidenceExport() {
    TInvestigationWindow* window = Open();
    QVERIFY(window);
    FDialogs->Answer(kExamples);  // the folder chosen in "Add…"'s dialog
    window->Form->AddDirectory->click();
    QCOMPARE(window->Form->Values().Directories, QStringList{QDir::toNativeSeparators(kExamples)});
    QTest::keyClicks(window->Form->NickName, QStringLiteral("Stalker"));
    QVERIFY(SearchWithEnter(*window));
    const QStringList args{kExamples, QStringLiteral("--nick"), QStringLiteral("Stalker")};
    const QByteArray tsv = CommandLineOutput(args + QStringList{QStringLiteral("--format"), QStringLiteral("tsv")});
    const QList<QByteArray> records = TsvRecords(tsv);
    const qint64 warnings = std::count_if(records.begin(), records.end(), [](const QByteArray& r) { return !r.endsWith('\t'); });
    QCOMPARE(window->Model().rowCount(), records.size());
    QVERIFY(window->StatusLine->text().startsWith(QStringLiteral("%1 records, %2 warnings").arg(records.size()).arg(warnings)));
    QVERIFY2(window->StatusLine->text().contains(QStringLiteral("complete")), qPrintable(window->StatusLine->text()));

    // The exports, as varn-logsearch writes them; the dialog proposes a name from the nickname.
    QCOMPARE(Export(*window, 0, QStringLiteral("out.tsv")), tsv);
    QVERIFY(FDialogs->Requests().last().FileName.startsWith(QStringLiteral("Stalker_")));
    QVERIFY(FDialogs->Requests().last().FileName.endsWith(QStringLiteral(".tsv")));
    QCOMPARE(Export(*window, 1, QStringLiteral("out.jsonl")),
             CommandLineOutput(args + QStringList{QStringLiteral("--format"), QStringLiteral("jsonl")}));
    QCOMPARE(Export(*window, 2, QStringLiteral("out.txt")), CommandLineOutput(args));

    // Warnings only: the rows with a warning, in order.
    QTest::mouseClick(window->WarningsOnly, Qt::LeftButton, {}, QPoint(8, window->WarningsOnly->height() / 2));
    QVERIFY(QTest::qWaitFor([&] { return !window->Model().Filtering(); }, 5000));
    QCOMPARE(window->Model().rowCount(), warnings);
    QCOMPARE(Cell(*window, 0, field::Char), QStringLiteral("Gremlin"));

    // The first warning's evidence: its file and line, the lines around it, the drop it refers
    // to, shown in room the pane already had (growing it would grow a window at its smallest).
    const QWidget* pane = window->DropLine->parentWidget();
    const QSize paneBefore = pane->minimumSizeHint();  // across, the buttons' captions may grow
    window->Table->setFocus();
    window->Table->selectRow(0);
    QCOMPARE(pane->minimumSizeHint().height(), paneBefore.height());
    QCOMPARE(window->EvidenceFile->text(),
             QDir::toNativeSeparators(kExamples + QStringLiteral("/item_cached_2026-11-01.log")) + QStringLiteral(", line 42"));
    const QStringList around = window->EvidenceContext->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(around.size(), 7);
    QVERIFY2(around[3].startsWith(QStringLiteral("\u25b6       42  11/01/2026 09:06:17,906,1,2085")), qPrintable(around[3]));
    QVERIFY(around[0].contains(QStringLiteral("      39  ")));
    QVERIFY(around[6].contains(QStringLiteral("      45  ")));
    QVERIFY(window->EvidenceColumns->toPlainText().contains(QStringLiteral("character: Gremlin\ncharacter's info: Dwarf Scavenger")));
    QVERIFY2(window->DropFile->text().endsWith(QStringLiteral("item_cached_2026-11-01.log, line 41")), qPrintable(window->DropFile->text()));
    QVERIFY(window->DropLine->toPlainText().startsWith(QStringLiteral("11/01/2026 09:04:40,908,")));
    QCOMPARE(window->HistoryButton->text().remove(u'&'), QStringLiteral("History of item 268430001"));
    // The adena warning's drop is found by its amount.
    window->Table->selectRow(1);
    QVERIFY2(window->DropFile->text().endsWith(QStringLiteral("line 71")), qPrintable(window->DropFile->text()));

    // Copy the selected rows: their TSV records.
    window->Table->selectAll();
    QTest::keyClick(window->Table, Qt::Key_C, Qt::ControlModifier);
    QString copied;
    for (const QByteArray& record : records)
        if (!record.endsWith('\t')) copied += QString::fromUtf8(record) + u'\n';
    QCOMPARE(QApplication::clipboard()->text(), copied);

    // Text in any column and a kind of action, with warnings only off.
    window->WarningsOnly->setChecked(false);
    QTest::keyClicks(window->FilterText, QStringLiteral("borin"));
    QTest::keyClick(window->FilterText, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !window->Model().Filtering(); }, 5000));
    const qint64 borin = std::count_if(records.begin(), records.end(), [](const QByteArray& r) { return r.contains("Borin"); });
    QCOMPARE(window->Model().rowCount(), borin);
    QVERIFY(window->StatusLine->text().contains(QStringLiteral("%1 shown").arg(borin)));
    window->FilterText->clear();
    window->KindFilter->setCurrentText(QStringLiteral("trade/prv.store"));
    QVERIFY(QTest::qWaitFor([&] { return !window->Model().Filtering(); }, 5000));
    const qint64 trades = std::count_if(records.begin(), records.end(), [](const QByteArray& r) {
        return r.contains("\t909\t") || r.contains("\t910\t") || r.contains("\t931\t") || r.contains("\t932\t");
    });
    QCOMPARE(window->Model().rowCount(), trades);

    // The summary: the engine's, as varn-logsearch --summary writes it.
    window->Tabs->setCurrentIndex(1);
    QCOMPARE(SummaryRows(*window), CommandLineSummary(args));
    QVERIFY(SummaryRows(*window).join(u'\n').contains(QStringLiteral("Gremlin\t")));
    QVERIFY(!window->Chart->Shown().empty());
    window->close();
}

// The partners table sorts names as varn-logsearch lists them (case ignored, the same on
// every platform) and its day-first dates in time order, not as text.
void InvestigationWindowTest::partnersSortAsListedAndByTime() {
    QList<QByteArray> lines;
    const std::pair<const char*, const char*> pickUps[] = {
        {"Anan_2", "11/02/2026"}, {"anan7", "11/15/2026"}, {"Anan63", "12/01/2026"}};  // the log's month first
    int id = 500;
    for (const auto& [name, day] : pickUps) {
        const QString date = QString::fromLatin1(day);
        lines << LogLine({.Action = 908, .ItemId = ++id, .DateTime = date + QStringLiteral(" 10:00:00")})
              << LogLine({.Action = 906, .CharName = QString::fromLatin1(name), .ItemId = id, .DateTime = date + QStringLiteral(" 10:01:00")});
    }
    WriteLog(FDir->path(), QStringLiteral("item_cached_2026-11-01.log"), lines);
    TInvestigationWindow* window = Open();
    QVERIFY(window);
    window->Form->AddDirectoryPath(FDir->path());
    QTest::keyClicks(window->Form->NickName, QStringLiteral("Alice"));
    QVERIFY(SearchWithEnter(*window));
    window->Tabs->setCurrentIndex(1);
    QVERIFY(QTest::qWaitFor([&] { return !window->SummaryPending(); }, 20000));
    QTableWidget& table = *window->PartnersTable;
    const auto names = [&] {
        QStringList column;
        for (int row = 0; row < table.rowCount(); ++row) column << table.item(row, 0)->text();
        return column;
    };
    QStringList listed;  // the first field of each partner row varn-logsearch writes
    const QString tsv = QString::fromUtf8(CommandLineOutput(
        {FDir->path(), QStringLiteral("--nick"), QStringLiteral("Alice"), QStringLiteral("--summary"), QStringLiteral("--format"), QStringLiteral("tsv")}));
    for (const QString& row : tsv.section(QStringLiteral("\n\n"), 0, 0).split(u'\n').mid(1)) listed << row.section(u'\t', 0, 0);
    QCOMPARE(listed, (QStringList{QStringLiteral("Anan63"), QStringLiteral("anan7"), QStringLiteral("Anan_2")}));

    table.sortByColumn(table.columnCount() - 1, Qt::AscendingOrder);  // last seen
    table.sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(names(), listed);
    table.sortByColumn(table.columnCount() - 2, Qt::AscendingOrder);  // first seen: 02/11, 15/11, 01/12
    QCOMPARE(names(), (QStringList{QStringLiteral("Anan_2"), QStringLiteral("anan7"), QStringLiteral("Anan63")}));
    QCOMPARE(table.item(2, table.columnCount() - 2)->text(), QStringLiteral("01/12/2026 10:01:00"));
    window->close();
}

void InvestigationWindowTest::severalFoldersAndNames() {
    // Two folders: the first day's log in a sub-folder of one, the other days in the other.
    const QString first = FDir->filePath(QStringLiteral("first")), second = FDir->filePath(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(first + QStringLiteral("/sub")) && QDir().mkpath(second));
    const QString day1 = QStringLiteral("/item_cached_2026-11-01.log");
    QVERIFY(QFile::copy(kExamples + day1, first + QStringLiteral("/sub") + day1));
    for (const QString& day : {QStringLiteral("/item_cached_2026-11-02.log"), QStringLiteral("/item_cached_2026-11-03.log")})
        QVERIFY(QFile::copy(kExamples + day, second + day));
    TInvestigationWindow* window = Open();
    QVERIFY(window);
    TInvestigationForm& form = *window->Form;
    form.AddDirectoryPath(first);
    form.AddDirectoryPath(second);
    QTest::keyClicks(form.NickName, QStringLiteral("Stalker, Borin"));
    QTest::keyClicks(form.AdenaMinutes, QStringLiteral("30"));
    form.SkipBadLines->setChecked(true);
    // Without the sub-folders the first folder holds no log: the status line says so.
    form.Archives->setChecked(true);
    QVERIFY(SearchWithEnter(*window));
    const QStringList args{first, second, QStringLiteral("--nick"), QStringLiteral("Stalker,Borin"), QStringLiteral("--adena-minutes"),
                           QStringLiteral("30"), QStringLiteral("--skip-bad-lines"), QStringLiteral("-z")};
    QCOMPARE(Export(*window, 0, QStringLiteral("flat.tsv")),
             CommandLineOutput(args + QStringList{QStringLiteral("--format"), QStringLiteral("tsv")}));
    // With them, both folders' logs in the command line's order, and its summary.
    form.Recursive->setChecked(true);
    QVERIFY(SearchWithEnter(*window));
    const QStringList recursive = args + QStringList{QStringLiteral("-r")};
    const QByteArray tsv = CommandLineOutput(recursive + QStringList{QStringLiteral("--format"), QStringLiteral("tsv")});
    QVERIFY(TsvRecords(tsv).size() > 10);
    QCOMPARE(Export(*window, 0, QStringLiteral("tree.tsv")), tsv);
    QCOMPARE(Export(*window, 2, QStringLiteral("tree.txt")), CommandLineOutput(recursive));
    QVERIFY(!SummaryRows(*window).isEmpty());
    QCOMPARE(SummaryRows(*window), CommandLineSummary(recursive));
    window->close();
}

void InvestigationWindowTest::watchNotifiesOfWarnings() {
    const QString dir = FDir->filePath(QStringLiteral("watched"));
    QVERIFY(QDir().mkpath(dir));
    WriteLog(dir, QStringLiteral("item_cached_00.log"), {LogLine({.Action = 908, .CharName = QStringLiteral("Alice")})});
    TFormValues values{.Directories = {dir}, .NickName = QStringLiteral("Alice")};
    values.Watch = true;
    TInvestigationWindow* window = Open(&values);
    QVERIFY(window);
    QSignalSpy notified(window, &TInvestigationWindow::WarningsNotified);
    window->StartButton->click();
    QVERIFY(QTest::qWaitFor([&] { return window->Store().Count() == 1; }, 10000));
    QVERIFY(window->SearchRunning());  // the watch goes on after the last line
    // Another window in front; the server writes that Bob picked up what Alice dropped.
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QFile log(dir + QStringLiteral("/item_cached_00.log"));
    QVERIFY(log.open(QIODevice::Append));
    log.write(LogLine({.Action = 906, .CharName = QStringLiteral("Bob")}) + "\r\n");
    log.close();
    QVERIFY(QTest::qWaitFor([&] { return notified.size() == 1; }, 10000));
    QCOMPARE(notified.at(0).at(0).toString(), QStringLiteral("A new warning in the watched logs"));
    QCOMPARE(window->Store().Warnings(), 1);
    // In front, a warning is seen in the table, not announced.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    log.open(QIODevice::Append);
    log.write(LogLine({.Action = 906, .CharName = QStringLiteral("Carol")}) + "\r\n");
    log.close();
    QVERIFY(QTest::qWaitFor([&] { return window->Store().Warnings() == 2; }, 10000));
    QCOMPARE(notified.size(), 1);
    window->StopButton->click();
    QVERIFY(QTest::qWaitFor([&] { return !window->SearchRunning(); }, 10000));
    QVERIFY2(window->StatusLine->text().contains(QStringLiteral("watched until stopped")), qPrintable(window->StatusLine->text()));
    window->close();
}

void InvestigationWindowTest::evidenceOpensHistoryAndDuplicates() {
    TFormValues values{.Directories = {kExamples}, .NickName = QStringLiteral("Stalker")};
    TInvestigationWindow* window = Open(&values);
    QVERIFY(window);
    window->StartButton->click();
    QVERIFY(QTest::qWaitFor([&] { return !window->SearchRunning(); }, 20000));
    QVERIFY(!window->DuplicatesButton->isEnabled());
    window->Table->selectRow(0);
    const QString id = Cell(*window, 0, field::ItemId);
    QVERIFY(window->DuplicatesButton->isEnabled());
    window->DuplicatesButton->click();
    window->HistoryButton->click();
    window->DuplicatesButton->click();  // the one open comes to the front
    const QList<TItemHistoryWindow*> open = window->HistoryWindows().Open();
    QCOMPARE(open.size(), 2);
    QVERIFY(open[0]->IsDuplicates());
    QCOMPARE(QString::number(open[1]->ItemId()), id);
    for (TItemHistoryWindow* history : open)
        QCOMPARE(QDir(QString::fromStdString(history->Directory())).canonicalPath(), QDir(kExamples).canonicalPath());
    const QPointer<TItemHistoryWindow> history = open[1];
    QVERIFY(QTest::qWaitFor([&] { return !history->SearchRunning(); }, 20000));
    window->close();  // its windows go with it
    QVERIFY(QTest::qWaitFor([&] { return history.isNull() || !history->isVisible(); }, 5000));
}

void InvestigationWindowTest::historyExportsAsTheCommandLine() {
    TFormValues values{.Directories = {kExamples}, .ItemIds = QStringLiteral("268430001, 268430002"),
                       .From = QStringLiteral("01/11/2026"), .To = QStringLiteral("03/11/2026")};
    TInvestigationWindow* window = Open(&values);
    QVERIFY(window);
    window->StartButton->click();
    QVERIFY(QTest::qWaitFor([&] { return !window->SearchRunning(); }, 20000));
    const QStringList args{kExamples, QStringLiteral("--item"), QStringLiteral("268430001,268430002"),
                           QStringLiteral("--from"), QStringLiteral("01/11/2026"), QStringLiteral("--to"), QStringLiteral("03/11/2026")};
    QCOMPARE(Export(*window, 0, QStringLiteral("h.tsv")), CommandLineOutput(args + QStringList{QStringLiteral("--format"), QStringLiteral("tsv")}));
    QVERIFY(FDialogs->Requests().last().FileName.startsWith(QStringLiteral("item_268430001_268430002_")));
    // A history has no partners summary (varn-logsearch --summary needs names): the tab says so.
    QCOMPARE(window->PartnersTable->rowCount(), 0);
    QVERIFY(!window->SummaryNote->isHidden());
    QVERIFY(window->SummaryNote->text().contains(QStringLiteral("give their nicknames")));
    QCOMPARE(Export(*window, 2, QStringLiteral("h.txt")), CommandLineOutput(args));
    window->close();
}

void InvestigationWindowTest::investigateCarriesTheSearchShown() {
    FForm->LogOpenDir->setText(kExamples);
    FForm->LogCharName->setText(QStringLiteral("Stalker"));
    FForm->LogItemType->setText(QStringLiteral("80, 57"));
    FForm->LogChk3->setChecked(false);
    FForm->Button5->click();
    QVERIFY(QTest::qWaitFor([&] { return !FForm->SearchRunning(); }, 20000));
    FForm->LogCharName->setText(QStringLiteral("someone else"));  // typed after the search: not carried
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QTest::keyClick(FForm.get(), Qt::Key_I, Qt::ControlModifier);
    TInvestigationWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<TInvestigationWindow*>(top)) window = w;
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Investigation \u2014 Varn Worker"));
    const TFormValues values = window->Form->Values();
    QCOMPARE(values.Directories, QStringList{kExamples});
    QCOMPARE(values.NickName, QStringLiteral("Stalker"));
    QCOMPARE(values.ItemTypes, QStringLiteral("80, 57"));
    QVERIFY(!values.Report.BuySell);
    QVERIFY(values.Report.DropGet);
    // The result box's menu offers it too.
    const auto actions = FForm->LogResult->actions() + FForm->actions();
    QVERIFY(std::any_of(actions.begin(), actions.end(), [](QAction* a) { return a->text().remove(u'&') == QStringLiteral("Investigate\u2026"); }));
    window->close();
}

void InvestigationWindowTest::settingsInASectionOfTheirOwn() {
    FForm->close();  // writes the main window's section
    const QByteArray before = ReadBytes(FConfig->IniPath());
    TInvestigationWindow* window = Open();
    QVERIFY(window);
    window->Form->NickName->setText(QStringLiteral("Stalker"));
    window->Form->From->setText(QStringLiteral("01/11/2026"));
    window->Form->Options[2]->setChecked(false);
    window->Form->AddDirectoryPath(QStringLiteral("/logs/one"));
    window->Form->AddDirectoryPath(QStringLiteral("/logs/two"));
    window->Form->AdenaMinutes->setText(QStringLiteral("15"));
    window->Form->Recursive->setChecked(true);
    window->Form->Watch->setChecked(true);
    window->resize(1000, 800);
    window->close();
    const QByteArray after = ReadBytes(FConfig->IniPath());
    QVERIFY(after.startsWith(before));  // the main window's lines as they were
    QVERIFY(after.contains("[Investigation]"));
    window = Open();
    QVERIFY(window);
    QCOMPARE(window->Form->NickName->text(), QStringLiteral("Stalker"));
    QCOMPARE(window->Form->From->text(), QStringLiteral("01/11/2026"));
    QVERIFY(!window->Form->Options[2]->isChecked());
    QCOMPARE(window->Form->Values().Directories, (QStringList{QStringLiteral("/logs/one"), QStringLiteral("/logs/two")}));
    QCOMPARE(window->Form->AdenaMinutes->text(), QStringLiteral("15"));
    QVERIFY(window->Form->Recursive->isChecked() && window->Form->Watch->isChecked());
    QVERIFY(!window->Form->Archives->isChecked() && !window->Form->SkipBadLines->isChecked());
    // A shorter list later leaves no folder of the longer one behind.
    window->Form->Directories->setCurrentRow(1);
    window->Form->RemoveDirectory->click();
    window->close();
    window = Open();
    QVERIFY(window);
    QCOMPARE(window->Form->Values().Directories, QStringList{QStringLiteral("/logs/one")});
    QCOMPARE(window->size(), QSize(1000, 800));
    window->close();
}

void InvestigationWindowTest::closingRemovesItsFiles() {
    // Wherever below the test's cache folder the platform keeps them (on Windows a "cache"
    // folder inside the program's).
    const auto spools = [&] {
        QStringList found;
        QDirIterator it(FDir->filePath(QStringLiteral("cache")), {QStringLiteral("*.spool*")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found.append(it.next());
        found.sort();
        return found;
    };
    const QStringList before = spools();
    TFormValues values{.Directories = {kExamples}, .NickName = QStringLiteral("Stalker")};
    TInvestigationWindow* window = Open(&values);
    QVERIFY(window);
    window->StartButton->click();
    QVERIFY(QTest::qWaitFor([&] { return !window->SearchRunning(); }, 20000));
    QVERIFY(spools().size() > before.size());  // its records and its report
    // Closed while a search runs: it stops, and its files go with the window.
    window->StartButton->click();
    QVERIFY(window->SearchRunning());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(spools(), before);
}

// A store that cannot be written (a full disk) and an export that cannot be written each say
// so in the status line as the window tells a search's errors: the file, and why.
void InvestigationWindowTest::writeFailuresNameTheFile() {
    QList<QByteArray> lines;
    for (int i = 1; i <= 5000; ++i) lines.append(LogLine({.ItemId = i}));
    WriteLog(FDir->path(), QStringLiteral("item_cached_2026-11-01.log"), lines);
    TInvestigationWindow* window = Open();
    QVERIFY(window);
    window->Form->AddDirectoryPath(FDir->path());
    QTest::keyClicks(window->Form->NickName, QStringLiteral("Alice"));

    const QString missing = FDir->filePath(QStringLiteral("no such folder/out.tsv"));
    FDialogs->Answer(missing);
    window->ExportButton->menu()->actions().at(0)->trigger();
    const QString unable = QStringLiteral("Unable to write to %1 — ").arg(QDir::toNativeSeparators(missing));
    QVERIFY2(QTest::qWaitFor([&] { return window->StatusLine->text().startsWith(unable); }, 20000),
             qPrintable(window->StatusLine->text()));
    QVERIFY(window->StatusLine->text().size() > unable.size());  // and why
    QVERIFY(!QFileInfo::exists(missing));
#if defined(__linux__)
    {
        const TFileSizeLimit limit(256 * 1024);  // the first batches fit
        QVERIFY(SearchWithEnter(*window));
    }
    const QString status = window->StatusLine->text();
    QVERIFY2(status.contains(QStringLiteral("ended by an error: Unable to write to ")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral(".spool")) || status.contains(QStringLiteral(".origins")), qPrintable(status));
    QVERIFY(window->Store().Count() > 0);
    QVERIFY(window->Store().Count() < 5000);
#endif
    window->close();
}

QTEST_MAIN(InvestigationWindowTest)

// Records one batch each: the first rows shown are one record ("Stalker", no partner), and
// the columns fitted to it alone would cut the texts of the records after it ("Dwarf
// Scavenger", the partners); the rows that follow while the view has room widen them.
void InvestigationWindowTest::columnsFitTheRowsThatFollowTheFirst() {
    TFormValues values{.Directories = {kExamples}, .NickName = QStringLiteral("Stalker")};
    auto* window = new TInvestigationWindow(&values, TSearchTuning{.FlushIntervalMs = 10, .MaxPendingLines = 1});
    window->resize(1400, 1000);  // every record of the search in sight
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(SearchWithEnter(*window));
    const int rows = window->Model().rowCount();
    QVERIFY(rows > 3);
    QVERIFY(window->Table->rowViewportPosition(rows - 1) + window->Table->rowHeight(rows - 1) <=
            window->Table->viewport()->height());
    const QAbstractItemView* view = window->Table;  // where the rows' size hint is public
    for (int column = 0; column < window->Model().columnCount(); ++column)
        QVERIFY2(window->Table->columnWidth(column) >= view->sizeHintForColumn(column),
                 qPrintable(window->Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));

    // A column the user sets keeps its width through the next search.
    QHeaderView* header = window->Table->horizontalHeader();
    const int narrow = header->sectionSize(2) / 2;
    const QPoint edge(header->sectionViewportPosition(2) + header->sectionSize(2) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    header->resizeSection(2, narrow);  // as the drag of the edge pressed does
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge);
    QVERIFY(SearchWithEnter(*window));
    QCOMPARE(header->sectionSize(2), narrow);
}

#include "InvestigationWindowTest.moc"
