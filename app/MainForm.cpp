#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>

#include "CodePage.h"
#include "Dialogs.h"
#include "ErrorMessage.h"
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

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    // The form is laid out for a narrow 8-point sans font; where the designed one is
    // missing, take one of like width.
    SubstituteFormFace();
    setupUi(this);
    setFixedSize(size());
    // Where the system's sans is wider than the designed one, a smaller size of it, so that
    // every caption shows whole at its designed place and size.
    QList<QWidget*> captioned;
    for (QWidget* control : findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) captioned.append(control);
    setFont(FittingFont(font(), captioned));
    // Menus, dialogs and the other windows in the same face, at the system's size.
    UseFaceOfForm(font());
    // Enter in the directory, nickname or item-type box starts the search, as Start does;
    // while one runs, it offers to stop that one first.
    for (QLineEdit* box : {static_cast<QLineEdit*>(LogOpenDir), LogCharName, LogItemType})
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (Button5->isEnabled()) Button5Click();
            else if (SearchRunning()) OfferNewSearch();
        });
    SearchState = new QLabel(StatusBar1);
    SearchState->setObjectName(QStringLiteral("SearchState"));
    SearchState->setGeometry(kSearchStateLeft, 2, StatusBar1->width() - kSearchStateLeft - 2, 17);
    FResults = std::make_unique<TSearchResults>(*this, *LogResult, *ProgressBar, *SearchState);
    FindBar = FResults->FindBar;
    FResults->SuggestedFileName = [this] {
        return SuggestedFileName(FSearchedNick, FSearchedTypes, QDate::currentDate());
    };
    connect(FResults.get(), &TSearchResults::Finished, this, &TForm1::SearchFinished);
    connect(FResults.get(), &TSearchResults::ItemHistoryRequested, this, &TForm1::OpenItemHistory);
    connect(FResults.get(), &TSearchResults::DuplicatesRequested, this, &TForm1::OpenDuplicates);
    connect(FResults.get(), &TSearchResults::NoLogFiles, this, &TForm1::ShowNoLogFiles);
    // The box's own tooltip stays; pieces the filter ignores are named below it.
    FItemTypeTip = LogItemType->toolTip();
    ItemTypeWarning = LogItemType->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                             QLineEdit::TrailingPosition);
    ItemTypeWarning->setObjectName(QStringLiteral("ItemTypeWarning"));
    ItemTypeWarning->setVisible(false);
    connect(ItemTypeWarning, &QAction::triggered, this, &TForm1::ShowItemTypeHint);
    connect(LogItemType, &QLineEdit::textChanged, this, &TForm1::ItemTypesEdited);
    InvestigateAction = new QAction(QStringLiteral("&Investigate\u2026"), this);
    InvestigateAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    InvestigateAction->setShortcutContext(Qt::WindowShortcut);
    connect(InvestigateAction, &QAction::triggered, this, &TForm1::OpenInvestigation);
    addAction(InvestigateAction);
    LogResult->AddContextActions({InvestigateAction});
    move(kDesignedPlace);  // until the settings restore another place
    const auto report = [this](const ELogError& error) {
        const TErrorMessage message = ErrorMessage(error, LogCodePage());
        ShowMessageBox(this, message.Text, message.Detail, QMessageBox::Critical);
    };
    FormPlacement1 = std::make_unique<TFormPlacement>(*this, report);
    FormStorage1 = std::make_unique<TFormStorage>(*this, *LogOpenDir, report);
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->text().isEmpty()) label->adjustSize();  // labels size to their captions
}

TForm1::~TForm1() {
    FResults.reset();  // stops the search and waits for its thread
    for (TItemHistoryWindow* window : ItemHistoryWindows()) delete window;
}

void TForm1::closeEvent(QCloseEvent* event) {
    FResults->Stop();  // the program ends without waiting for the run
    // The history windows go with the window whose lines opened them.
    for (TItemHistoryWindow* window : ItemHistoryWindows()) window->close();
    QWidget::closeEvent(event);
}

TItemHistoryWindow* TForm1::OpenItemHistory(const std::string& dir, qint32 itemId) {
    return OpenWindow(dir, itemId, [&] { return new TItemHistoryWindow(dir, itemId, SearchTuning); });
}

TItemHistoryWindow* TForm1::OpenDuplicates(const std::string& dir) {
    return OpenWindow(dir, 0, [&] { return TItemHistoryWindow::Duplicates(dir, SearchTuning); });
}

