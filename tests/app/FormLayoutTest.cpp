// The window as the form description builds it, the page lock, the directory box,
// the dialogs' seam and the application title.
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Dialogs.h"
#include "LogFixture.h"
#include "DirectoryEdit.h"
#include "MainForm.h"
#include "ResultView.h"
#include "SettingsTestSupport.h"

using namespace varn;

namespace {

// A control's caption, whatever kind of control it is.
QString Caption(const QWidget* w) {
    // Each cast is tried in turn and the first match wins, so check boxes and push buttons both
    // give their text through QAbstractButton. A widget of none of these kinds gives an empty
    // text, which matches the empty caption that controls_data gives by default.
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText();
    // The result view's lines are joined with newlines, so an empty view gives an empty text, as
    // LogResult's row expects.
    if (auto* r = qobject_cast<const TResultView*>(w)) return r->Lines().join(u'\n');
    return {};
}

// Used as the width and height of a QRect, whose width() and height() return it unchanged.
// controls() then compares the widget's size with its size hint instead of with fixed numbers.
constexpr int kAuto = -1;  // the size follows the caption

}  // namespace

// Each test gets a fresh TConfigFolder and TForm1 from init() and loses them in cleanup(). The
// form is made after the config folder and dropped before it, so the folder is there for the
// form's whole life. The form starts hidden; a test that needs geometry, focus or events shows it
// itself.
class FormLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FConfig = std::make_unique<TConfigFolder>();
        FForm = std::make_unique<TForm1>();
    }
    void cleanup() {
        FForm.reset();
        FConfig.reset();
    }

    // Qt Test runs each *_data slot before the slot of the same name, and runs that slot once for
    // every row the data slot adds.
    void window();
    void controls_data();
    void controls();
    void pages();
    void tabOrder();
    void defaults();
    void pageLock_data();
    void pageLock();
    void pageLockByKeys();
    void startDirectory_data();
    void startDirectory();
    void directoryButton();
    void directoryDrop_data();
    void directoryDrop();
    void directoryDialog();
    void aiObjPicker();
    void applicationTitle_data();
    void applicationTitle();
    void messageBoxCaption();

private:
    std::unique_ptr<TConfigFolder> FConfig;
    std::unique_ptr<TForm1> FForm;
    // A member, not a local, because directoryDrop_data fills it once and the rows keep URLs into
    // it that directoryDrop uses later.
    QTemporaryDir FDropDir;
};

// A fixed size with equal minimum and maximum, and a fixed position, as the form description gives
// them.
void FormLayoutTest::window() {
    TForm1& form = *FForm;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Varn Worker"));
    QCOMPARE(form.size(), QSize(653, 446));
    QCOMPARE(form.minimumSize(), form.maximumSize());  // no resizing by the edges
    QCOMPARE(form.pos(), QPoint(299, 280));
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    // 8 points where the captions fit in it (a sans as narrow as the designed one), less where not.
    QVERIFY(form.font().pointSizeF() <= 8);
    QVERIFY(form.font().pointSizeF() >= 6);
}

