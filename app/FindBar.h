#pragma once
// The find bar over the bottom of the result box: searches as you type (case ignored
// unless "Match case" is ticked), shows "k of N", marks the matches in sight; Enter or F3
// goes to the next match, Shift+Enter or Shift+F3 to the previous, wrapping around; Esc
// closes it. Matches are counted on a thread of its own, a block of lines at a time;
// going to a match reads the lines in slices on the window's thread, skipping blocks
// known to hold none, so neither ever holds the window.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "MatchCounter.h"
#include "TextMatcher.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace varn {

class TResultView;

class TFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TFindBar(TResultView& view);  // a child of the view, hidden until opened
    ~TFindBar() override;

    void Open();   // shows the bar with its text selected and focused
    void Close();  // hides it and takes the marks away
    void FindNext();
    void FindPrevious();
    // Still at work: waiting for a pause in typing, going to a match or counting.
    bool Busy() const {
        return FTyping.isActive() || FStep.Active || FCounter.Running() || FCountMore.isActive();
    }
    qint64 CurrentLine() const { return FMatchLine; }  // -1: no current match
    qsizetype CurrentStart() const { return FMatchStart; }  // byte offset in the line

    QLineEdit* TextBox = nullptr;
    QCheckBox* MatchCase = nullptr;
    QLabel* CountLabel = nullptr;  // "k of N"
    QToolButton* CloseButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restart();  // the text or the case changed
    void CountMore();
    void Counted(qint64 firstBlock, const QList<quint32>& counts, bool done);
    void LinesCleared();
    // Looks for a match from (line, from) on, forward or back, wrapping around; `from` is
    // a byte offset in the line, a match starting there counts when inclusive.
    void StartStep(bool forward, qint64 line, qsizetype from, bool inclusive);
    void ContinueStep();
    qsizetype MatchInLine(qint64 line) const;  // the step's match in the line, or -1
    bool BlockCounted(qint64 block) const;
    bool BlockHasNoMatch(qint64 block) const;
    qint64 MatchesBefore(qint64 line, qsizetype byteStart) const;
    void ShowCount();
    void Place();

    TResultView& FView;
    TTextMatcher FMatcher;
    mutable std::string FFolded;  // a line as searched, reused
    TMatchCounter FCounter;
    // Matches per block of lines; -1 for a block not counted yet. The counts are of the
    // first FCountLines lines: a block past them, or partly past, may hold more.
    std::vector<qint32> FBlockCounts;
    qint64 FCountLines = 0;
    qint64 FMatchLine = -1;
    qsizetype FMatchStart = 0;
    QTimer FTyping;     // waits for a pause in typing
    QTimer FCountMore;  // counts lines appended meanwhile, a few times a second

    struct TStep {
        bool Active = false;
        bool Forward = true;
        qint64 Line = 0;
        qsizetype From = 0;
        bool Inclusive = true;
        qint64 LinesLeft = 0;
        qint64 SpentMs = 0;  // reading lines on the window's thread
    } FStep;
};

}  // namespace varn
