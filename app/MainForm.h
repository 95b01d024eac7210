#pragma once
// The "Varn Worker" window. Its layout, captions, defaults and handler bindings come from
// MainForm.ui; this class adds the four handlers, runs the search off the window's thread,
// and gives the result box its keys: find, save, stop, and Enter in the search boxes.
#include <QAction>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "FindBar.h"
#include "FormStorage.h"
#include "ResultSaver.h"
#include "SearchWorker.h"
#include "ui_MainForm.h"

namespace varn {

class TForm1 : public QWidget, public Ui_TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    bool SearchRunning() const { return FSearch != nullptr; }
    bool Saving() const { return FSaver.Running(); }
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

public:
    // The find bar over the bottom of the result box (Ctrl+F).
    TFindBar* FindBar = nullptr;
    // Says, to the right of the progress bar, when the results are partial: their search was
    // stopped or ended by an error. Empty otherwise; a new search and Clear empty it.
    QLabel* SearchState = nullptr;
    // In the item-type box while its text holds pieces the item-type filter ignores; its
    // tooltip names them.
    QAction* ItemTypeWarning = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddActions();
    void AppendLines(QByteArrayView lines);
    void Escape();
    void SaveFinished(const QString& path, const QString& error);
    void SearchFinished(const QString& message, const QString& detail, bool stopped);
    void ItemTypesEdited();
    void ShowItemTypeHint();

    std::unique_ptr<TSearchWorker> FSearch;
    bool FSearchCleared = false;  // Clear stopped the running search: nothing of it is shown
    QString FStopReason;  // why the window stopped the search itself, shown when it ends
    QString FSearchedNick, FSearchedTypes;  // the texts of the last search started
    QString FItemTypeTip;  // the item-type box's own tooltip
    TResultSaver FSaver;
    QString FSaveFolder;  // where the last save went, for the next one in this run
    QAction* FStopAction = nullptr;
    // Where the focus went when Start was disabled under it; Start takes it back at the end.
    QPointer<QWidget> FFocusAfterStart;
    // The settings file: restored when the window is shown, saved when it is closed or, when
    // the close did not save, destroyed. Last, so that they go while the rest still lives.
    std::unique_ptr<TFormPlacement> FormPlacement1;
    std::unique_ptr<TFormStorage> FormStorage1;
};

}  // namespace varn