// Each row is named after a control's objectName. controls() finds the control by that tag
// anywhere under the form and checks its class, direct parent, position relative to that parent,
// size and caption.
void FormLayoutTest::controls_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");  // width or height kAuto: follows the caption
    QTest::addColumn<QString>("caption");
    const auto row = [](const char* name, const char* parent, const char* cls, QRect r,
                        const char* caption = "") {
        QTest::newRow(name) << QString::fromLatin1(parent) << QString::fromLatin1(cls) << r
                            << QString::fromUtf8(caption);
    };
    // Controls whose caption is left out expect an empty text from Caption, and so no caption of
    // any kind.
    row("StatusBar1", "Form1", "QStatusBar", {0, 427, 653, 19});
    row("PageControl1", "Form1", "QTabWidget", {0, 0, 653, 427});
    row("ProgressBar", "Form1", "QProgressBar", {7, 433, 150, 8});
    // The log search page.
    row("Label9", "TabSheet6", "QLabel", {8, 0, kAuto, kAuto}, "Log Directory:");
    // The class name comes from the meta object, which includes the namespace, so the form's own
    // widget classes are listed as "varn::...".
    row("LogOpenDir", "TabSheet6", "varn::TDirectoryEdit", {0, 16, 225, 21});
    row("GroupBox1", "TabSheet6", "QGroupBox", {0, 40, 225, 209}, "[ Search Item ]");
    row("Label10", "GroupBox1", "QLabel", {8, 16, kAuto, kAuto}, "NickName");
    row("LogCharName", "GroupBox1", "QLineEdit", {8, 32, 209, 21});
    row("Label11", "GroupBox1", "QLabel", {8, 56, kAuto, kAuto}, "ItemType(s) (blank for all items)");
    row("LogItemType", "GroupBox1", "QLineEdit", {8, 72, 209, 21});
    row("Button5", "GroupBox1", "QPushButton", {144, 96, 75, 25}, "Start");
    row("Bevel1", "GroupBox1", "QFrame", {8, 128, 210, 2});
    row("LogChk1", "GroupBox1", "QCheckBox", {8, 136, 97, 17}, "drop/get");
    row("LogChk2", "GroupBox1", "QCheckBox", {8, 160, 97, 17}, "deleted/deposit");
    row("LogChk3", "GroupBox1", "QCheckBox", {8, 184, 97, 17}, "buy/sell");
    row("LogChk6", "GroupBox1", "QCheckBox", {114, 184, 97, 17}, "get adena");
    row("LogChk5", "GroupBox1", "QCheckBox", {114, 160, 97, 17}, "related");
    row("LogChk4", "GroupBox1", "QCheckBox", {114, 136, 97, 17}, "trade/prv.store");
    row("Label12", "TabSheet6", "QLabel", {248, 0, kAuto, kAuto}, "Result:");
    row("LogResult", "TabSheet6", "varn::TResultView", {248, 16, 393, 377});
    row("Button6", "TabSheet6", "QPushButton", {568, 0, 73, 17}, "Clear");
    // "Skill Editor": three file boxes on a panel at the top.
    row("Label1", "Panel1", "QLabel", {3, 3, kAuto, kAuto}, "SkillData File:");
    row("SkillDataFile", "Panel1", "QLineEdit", {11, 19, 169, 21});
    row("Button1", "Panel1", "QPushButton", {179, 19, 21, 22}, "...");
    row("Label2", "Panel1", "QLabel", {209, 3, kAuto, kAuto}, "SkillPCH File:");
    row("SkillPchFile", "Panel1", "QLineEdit", {219, 19, 169, 21});
    row("Button2", "Panel1", "QPushButton", {387, 19, 21, 22}, "...");
    row("Label3", "Panel1", "QLabel", {415, 3, kAuto, kAuto}, "SkillPCH2 File:");
    row("SkillPch2File", "Panel1", "QLineEdit", {427, 19, 177, 21});
    row("Button3", "Panel1", "QPushButton", {603, 19, 21, 22}, "...");
    // "AI Decompiller".
    row("Label4", "TabSheet1", "QLabel", {8, 3, kAuto, kAuto}, "AI.OBJ File:");
    row("AIOBJFile", "TabSheet1", "QLineEdit", {16, 16, 145, 21});
    row("Button4", "TabSheet1", "QPushButton", {160, 16, 20, 22}, "...");
    row("Label5", "TabSheet1", "QLabel", {8, 42, kAuto, kAuto}, "AI.OBJ Source:");
    row("AIOBJSource", "TabSheet1", "QPlainTextEdit", {8, 56, 225, 345});
    row("Label6", "TabSheet1", "QLabel", {288, 42, kAuto, kAuto}, "Register SP:");
    row("SPRegister", "TabSheet1", "QLineEdit", {304, 56, 337, 21});
    row("Label7", "TabSheet1", "QLabel", {288, 82, kAuto, kAuto}, "Stack:");
    row("AIStack", "TabSheet1", "QPlainTextEdit", {304, 96, 337, 89});
    row("Label8", "TabSheet1", "QLabel", {240, 186, kAuto, kAuto}, "ResultL");
    row("AIOBJResult", "TabSheet1", "QPlainTextEdit", {240, 200, 401, 201});
}

