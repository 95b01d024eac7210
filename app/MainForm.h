#pragma once
// The "Varn Worker" window. Its layout, captions, defaults and handler bindings come from
// MainForm.ui; this class adds the four handlers, runs the search off the window's thread,
// gives the result box its keys (find, save, stop, and Enter in the search boxes) and opens
// the item history windows its lines ask for.
#include <QAction>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FindBar.h"
#include "FormStorage.h"
#include "HistoryWindows.h"
#include "InvestigationWindow.h"
#include "ItemHistoryWindow.h"
#include "SearchResults.h"
#include "SearchWorker.h"
#include "ui_MainForm.h"

namespace varn {

class TForm1 : public QWidget, public Ui_TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    bool SearchRunning() const { return FResults->Running(); }
    bool Saving() const { return FResults->Saving(); }
    TSearchResults& Results() { return *FResults; }
    // Pacing of the result lines; tests make batches small.
    TSearchTuning SearchTuning;

    // The name the save dialog suggests for results of a search for these texts, saved on
    // date: the nickname, else the item types, else "results", then the date; characters
    // no file name may hold become "_".
    static QString SuggestedFileName(const QString& nickName, const QString& itemTypes, QDate date);

public slots:
    void Button5Click();        // Start: checks the directory and runs one search
    void Button6Click();        // Clear: empties the result box
    void Button4Click();        // the AI.OBJ file picker of the disabled page
    void PageControl1Change();  // keeps the window on the log search page

    // Reached by keyboard and by the result box's context menu.
    void SaveResults();  // Ctrl+S: asks for a file and writes the result lines to it
    void StopSearch();   // stops a running search; the lines so far stay
    // "History of item N" from a result box's menu, this window's or a history window's:
    // a window of its own, over the directory of the search that found the line; the one
    // open already for that item and directory, if any.
    TItemHistoryWindow* OpenItemHistory(const std::string& dir, qint32 itemId);
    // "Duplicates in this folder" from the same menus: the duplicates window over the
    // directory, or the one open already for it.
    TItemHistoryWindow* OpenDuplicates(const std::string& dir);

    // Ctrl+I, "Investigate…": an investigation window with the directory, nickname, item
    // types and options of the search shown (or, before any, of the boxes).
    TInvestigationWindow* OpenInvestigation();

public:
    // The item history and duplicates windows open now.
    QList<TItemHistoryWindow*> ItemHistoryWindows() const;

public:
    // The find bar over the bottom of the result box (Ctrl+F).
    TFindBar* FindBar = nullptr;
    // Says, to the right of the progress bar, when the results are partial (their search was
    // stopped or ended by an error), when a search found no log file, or that a save waits
    // for the search to end. Empty otherwise; a new search and Clear empty it.
    QLabel* SearchState = nullptr;
    // In the item-type box while its text holds pieces the item-type filter ignores; its
    // tooltip names them.
    QAction* ItemTypeWarning = nullptr;
    QAction* InvestigateAction = nullptr;  // Ctrl+I, also in the result box's menu

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SearchFinished();
    // Enter in a search box while a search runs: asks whether to stop it and start anew.
    void OfferNewSearch();
    void ShowNoLogFiles(const QString& why);
    void ItemTypesEdited();
    void ShowItemTypeHint();

    std::unique_ptr<TSearchResults> FResults;
    THistoryWindows FHistories{SearchTuning};
    QString FSearchedNick, FSearchedTypes;  // the texts of the last search started
    std::optional<TFormValues> FSearched;   // the last search started, for "Investigate…"
    QString FItemTypeTip;  // the item-type box's own tooltip
    bool FStartWhenStopped = false;  // the running search is stopping to make way for a new one
    // Where the focus went when Start was disabled under it; Start takes it back at the end.
    QPointer<QWidget> FFocusAfterStart;
    // The settings file: restored when the window is shown, saved when it is closed or, when
    // the close did not save, destroyed. Last, so that they go while the rest still lives.
    std::unique_ptr<TFormPlacement> FormPlacement1;
    std::unique_ptr<TFormStorage> FormStorage1;
};

}  // namespace varn