TItemHistoryWindow* TForm1::OpenWindow(const std::string& dir, qint32 itemId,
                                       const std::function<TItemHistoryWindow*()>& make) {
    // The same window over the same directory is open already: it comes to the front.
    for (TItemHistoryWindow* open : ItemHistoryWindows())
        if (open->ItemId() == itemId && open->Directory() == dir) {
            open->raise();
            open->activateWindow();
            return open;
        }
    TItemHistoryWindow* window = make();
    FHistories.append(window);
    connect(window, &TItemHistoryWindow::ItemHistoryRequested, this, &TForm1::OpenItemHistory);
    connect(window, &TItemHistoryWindow::DuplicatesRequested, this, &TForm1::OpenDuplicates);
    window->show();
    return window;
}

TInvestigationWindow* TForm1::OpenInvestigation() {
    const TFormValues values =
        FSearched ? *FSearched
                  : FormValuesOf(LogOpenDir->text(), LogCharName->text(), LogItemType->text(),
                                 {LogChk1->isChecked(), LogChk2->isChecked(), LogChk3->isChecked(),
                                  LogChk4->isChecked(), LogChk5->isChecked(), LogChk6->isChecked()});
    auto* window = new TInvestigationWindow(&values, SearchTuning);
    window->show();
    return window;
}

QList<TItemHistoryWindow*> TForm1::ItemHistoryWindows() const {
    QList<TItemHistoryWindow*> open;
    for (const QPointer<TItemHistoryWindow>& window : FHistories)
        if (window) open.append(window);
    return open;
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
    return SafeFileName(base, date);
}

void TForm1::Button5Click() {
    const std::string dir = ToFileSystemText(LogOpenDir->text());
    if (!DirectoryExists(dir)) {
        const TErrorMessage message = DirectoryFaultMessage(dir);
        ShowMessageBox(this, message.Text, message.Detail);
        return;
    }
    // The search goes on as specified; the user sees which item types it ignores.
    ShowItemTypeHint();
    FSearchedNick = LogCharName->text();
    FSearchedTypes = LogItemType->text();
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
    FSearched = FormValuesOf(LogOpenDir->text(), FSearchedNick, FSearchedTypes, options.Report);

    // One search at a time: Start comes back when this one ends, however it ends. A
    // disabled Start hands its focus on (to a check box, which a Space would untick); it
    // gets it back at the end unless the user has moved it meanwhile.
    const bool startHadFocus = Button5->hasFocus();
    Button5->setEnabled(false);
    FFocusAfterStart = startHadFocus ? QApplication::focusWidget() : nullptr;
    FResults->Start(TSearchRequest{dir, std::move(options)}, SearchTuning);
}

void TForm1::SearchFinished() {
    Button5->setEnabled(true);
    if (FFocusAfterStart && QApplication::focusWidget() == FFocusAfterStart) Button5->setFocus();
    FFocusAfterStart = nullptr;
    // Once the stopped search has said all it has to say.
    if (std::exchange(FStartWhenStopped, false))
        QMetaObject::invokeMethod(this, &TForm1::Button5Click, Qt::QueuedConnection);
}

void TForm1::OfferNewSearch() {
    if (FStartWhenStopped) return;  // asked and answered already
    const QString stopAndSearch = QStringLiteral("Stop and Search");
    const QString choice = AskUser(
        this, QStringLiteral("A search is running. Stop it and search for what the boxes hold now?"),
        QStringLiteral("The lines found so far stay; the new search adds its lines below them."),
        {stopAndSearch, QStringLiteral("Keep Running")});
    if (choice != stopAndSearch) return;
    if (!SearchRunning()) return Button5Click();  // it ended while the box was open
    FStartWhenStopped = true;
    FResults->Stop();
}

void TForm1::ShowNoLogFiles(const QString& why) {
    // Below the directory box, for a moment: it goes at the next click or key. The note
    // beside the progress bar stays.
    QToolTip::showText(LogOpenDir->mapToGlobal(QPoint(0, LogOpenDir->height())), why, LogOpenDir);
}

void TForm1::StopSearch() { FResults->Stop(); }

void TForm1::SaveResults() { FResults->Save(); }

void TForm1::Button6Click() {
    FResults->Clear();
    FSearched.reset();  // no search is shown now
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