// The data tag is the object name; QString::fromLatin1 matches how the rows built their strings.
void FormLayoutTest::controls() {
    QFETCH(QString, parent);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    const auto* w = FForm->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->pos(), geometry.topLeft());
    // Only the width is checked for kAuto, which is enough because every kAuto row sets both width
    // and height to it; the whole size must then equal sizeHint.
    if (geometry.width() == kAuto) {
        QCOMPARE(w->size(), w->sizeHint());
    } else {
        QCOMPARE(w->size(), geometry.size());
    }
    QCOMPARE(Caption(w), caption);
}

// The tab order is not the sheet numbering: TabSheet6, "Log Parser", comes last at index 5. It is
// the only page whose widget is enabled, and the window opens on it.
void FormLayoutTest::pages() {
    const QStringList names{"TabSheet5", "TabSheet4", "TabSheet3", "TabSheet1", "TabSheet2", "TabSheet6"};
    const QStringList captions{"Item Editor", "NPC Editor", "Skill Editor",
                               "AI Decompiller", "AI Compiler", "Log Parser"};
    QTabWidget* pc = FForm->PageControl1;
    QCOMPARE(pc->count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(pc->widget(i)->objectName(), names[i]);
        QCOMPARE(pc->tabText(i), captions[i]);
        QCOMPARE(pc->widget(i)->isEnabled(), i == 5);
        QVERIFY(pc->isTabEnabled(i));  // every tab can be clicked; the lock brings it back
        QVERIFY(pc->tabIcon(i).isNull());
    }
    QCOMPARE(pc->currentWidget(), FForm->TabSheet6);

    // The "Skill Editor" panels stand at the top, the scroll box fills the rest.
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QWidget* page = FForm->TabSheet3;
    page->layout()->activate();  // a page that is never shown is laid out on demand
    // The panels stack downwards: Panel1 takes rows 0 to 48, Panel2 starts at 49 and is 41 high,
    // so the scroll box starts at 49 + 41 = 90 and takes the rest of the page's height.
    QCOMPARE(FForm->Panel1->geometry(), QRect(0, 0, page->width(), 49));
    QCOMPARE(FForm->Panel2->geometry(), QRect(0, 49, page->width(), 41));
    QCOMPARE(FForm->ScrollBox1->geometry(), QRect(0, 90, page->width(), page->height() - 90));
}

// Focus starts on the tab strip, so the first Tab reaches LogCharName and the thirteenth comes
// back round to PageControl1. The window must be active, not only exposed, for key clicks to move
// focus.
void FormLayoutTest::tabOrder() {
    // The tab strip, then the group box's controls, the result box, Clear and the
    // directory box. The check boxes go down the left column and up the right one.
    const QStringList expected{"LogCharName", "LogItemType", "Button5", "LogChk1", "LogChk2",
                               "LogChk3", "LogChk6", "LogChk5", "LogChk4", "LogResult",
                               "Button6", "LogOpenDir", "PageControl1"};
    FForm->show();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    FForm->PageControl1->setFocus();
    QStringList visited;
    // Tab is pressed exactly as many times as there are expected names, so a wrong or shorter
    // cycle shows up as a mismatched list and never as an endless loop.
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        while (w && w->objectName().startsWith(QStringLiteral("qt_"))) w = w->parentWidget();
        visited.append(w ? w->objectName() : QString());
    }
    QCOMPARE(visited, expected);
}

