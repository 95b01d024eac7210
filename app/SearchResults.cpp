#include "SearchResults.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "Dialogs.h"
#include "FindBar.h"
#include "LogLineDialog.h"
#include "ResultView.h"

namespace varn {

namespace {

const QString kStopped = QStringLiteral("Search stopped: the results are partial.");
const QString kEndedByError = QStringLiteral("Search ended by an error: the results are partial.");

}  // namespace

TSearchResults::TSearchResults(QWidget& window, TResultView& view, QProgressBar& progress, QLabel& state)
    : FWindow(window), FView(view), FProgress(progress), FState(state) {
    FindBar = new TFindBar(view);
    AddActions();
    connect(&FSaver, &TResultSaver::Finished, this, &TSearchResults::SaveFinished);
    connect(&FView, &TResultView::ShowLogLineRequested, this, &TSearchResults::ShowLogLine);
    connect(&FView, &TResultView::ItemHistoryRequested, this, [this](qint64 line, qint32 id) {
        if (const auto origin = FView.Store().Origin(line)) emit ItemHistoryRequested(origin->Directory(), id);
    });
    connect(&FView, &TResultView::DuplicatesRequested, this, [this](qint64 line) {
        if (const auto origin = FView.Store().Origin(line)) emit DuplicatesRequested(origin->Directory());
    });
}

TSearchResults::~TSearchResults() {
    FSearch.reset();  // stops the search and waits for its thread
}

void TSearchResults::AddActions() {
    const auto add = [this](const QString& text, const QKeySequence& key, auto slot) {
        auto* action = new QAction(text, &FWindow);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        FWindow.addAction(action);
        return action;
    };
    QAction* find = add(QStringLiteral("&Find\u2026"), QKeySequence::Find, [this] { FindBar->Open(); });
    add(QStringLiteral("Find Next"), QKeySequence::FindNext, [this] { FindBar->FindNext(); });
    add(QStringLiteral("Find Previous"), QKeySequence::FindPrevious, [this] { FindBar->FindPrevious(); });
    QAction* save = add(QStringLiteral("&Save Results\u2026"), QKeySequence::Save, &TSearchResults::Save);
    add(QStringLiteral("Escape"), QKeySequence(Qt::Key_Escape), &TSearchResults::Escape);
    // Esc is the window's key above (it closes the find bar first); the menu only shows it.
    StopAction = new QAction(QStringLiteral("S&top Search\tEsc"), &FWindow);
    StopAction->setEnabled(false);
    connect(StopAction, &QAction::triggered, this, &TSearchResults::Stop);
    FView.AddContextActions({find, save, StopAction});
}

void TSearchResults::Start(TSearchRequest request, const TSearchTuning& tuning) {
    FState.clear();
    FSearchCleared = false;
    FStopReason.clear();
    StopAction->setEnabled(true);
    FSearch = std::make_unique<TSearchWorker>(std::move(request), tuning, this);
    connect(FSearch.get(), &TSearchWorker::LinesReady, this, &TSearchResults::AppendBatch);
    connect(FSearch.get(), &TSearchWorker::RangeChanged, this, [this](int total) {
        // Qt shows a range of 0 to 0 as "busy"; an empty bar is what no files means.
        FProgress.setValue(0);
        FProgress.setRange(0, total > 0 ? total : 1);
    });
    connect(FSearch.get(), &TSearchWorker::PositionChanged, &FProgress, &QProgressBar::setValue);
    connect(FSearch.get(), &TSearchWorker::Finished, this, &TSearchResults::SearchFinished);
}

void TSearchResults::AppendBatch(const TLineBatch& batch) {
    if (FView.AppendBatch(batch) || !FSearch || !FStopReason.isEmpty()) return;
    // The spool cannot be written (a full disk): the lines so far stay, the search ends.
    FStopReason = FView.Store().ErrorString();
    FSearch->RequestStop();
}

void TSearchResults::Stop() {
    if (FSearch) FSearch->RequestStop();
}

void TSearchResults::Escape() {
    if (!FindBar->isHidden()) FindBar->Close();
    else Stop();
}

void TSearchResults::Clear() {
    if (FSearch) {
        // The running search is stopped first, and nothing more of it reaches the box or the
        // progress bar; Finished comes when it has ended.
        FSearchCleared = true;
        FSearch->RequestStop();
        disconnect(FSearch.get(), &TSearchWorker::LinesReady, this, nullptr);
        disconnect(FSearch.get(), &TSearchWorker::RangeChanged, this, nullptr);
        disconnect(FSearch.get(), &TSearchWorker::PositionChanged, &FProgress, nullptr);
    }
    FView.Clear();
    FState.clear();
}

void TSearchResults::SearchFinished(const QString& message, const QString& detail, bool stopped) {
    FSearch.release()->deleteLater();  // we are inside its signal
    StopAction->setEnabled(false);
    // After Clear nothing of the search is left to be partial.
    if (!FSearchCleared) FState.setText(!message.isEmpty() ? kEndedByError : stopped ? kStopped : QString());
    emit Finished();
    if (!message.isEmpty()) ShowMessageBox(&FWindow, message, detail, QMessageBox::Critical);
    else if (!FStopReason.isEmpty() && !FSearchCleared)
        ShowMessageBox(&FWindow, QStringLiteral("The search was stopped: the result lines cannot be kept."),
                       FStopReason + QStringLiteral("\nThe lines shown so far stay."), QMessageBox::Critical);
}

void TSearchResults::Save() {
    if (FSaver.Running()) return;  // one save at a time
    // A partial result says so in the dialog's caption too.
    const QString title = FState.text().isEmpty()
                              ? QStringLiteral("Save Results")
                              : QStringLiteral("Save Results (%1)").arg(FState.text().chopped(1));
    const QString path = GetSaveFileName(&FWindow, title, FSaveFolder, SuggestedFileName ? SuggestedFileName() : QString(),
                                         QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    FSaveFolder = QFileInfo(path).absolutePath();
    const TLineStore& store = FView.Store();
    FSaver.Start(store.Spool(), store.ByteSize(), path);
}

void TSearchResults::SaveFinished(const QString&, const QString& error) {
    if (!error.isEmpty()) ShowMessageBox(&FWindow, error, {}, QMessageBox::Critical);
}

void TSearchResults::ShowLogLine(qint64 line) {
    const std::optional<TStoredOrigin> origin = FView.Store().Origin(line);
    if (!origin) return;
    if (!FLogLine) FLogLine = new TLogLineDialog(&FWindow);
    FLogLine->Show(*origin, FView.LineText(line));
}

}  // namespace varn
