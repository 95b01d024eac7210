#pragma once
// What a window does with its result box: runs one search at a time into its search result
// (which the box shows), with a
// progress bar and a note when the results are partial; find, save and stop, by key and
// from the box's menu; the log line behind a result line, and the item histories its menu
// asks for. The main window and each item history window have one.
#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "LogLineDialog.h"
#include "ResultSaver.h"
#include "SearchResult.h"
#include "SearchWorker.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace varn {

class TFindBar;
class TResultView;

class TSearchResults : public QObject {
    Q_OBJECT
public:
    // The actions go to window, whose keys they take (Ctrl+F, F3, Ctrl+S, Esc); state says,
    // beside the progress bar, when the results are partial.
    TSearchResults(QWidget& window, TResultView& view, QProgressBar& progress, QLabel& state);
    ~TSearchResults() override;  // stops the search and waits for its thread

    bool Running() const { return FSearch != nullptr; }
    const TSearchResult& Result() const { return *FResult; }
    bool Saving() const { return FSaver.Running(); }

    void Start(TSearchRequest request, const TSearchTuning& tuning);
    void Stop();   // asks the running search to stop; the lines so far stay
    void Clear();  // stops the running search, nothing more of it is shown; empties the box
    // Asks for a file and writes the result lines to it. While a search runs, asks first
    // whether to wait for its end or to save the lines so far, marked as partial.
    void Save();
    void Escape(); // closes the find bar, else stops the search
    void ShowLogLine(qint64 line);

    // The name the save dialog suggests.
    std::function<QString()> SuggestedFileName;
    TFindBar* FindBar = nullptr;
    QAction* StopAction = nullptr;  // in the box's menu, enabled while a search runs
    TLogLineDialog* LogLineDialog() const { return FLogLine; }  // null until first shown

signals:
    // The search has ended, however it ended; before any message about it is shown.
    void Finished();
    // The search found no log file in its directory: why, a sentence a line.
    void NoLogFiles(const QString& why);
    // "History of item N" on a line: the directory of the search the line came from.
    void ItemHistoryRequested(const std::string& dir, qint32 itemId);
    // "Duplicates in this folder" on a line: the directory of the search the line came from.
    void DuplicatesRequested(const std::string& dir);

private:
    void AddActions();
    void AppendBatch(const TLineBatch& batch);
    void SearchFinished(const TSearchEnd& end);
    void SetState(const QString& text, const QString& tip = {});
    void WriteResults(const QString& path, bool partial);
    void SaveFinished(const QString& path, const QString& error);

    QWidget& FWindow;
    TResultView& FView;
    std::shared_ptr<TSearchResult> FResult;  // shared with the view, which shows it
    QProgressBar& FProgress;
    QLabel& FState;
    std::unique_ptr<TSearchWorker> FSearch;
    bool FSearchCleared = false;  // Clear stopped the running search: nothing of it is shown
    QString FStopReason;  // why the search was stopped by the window itself, shown when it ends
    TResultSaver FSaver;
    QString FSaveWhenDone;  // a save waits for the running search to end: where it goes
    QString FPartial;  // why the results shown are partial (a stop or an error), or empty
    QPointer<TLogLineDialog> FLogLine;
};

}  // namespace varn
