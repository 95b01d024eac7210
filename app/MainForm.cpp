#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>

#include "CodePage.h"
#include "Dialogs.h"
#include "FormFont.h"
#include "ItemTypeText.h"
#include "LogFiles.h"
#include "ResultView.h"

namespace varn {

namespace {

constexpr int kLogParserPage = 5;
constexpr QPoint kDesignedPlace(299, 280);  // the form's designed place (uic sets no position)

// Box texts reach the parser in the log's code page.
std::string ToCodePage(const QString& text) {
    return LogCodePage().FromUtf8(text.toUtf8().toStdString());
}

// Where the search state stands: in the status bar, right of the progress bar.
constexpr int kSearchStateLeft = 165;

const QString kStopped = QStringLiteral("Search stopped: the results are partial.");
const QString kEndedByError = QStringLiteral("Search ended by an error: the results are partial.");

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    // The form is laid out for a narrow 8-point sans font; where the designed one is
    // missing, take one of like width.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("Nimbus Sans")});
    setupUi(this);
    setFixedSize(size());
    // Where the system's sans is wider than the designed one, a smaller size of it, so that
    // every caption shows whole at its designed place and size.
    QList<QWidget*> captioned;
    for (QWidget* control : findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) captioned.append(control);
    setFont(FittingFont(font(), captioned));
    FindBar = new TFindBar(*LogResult);
    AddActions();
    // Enter in the directory, nickname or item-type box starts the search, as Start does.
    for (QLineEdit* box : {static_cast<QLineEdit*>(LogOpenDir), LogCharName, LogItemType})
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (Button5->isEnabled()) Button5Click();
        });
    SearchState = new QLabel(StatusBar1);
    SearchState->setObjectName(QStringLiteral("SearchState"));
    SearchState->setGeometry(kSearchStateLeft, 2, StatusBar1->width() - kSearchStateLeft - 2, 17);
    // The box's own tooltip stays; pieces the filter ignores are named below it.
    FItemTypeTip = LogItemType->toolTip();
    ItemTypeWarning = LogItemType->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                             QLineEdit::TrailingPosition);
    ItemTypeWarning->setObjectName(QStringLiteral("ItemTypeWarning"));
    ItemTypeWarning->setVisible(false);
    connect(ItemTypeWarning, &QAction::triggered, this, &TForm1::ShowItemTypeHint);
    connect(LogItemType, &QLineEdit::textChanged, this, &TForm1::ItemTypesEdited);
    move(kDesignedPlace);  // until the settings restore another place
    const auto report = [this](const QString& text, const QString& detail) {
        ShowMessageBox(this, text, detail, QMessageBox::Critical);
    };
    connect(&FSaver, &TResultSaver::Finished, this, &TForm1::SaveFinished);
    FormPlacement1 = std::make_unique<TFormPlacement>(*this, report);
    FormStorage1 = std::make_unique<TFormStorage>(*this, *LogOpenDir, report);
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->text().isEmpty()) label->adjustSize();  // labels size to their captions
}

void TForm1::AddActions() {
    const auto add = [this](const QString& text, const QKeySequence& key, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    QAction* find = add(QStringLiteral("&Find\u2026"), QKeySequence::Find, [this] { FindBar->Open(); });
    add(QStringLiteral("Find Next"), QKeySequence::FindNext, [this] { FindBar->FindNext(); });
    add(QStringLiteral("Find Previous"), QKeySequence::FindPrevious, [this] { FindBar->FindPrevious(); });
    QAction* save = add(QStringLiteral("&Save Results\u2026"), QKeySequence::Save, &TForm1::SaveResults);
    add(QStringLiteral("Escape"), QKeySequence(Qt::Key_Escape), &TForm1::Escape);
    // Esc is the window's key above (it closes the find bar first); the menu only shows it.
    FStopAction = new QAction(QStringLiteral("S&top Search\tEsc"), this);
    FStopAction->setEnabled(false);
    connect(FStopAction, &QAction::triggered, this, &TForm1::StopSearch);
    LogResult->AddContextActions({find, save, FStopAction});
}

TForm1::~TForm1() {
    FSearch.reset();  // stops the search and waits for its thread
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FSearch) FSearch->RequestStop();  // the program ends without waiting for the run
    QWidget::closeEvent(event);
}

