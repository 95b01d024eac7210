#pragma once
// "Item N — Varn Worker": the history of one item, every line of its id in a directory by
// any character, in a window of its own beside the main one. "Duplicates — Varn Worker" is
// the same window over the duplicates search of a directory. It runs its search at once,
// with its own result box, find, save, copy, progress and stop; closing it stops the
// search and removes the box's spool.
#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "SearchWorker.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace varn {

class TFindBar;
class TResultView;
class TSearchResults;

class TItemHistoryWindow : public QWidget {
    Q_OBJECT
public:
    // dir: file-system text, as the search that found the item listed it.
    TItemHistoryWindow(std::string dir, qint32 itemId, const TSearchTuning& tuning = {});
    // The duplicates window: every item of dir with a conflict.
    static TItemHistoryWindow* Duplicates(std::string dir, const TSearchTuning& tuning = {});
    ~TItemHistoryWindow() override;

    // The item of a history; 0 in the duplicates window.
    qint32 ItemId() const { return FItemId; }
    bool IsDuplicates() const { return FItemId == 0; }
    const std::string& Directory() const { return FDir; }
    bool SearchRunning() const;
    TSearchResults& Results() { return *FResults; }
    // "item_N_DATE.txt".
    static QString SuggestedFileName(qint32 itemId, QDate date);
    // "duplicates_DATE.txt".
    static QString SuggestedDuplicatesFileName(QDate date);

    QLabel* Heading = nullptr;  // what is searched, and where
    TResultView* LogResult = nullptr;
    TFindBar* FindBar = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* SearchState = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* SaveButton = nullptr;

signals:
    void ItemHistoryRequested(const std::string& dir, qint32 itemId);
    void DuplicatesRequested(const std::string& dir);

private:
    // What the window searches: its caption, the line above the results, the search.
    struct TWhat {
        QString Title, Heading;
        TSearchRequest Request;
        std::function<QString()> SuggestedFileName;
    };
    TItemHistoryWindow(std::string dir, qint32 itemId, TWhat what, const TSearchTuning& tuning);

    const std::string FDir;
    const qint32 FItemId;
    std::unique_ptr<TSearchResults> FResults;  // before the widgets go: its search writes to them
};

}  // namespace varn
