#include "SearchResults.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "Dialogs.h"
#include "FindBar.h"
#include "LogLineDialog.h"
#include "ResultView.h"
#include "SaveFolder.h"

namespace varn {

namespace {

const QString kStopped = QStringLiteral("Search stopped: the results are partial.");
const QString kEndedByError = QStringLiteral("Search ended by an error: the results are partial.");
const QString kSaveWhenDone = QStringLiteral("Save When It Ends");
const QString kSaveSoFar = QStringLiteral("Save Lines So Far");
const QString kCancel = QStringLiteral("Cancel");
// The last line of a file saved while its search ran, so that it is never taken for a
// whole result. Report lines begin with a date, warnings with "!".
constexpr char kPartialMark[] =
    "(Partial results: saved while the search was still running; the lines it found later are not in this file.)\n";

// The lines of a text as sentences: each begins in upper case and ends with a full stop.
QString AsSentences(const QString& lines) {
    if (lines.isEmpty()) return {};
    QStringList sentences = lines.split(u'\n');
    for (QString& s : sentences) s = s.left(1).toUpper() + s.mid(1) + u'.';
    return sentences.join(u'\n');
}

}  // namespace

TSearchResults::TSearchResults(QWidget& window, TResultView& view, QProgressBar& progress, QLabel& state)
    : FWindow(window), FView(view), FProgress(progress), FState(state), FResult(std::make_shared<TSearchResult>()) {
    FView.SetSource(FResult);
    FindBar = new TFindBar(view);
    AddActions();
    connect(&FSaver, &TResultSaver::Finished, this, &TSearchResults::SaveFinished);
    connect(&FView, &TResultView::ShowLogLineRequested, this, &TSearchResults::ShowLogLine);
    connect(&FView, &TResultView::ItemHistoryRequested, this, [this](qint64 line, qint32 id) {
        if (const TSearchRequest* search = FResult->Parameters(line)) emit ItemHistoryRequested(search->Dir, id);
    });
    connect(&FView, &TResultView::DuplicatesRequested, this, [this](qint64 line) {
        if (const TSearchRequest* search = FResult->Parameters(line)) emit DuplicatesRequested(search->Dir);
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
    SetState({});
    FPartial.clear();
    FSearchCleared = false;
    FStopReason.clear();
    StopAction->setEnabled(true);
    FResult->BeginSearch(request);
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
    const bool kept = FResult->AppendLines(batch);
    FView.SourceAppended();
    if (kept || !FSearch || !FStopReason.isEmpty()) return;
    // The spool cannot be written (a full disk): the lines so far stay, the search ends.
    FStopReason = FResult->ErrorString();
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
    FResult->Clear();
    FView.SourceCleared();
    SetState({});
    FPartial.clear();
}

void TSearchResults::SetState(const QString& text, const QString& tip) {
    // A note with more to say ends in "…" where it is wider than its place; the tooltip
    // says all of it.
    FState.setText(tip.isEmpty() ? text : FState.fontMetrics().elidedText(text, Qt::ElideRight, FState.width()));
    FState.setToolTip(tip);
}

void TSearchResults::SearchFinished(const TSearchEnd& end) {
    FSearch.release()->deleteLater();  // we are inside its signal
    StopAction->setEnabled(false);
    const bool whole = end.Message.isEmpty() && !end.Stopped && FStopReason.isEmpty() && !FSearchCleared;
    // After Clear nothing of the search is left to be partial.
    if (!FSearchCleared) {
        FPartial = !end.Message.isEmpty() ? kEndedByError : end.Stopped ? kStopped : QString();
        const QString noLogFiles = AsSentences(end.NoLogFiles);
        SetState(!FPartial.isEmpty() ? FPartial : QString(noLogFiles).replace(u'\n', u' '), noLogFiles);
    }
    const QString waitingSave = std::exchange(FSaveWhenDone, {});
    if (!waitingSave.isEmpty() && whole) WriteResults(waitingSave, false);
    emit Finished();
    if (!end.NoLogFiles.isEmpty() && !FSearchCleared) emit NoLogFiles(AsSentences(end.NoLogFiles));
    if (!end.Message.isEmpty()) ShowMessageBox(&FWindow, end.Message, end.Detail, QMessageBox::Critical);
    else if (!FStopReason.isEmpty() && !FSearchCleared)
        ShowMessageBox(&FWindow, QStringLiteral("The search was stopped: the result lines cannot be kept."),
                       FStopReason + QStringLiteral("\nThe lines shown so far stay."), QMessageBox::Critical);
    if (!waitingSave.isEmpty() && !whole)
        ShowMessageBox(&FWindow, QStringLiteral("The results were not saved: the search did not run to its end."),
                       QStringLiteral("\"%1\" was to hold them. Save again to keep the lines found so far.")
                           .arg(QDir::toNativeSeparators(waitingSave)),
                       QMessageBox::Warning);
}

void TSearchResults::Save() {
    if (FSaver.Running() || !FSaveWhenDone.isEmpty()) return;  // one save at a time
    bool soFar = false;
    if (FSearch) {
        const QString choice = AskUser(
            &FWindow, QStringLiteral("The search is still running: a file saved now holds only the lines found so far."),
            QStringLiteral("Save when the search ends, or save the lines found so far: that file says at its end "
                           "that its results are partial."),
            {kSaveWhenDone, kSaveSoFar, kCancel});
        if (choice == kCancel) return;
        soFar = choice == kSaveSoFar;
    }
    // A partial result says so in the dialog's caption and the name it suggests too.
    QString title = QStringLiteral("Save Results");
    if (soFar) title += QStringLiteral(" (Search running: only the lines found so far)");
    else if (!FPartial.isEmpty()) title += QStringLiteral(" (%1)").arg(FPartial.chopped(1));
    QString name = SuggestedFileName ? SuggestedFileName() : QString();
    if (soFar && name.endsWith(QStringLiteral(".txt"))) name.insert(name.size() - 4, QStringLiteral("_partial"));
    const QString path =
        GetSaveFileName(&FWindow, title, SaveDialogFolder(), name, QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    RememberSaveFolder(QFileInfo(path).absolutePath());
    if (FSearch && !soFar) {  // it may have ended while the dialogs were open
        FSaveWhenDone = path;
        SetState(QStringLiteral("The results will be saved when the search ends."));
        return;
    }
    WriteResults(path, FSearch != nullptr);
}

void TSearchResults::WriteResults(const QString& path, bool partial) {
    const TLineStore& store = FResult->Lines();
    FSaver.Start(store.Spool(), store.ByteSize(), path, partial ? QByteArray(kPartialMark) : QByteArray());
}

void TSearchResults::SaveFinished(const QString&, const QString& error) {
    if (!error.isEmpty()) ShowMessageBox(&FWindow, error, {}, QMessageBox::Critical);
}

void TSearchResults::ShowLogLine(qint64 line) {
    const std::optional<TStoredOrigin> origin = FResult->Origin(line);
    if (!origin) return;
    if (!FLogLine) FLogLine = new TLogLineDialog(&FWindow);
    FLogLine->Show(*origin, FView.LineText(line));
}

}  // namespace varn