void TForm1::ItemTypesEdited() {
    const QByteArray text = LogItemType->text().toUtf8();
    QString message = QString::fromStdString(IgnoredItemTypesMessage(ReadItemTypeText(text.toStdString())));
    if (!message.isEmpty()) {
        // The command line's line, on a few short lines: a tooltip does not wrap.
        message = message.left(1).toUpper() + message.mid(1) + u'.';
        // After the reason, and before what follows the list (the pieces may hold anything).
        message[message.indexOf(QStringLiteral("): ")) + 2] = u'\n';
        if (const qsizetype end = message.lastIndexOf(QStringLiteral("; no item type")); end > 0) message[end + 1] = u'\n';
    }
    ItemTypeWarning->setVisible(!message.isEmpty());
    ItemTypeWarning->setToolTip(message);
    LogItemType->setToolTip(message.isEmpty() ? FItemTypeTip : FItemTypeTip + u'\n' + message);
}

void TForm1::ShowItemTypeHint() {
    if (!ItemTypeWarning->isVisible()) return;
    // Below the box, where it covers no caption; it goes at the next click or key.
    QToolTip::showText(LogItemType->mapToGlobal(QPoint(0, LogItemType->height())),
                       ItemTypeWarning->toolTip(), LogItemType);
}

QString TForm1::SuggestedFileName(const QString& nickName, const QString& itemTypes, QDate date) {
    QString base = nickName.trimmed();
    if (base.isEmpty() && !itemTypes.trimmed().isEmpty()) base = QStringLiteral("items ") + itemTypes.trimmed();
    if (base.isEmpty()) base = QStringLiteral("results");
    // Characters Windows or a shell would trip over; runs of them, and blanks, become one "_".
    static const QRegularExpression unsafe(QStringLiteral("[\\x00-\\x20\\x7F/\\\\:*?\"<>|,;]+"));
    base.replace(unsafe, QStringLiteral("_"));
    base = base.left(64);
    if (base.startsWith(u'.') || base.startsWith(u'-')) base.prepend(u'_');
    return base + u'_' + date.toString(Qt::ISODate) + QStringLiteral(".txt");
}

void TForm1::Button5Click() {
    const std::string dir = ToFileSystemText(LogOpenDir->text());
    if (!DirectoryExists(dir)) {
        ShowMessageBox(this, QStringLiteral("Enter the directory with Cached *.log files"));
        return;
    }
    // The search goes on as specified; the user sees which item types it ignores.
    ShowItemTypeHint();
    FSearchedNick = LogCharName->text();
    FSearchedTypes = LogItemType->text();
    SearchState->clear();
    FSearchCleared = false;
    TSearchOptions options;
    options.CodePage = LogCodePage();
    options.NickName = ToCodePage(LogCharName->text());
    options.ItemTypes = ToCodePage(LogItemType->text());
    options.Report = {.DropGet = LogChk1->isChecked(),
                      .DeletedDeposit = LogChk2->isChecked(),
                      .BuySell = LogChk3->isChecked(),
                      .TradeStore = LogChk4->isChecked(),
                      .Related = LogChk5->isChecked(),
                      .GetAdena = LogChk6->isChecked()};

    // One search at a time: Start comes back when this one ends, however it ends. A
    // disabled Start hands its focus on (to a check box, which a Space would untick); it
    // gets it back at the end unless the user has moved it meanwhile.
    const bool startHadFocus = Button5->hasFocus();
    Button5->setEnabled(false);
    FStopAction->setEnabled(true);
    FStopReason.clear();
    FFocusAfterStart = startHadFocus ? QApplication::focusWidget() : nullptr;
    FSearch = std::make_unique<TSearchWorker>(TSearchRequest{dir, std::move(options)},
                                              SearchTuning, this);
    connect(FSearch.get(), &TSearchWorker::LinesReady, this, &TForm1::AppendLines);
    connect(FSearch.get(), &TSearchWorker::RangeChanged, this, [this](int total) {
        // Qt shows a range of 0 to 0 as "busy"; an empty bar is what no files means.
        ProgressBar->setValue(0);
        ProgressBar->setRange(0, total > 0 ? total : 1);
    });
    connect(FSearch.get(), &TSearchWorker::PositionChanged, ProgressBar, &QProgressBar::setValue);
    connect(FSearch.get(), &TSearchWorker::Finished, this, &TForm1::SearchFinished);
}