void FormLayoutTest::defaults() {
    TForm1& form = *FForm;
    for (QCheckBox* box : {form.LogChk1, form.LogChk2, form.LogChk3, form.LogChk4, form.LogChk5,
                           form.LogChk6}) {
        QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
        QVERIFY(!box->isTristate());
    }
    QVERIFY(form.LogOpenDir->text().isEmpty());
    QVERIFY(form.LogCharName->text().isEmpty());
    QVERIFY(form.LogItemType->text().isEmpty());
    QCOMPARE(form.LogItemType->toolTip(), QStringLiteral("For example: 80,2626,365"));

    TResultView* result = form.LogResult;
    QCOMPARE(result->LineCount(), 0);
    QVERIFY(result->WordWrap());
    QCOMPARE(result->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(result->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(form.FindBar->isHidden());

    QCOMPARE(form.ProgressBar->minimum(), 0);
    QCOMPARE(form.ProgressBar->maximum(), 100);
    QCOMPARE(form.ProgressBar->value(), 0);
    QVERIFY(form.StatusPanel1->text().isEmpty());
    QCOMPARE(form.StatusPanel1->width(), 50);

    // The dialog filters are dynamic properties read by name; a misspelt name gives an empty
    // QVariant whose text is empty, so the comparison fails.
    QCOMPARE(form.property("SkillDataOpenDlgFilter").toString(), "SkillData File (skilldata.txt)");
    QCOMPARE(form.property("SkillPchOpenDlgFilter").toString(), "Skill PCH File (skill_pch.txt)");
    QCOMPARE(form.property("SkillPch2OpenDlgFilter").toString(), "Skill PCH2 File (skill_pch2.txt)");
    QCOMPARE(form.property("AIOBJOpenDlgFilter").toString(), "AI OBJ File (ai.obj)");
}

// Rows 0 to 4 cover every page except "Log Parser", the one the lock keeps.
void FormLayoutTest::pageLock_data() {
    QTest::addColumn<int>("page");
    for (int i = 0; i < 5; ++i) QTest::addRow("%d", i) << i;
}

// A mouse click on the centre of a locked tab leaves index 5 current and the clicked page hidden.
void FormLayoutTest::pageLock() {
    QFETCH(int, page);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTabBar* bar = FForm->PageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    QCOMPARE(FForm->PageControl1->currentIndex(), 5);
    QVERIFY(FForm->TabSheet6->isVisible());
    QVERIFY(!FForm->PageControl1->widget(page)->isVisible());
}

// Ctrl+Tab and Ctrl+Shift+Backtab from a control inside the page, and Left and Home on the focused
// tab strip, are the keyboard ways of switching pages; each of them must leave index 5 current.
void FormLayoutTest::pageLockByKeys() {
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->LogCharName->setFocus();
    QTest::keyClick(FForm->LogCharName, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(FForm->PageControl1->currentIndex(), 5);
    QTest::keyClick(FForm->LogCharName, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(FForm->PageControl1->currentIndex(), 5);
    QTabBar* bar = FForm->PageControl1->tabBar();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(FForm->PageControl1->currentIndex(), 5);
    QTest::keyClick(bar, Qt::Key_Home);
    QCOMPARE(FForm->PageControl1->currentIndex(), 5);
    QVERIFY(FForm->TabSheet6->isVisible());
}

// The rows give the order of choice: the box's text when it names an existing directory, else the
// last choice when the text is empty and that directory still exists, else the root. For example,
// text "<tmp>/varn-no-such-dir" with last choice "<tmp>" still gives the root, because a non-empty
// text that is not a directory is never passed over for the last choice. A path to a file counts
// as not a directory.
void FormLayoutTest::startDirectory_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastChosen");
    QTest::addColumn<QString>("expected");
    const QString tmp = QDir::tempPath();
    const QString missing = tmp + "/varn-no-such-dir";
    QTest::newRow("existing dir") << tmp << QString() << tmp;
    QTest::newRow("existing dir wins over last") << tmp << "/usr" << tmp;
    const QString root = QDir::rootPath();  // "/", or the system drive's "C:/"
    QTest::newRow("empty, none chosen") << QString() << QString() << root;
    QTest::newRow("empty, last chosen") << QString() << tmp << tmp;
    QTest::newRow("empty, last chosen gone") << QString() << missing << root;
    QTest::newRow("missing") << missing << tmp << root;
    QTest::newRow("a file") << QCoreApplication::applicationFilePath() << QString() << root;
}

void FormLayoutTest::startDirectory() {
    QFETCH(QString, text);
    QFETCH(QString, lastChosen);
    QFETCH(QString, expected);
    QCOMPARE(TDirectoryEdit::StartDirectory(text, lastChosen), expected);
}

// TScriptedDialogs records each dialog request and returns the answers queued with Answer. Only
// one answer is queued here, so the later requests leave the text as it was, as Cancel does.
void FormLayoutTest::directoryButton() {
    QTemporaryDir chosen;
    TScriptedDialogs dialogs;
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    TDirectoryEdit* box = FForm->LogOpenDir;

    // The folder button: starts at the root for an empty box; OK replaces the text.
    auto* button = box->findChild<QToolButton*>();
    QVERIFY(button);
    dialogs.Answer(chosen.path());
    // Focus is moved away first, so the hasFocus check afterwards shows that choosing a folder
    // puts focus back on the box.
    FForm->LogCharName->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(dialogs.Requests().size(), 1);
    QCOMPARE(dialogs.Requests()[0].Kind, TDialogRequest::TKind::SelectDirectory);
    QCOMPARE(dialogs.Requests()[0].Caption, QStringLiteral("Select Directory"));
    QCOMPARE(dialogs.Requests()[0].Directory, QDir::rootPath());
    // The chosen path is shown with the system's separators, so on Windows the slashes become
    // backslashes.
    QCOMPARE(box->text(), QDir::toNativeSeparators(chosen.path()));  // as the system writes paths
    QVERIFY(box->hasFocus());

    // Alt+Down does the same; Cancel changes nothing; an emptied box starts at the last choice.
    box->clear();
    FForm->LogCharName->setFocus();
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(dialogs.Requests().size(), 2);
    // The box was emptied, so the dialog starts at the folder chosen in the first request.
    QCOMPARE(dialogs.Requests()[1].Directory, chosen.path());
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->hasFocus());

    // The box's own text, when it names a directory, is where the dialog starts.
    box->setText(QDir::tempPath());
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(dialogs.Requests()[2].Directory, QDir::tempPath());
    QCOMPARE(box->text(), QDir::tempPath());
}

// Runs once, before any row: it makes a "logs" folder and an empty a_cached.log file in FDropDir
// for the rows to point at. Only a single existing local folder is taken, with or without a
// trailing slash.
void FormLayoutTest::directoryDrop_data() {
    QTest::addColumn<QList<QUrl>>("urls");  // none: a text drop
    QTest::addColumn<bool>("taken");
    const QTemporaryDir* dir = &FDropDir;  // lives as long as the test object
    QDir(dir->path()).mkdir(QStringLiteral("logs"));
    testing::WriteLog(dir->path(), QStringLiteral("a_cached.log"), {});
    const QUrl folder = QUrl::fromLocalFile(dir->path() + QStringLiteral("/logs"));
    QTest::newRow("a folder") << QList<QUrl>{folder} << true;
    QTest::newRow("a folder, with a slash") << QList<QUrl>{QUrl::fromLocalFile(dir->path() + QStringLiteral("/logs/"))}
                                           << true;
    QTest::newRow("a file") << QList<QUrl>{QUrl::fromLocalFile(dir->path() + QStringLiteral("/a_cached.log"))} << false;
    QTest::newRow("two folders") << QList<QUrl>{folder, QUrl::fromLocalFile(dir->path())} << false;
    QTest::newRow("a remote folder") << QList<QUrl>{QUrl(QStringLiteral("sftp://host/logs"))} << false;
    QTest::newRow("a missing folder") << QList<QUrl>{QUrl::fromLocalFile(dir->path() + QStringLiteral("/gone"))} << false;
    QTest::newRow("text") << QList<QUrl>{} << false;
}

void FormLayoutTest::directoryDrop() {
    // A folder dropped on the directory box replaces its text; nothing else is taken.
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    TDirectoryEdit* box = FForm->LogOpenDir;
    box->setText(QStringLiteral("/earlier"));
    QMimeData data;
    if (urls.isEmpty()) data.setText(QStringLiteral("/some/text"));
    else data.setUrls(urls);
    const QPoint at = box->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    QCOMPARE(drop.isAccepted(), taken);
    // cleanPath drops a trailing slash, so both folder rows expect the same text in the box.
    const QString expected = taken ? QDir::toNativeSeparators(QDir::cleanPath(urls.first().toLocalFile()))
                                   : QStringLiteral("/earlier");
    QCOMPARE(box->text(), expected);
    if (taken) {
        // Ctrl+Z brings back "/earlier", which shows the drop went into the edit's undo history as
        // typing does.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);  // as typed: undone
        QCOMPARE(box->text(), QStringLiteral("/earlier"));
    }
    // Neither a taken nor a refused drop moves or resizes the box.
    QCOMPARE(box->geometry(), QRect(0, 16, 225, 21));
}

// The non-native dialog is required, so its parts are Qt widgets that findChild can reach, such as
// the new-folder button checked below. The directories are compared by canonicalPath, so a temp
// path reached through a symbolic link still compares equal.
void FormLayoutTest::directoryDialog() {
    const auto dialog = MakeDirectoryDialog(nullptr, QDir::tempPath());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Select Directory"));
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
    QVERIFY(dialog->testOption(QFileDialog::ReadOnly));
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    const auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    QVERIFY(newFolder);
    QVERIFY(newFolder->isHidden());
}

// Button4Click is called directly on a hidden form. Only one answer is queued, so the second call
// gets none, and the text set by the first call stays.
void FormLayoutTest::aiObjPicker() {
    TScriptedDialogs dialogs;
    dialogs.Answer(QStringLiteral("/data/ai.obj"));
    FForm->Button4Click();
    QCOMPARE(dialogs.Requests().size(), 1);
    const TDialogRequest& r = dialogs.Requests()[0];
    QCOMPARE(r.Kind, TDialogRequest::TKind::OpenFile);
    QCOMPARE(r.Caption, QStringLiteral("Отрыть файл AI.OBJ"));
    QCOMPARE(r.Filter, QStringLiteral("AI OBJ File (ai.obj)"));
    QCOMPARE(FForm->AIOBJFile->text(), QStringLiteral("/data/ai.obj"));
    FForm->Button4Click();  // Cancel: nothing changes
    QCOMPARE(FForm->AIOBJFile->text(), QStringLiteral("/data/ai.obj"));
}

// The title is taken from the file name alone, cut at its first full stop, with the first letter
// kept as it is and the rest lower-cased. For example, "/opt/VARN.WORKER.EXE" gives "VARN", then
// "Varn". Folder names are ignored even when they hold dots, and a name that starts with a dot
// gives an empty title.
void FormLayoutTest::applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("program") << "/usr/local/bin/VarnWorker" << "Varnworker";
    QTest::newRow("cut at first full stop") << "/opt/VARN.WORKER.EXE" << "Varn";
    QTest::newRow("first letter kept") << "varnWorker.exe" << "varnworker";
    QTest::newRow("folder dots ignored") << "/opt/v1.2/Tool" << "Tool";
    QTest::newRow("non-ASCII") << "/bin/ÄBC.exe" << "Äbc";
    QTest::newRow("leading dot") << "/bin/.Hidden" << "";
}

void FormLayoutTest::applicationTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

// The message box's caption must be the title made from the running program's own path, and the
// detail text passes through unchanged.
void FormLayoutTest::messageBoxCaption() {
    TScriptedDialogs dialogs;
    ShowMessageBox(FForm.get(), QStringLiteral("text"), QStringLiteral("detail"));
    QCOMPARE(dialogs.Requests().size(), 1);
    QCOMPARE(dialogs.Requests()[0].Caption,
             ApplicationTitle(QCoreApplication::applicationFilePath()));
    QCOMPARE(dialogs.Requests()[0].Detail, QStringLiteral("detail"));
}

// QTEST_MAIN makes the application object and runs the slots in the order they are declared, each
// between init() and cleanup().
QTEST_MAIN(FormLayoutTest)
#include "FormLayoutTest.moc"