void TForm1::AppendLines(QByteArrayView lines) {
    if (LogResult->AppendLines(lines) || !FSearch || !FStopReason.isEmpty()) return;
    // The spool cannot be written (a full disk): the lines so far stay, the search ends.
    FStopReason = LogResult->Store().ErrorString();
    FSearch->RequestStop();
}

void TForm1::StopSearch() {
    if (FSearch) FSearch->RequestStop();
}

void TForm1::Escape() {
    if (!FindBar->isHidden()) FindBar->Close();
    else StopSearch();
}

void TForm1::SaveResults() {
    if (FSaver.Running()) return;  // one save at a time
    // A partial result says so in the dialog's caption too.
    const QString title = SearchState->text().isEmpty()
                              ? QStringLiteral("Save Results")
                              : QStringLiteral("Save Results (%1)").arg(SearchState->text().chopped(1));
    const QString path = GetSaveFileName(this, title, FSaveFolder,
                                         SuggestedFileName(FSearchedNick, FSearchedTypes, QDate::currentDate()),
                                         QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    FSaveFolder = QFileInfo(path).absolutePath();
    const TLineStore& store = LogResult->Store();
    FSaver.Start(store.Spool(), store.ByteSize(), path);
}

void TForm1::SaveFinished(const QString&, const QString& error) {
    if (!error.isEmpty()) ShowMessageBox(this, error, {}, QMessageBox::Critical);
}

void TForm1::SearchFinished(const QString& message, const QString& detail, bool stopped) {
    FSearch.release()->deleteLater();  // we are inside its signal
    Button5->setEnabled(true);
    FStopAction->setEnabled(false);
    if (FFocusAfterStart && QApplication::focusWidget() == FFocusAfterStart) Button5->setFocus();
    FFocusAfterStart = nullptr;
    // After Clear nothing of the search is left to be partial.
    if (!FSearchCleared) SearchState->setText(!message.isEmpty() ? kEndedByError : stopped ? kStopped : QString());
    if (!message.isEmpty()) ShowMessageBox(this, message, detail, QMessageBox::Critical);
    else if (!FStopReason.isEmpty() && !FSearchCleared)
        ShowMessageBox(this, QStringLiteral("The search was stopped: the result lines cannot be kept."),
                       FStopReason + QStringLiteral("\nThe lines shown so far stay."), QMessageBox::Critical);
}

void TForm1::Button6Click() {
    if (FSearch) {
        // The running search is stopped first, and nothing more of it reaches the box or the
        // progress bar; Start comes back when it has ended.
        FSearchCleared = true;
        FSearch->RequestStop();
        disconnect(FSearch.get(), &TSearchWorker::LinesReady, this, nullptr);
        disconnect(FSearch.get(), &TSearchWorker::RangeChanged, this, nullptr);
        disconnect(FSearch.get(), &TSearchWorker::PositionChanged, ProgressBar, nullptr);
    }
    LogResult->Clear();
    SearchState->clear();
}

void TForm1::Button4Click() {
    const QString file = GetOpenFileName(this, property("AIOBJOpenDlgTitle").toString(),
                                         property("AIOBJOpenDlgFilter").toString());
    if (!file.isEmpty()) AIOBJFile->setText(file);
}

void TForm1::PageControl1Change() {
    const QSignalBlocker noChangeEvent(PageControl1);
    PageControl1->setCurrentIndex(kLogParserPage);
}

}  // namespace varn
