#pragma once
// The result box: a read-only view over a search result's text lines, made for millions of
// lines; the result is shared with whoever runs the searches into it. Only the
// lines in sight are laid out (wrapped at the box's width), so the vertical scroll bar
// counts logical lines: its value is the top line, which may show from one of its wrapped
// rows on. Lines are only appended or all cleared.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>

#include <memory>
#include <optional>
#include <unordered_map>

#include "SearchResult.h"
#include "TextMatcher.h"

class QAction;
class QMenu;
class QTextLayout;

namespace varn {

class TResultView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: a line and a column (UTF-16 units) in it as shown.
    struct TPosition {
        qint64 Line = 0;
        int Column = 0;
        auto operator<=>(const TPosition&) const = default;
    };
    // A larger selection is not copied (it would hold the window and the clipboard's
    // memory); the user is told to save the results instead.
    static constexpr qint64 kMaxCopyBytes = 16 * 1024 * 1024;

    explicit TResultView(QWidget* parent = nullptr);
    ~TResultView() override;

    // The result shown: the view's own until one is given. Setting one shows it from its top.
    void SetSource(std::shared_ptr<TSearchResult> source);
    const TSearchResult& Source() const { return *FSource; }
    const TLineStore& Store() const { return FSource->Lines(); }
    // The source has taken lines, or has been cleared: the view follows.
    void SourceAppended();
    void SourceCleared();

    // Append to the source, then follow it: complete UTF-8 lines, each ended by "\n", with
    // their origins or without. False when the spool cannot be written (Store().ErrorString()
    // says why); the lines before stay.
    bool AppendLines(QByteArrayView lines);
    bool AppendBatch(const TLineBatch& batch);
    void Clear();
    qint64 LineCount() const { return FSource->Count(); }
    QString LineText(qint64 line) const;  // as shown
    QStringList Lines() const;            // every line as shown; for small stores

    bool WordWrap() const { return FWordWrap; }
    int WrappedRows(qint64 line) const { return Rows(line); }  // rows the line takes as shown
    void SetWordWrap(bool wrap);

    bool HasSelection() const { return FAnchor != FCursor; }
    void Select(TPosition from, TPosition to);
    void SelectAll();
    QString SelectedText() const;  // empty when over kMaxCopyBytes
    void Copy();                   // a selection over kMaxCopyBytes is refused with a message

    // Find: the matches of matcher are marked in the lines in sight; the current one (line
    // -1 for none) stands out and is brought into sight.
    void SetHighlight(const TTextMatcher& matcher);
    void SetCurrentMatch(qint64 line, qsizetype byteStart);
    TPosition TopPosition() const { return {FTop.Line, 0}; }
    // The part of the box the find bar covers.
    void SetBottomCover(int pixels);
    // Added to the context menu after Copy and Select All.
    void AddContextActions(const QList<QAction*>& actions) { FContextActions += actions; }
    // The context menu for a line (-1: none): "Show Log Line" and "History of item N" for
    // it, each enabled when the line has what it needs, then Copy, Select All and the
    // added actions.
    std::unique_ptr<QMenu> ContextMenu(qint64 line);
    // The item id a line shows at its end ("[id: N]"), when it is one a history can take.
    static std::optional<qint32> ItemIdOf(const QString& line);

signals:
    void LinesAppended();
    void Cleared();
    // From the context menu, or a double click on a line with an origin.
    void ShowLogLineRequested(qint64 line);
    void ItemHistoryRequested(qint64 line, qint32 itemId);
    void DuplicatesRequested(qint64 line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct TRow {  // a visual row: a line and one of its wrapped rows
        qint64 Line = 0;
        int Row = 0;
        auto operator<=>(const TRow&) const = default;
    };
    struct TShown {  // a line laid out
        QString Text;
        std::unique_ptr<QTextLayout> Layout;
    };

    // The line laid out at the box's width. The view keeps a bounded number of layouts and
    // drops them all when it has too many (or the width changes), also during a paint or a
    // hit test: a caller holds the one it uses, so a later call cannot free it.
    std::shared_ptr<const TShown> Shown(qint64 line) const;
    int Rows(qint64 line) const;
    qreal HiddenAbove(qint64 line) const;  // the height of the top line's rows above the box
    int RowHeight() const;
    int VisibleRows() const;  // rows that fit above the find bar
    TRow EndRow() const { return EndRowOf(LineCount()); }  // the top row that shows the last line at the bottom
    TRow EndRowOf(qint64 lineCount) const;  // the same for the first lineCount lines
    void ScrollRows(qint64 delta);
    void SetTop(TRow top);
    void SyncScrollBars();
    void DropLayouts();
    TPosition PositionAt(QPoint point) const;
    void ExtendSelection(QPoint point);
    void EnsureVisible(qint64 line);

    std::shared_ptr<TSearchResult> FSource;
    qint64 FShownCount = 0;  // the source's lines when the view last followed it
    mutable std::unordered_map<qint64, std::shared_ptr<const TShown>> FLayouts;
    mutable int FLayoutWidth = -1;
    mutable qreal FWidest = 0;  // the widest line laid out, for the horizontal scroll bar
    bool FWordWrap = true;
    TRow FTop;
    bool FSyncing = false;  // the scroll bars are being set from FTop
    int FBottomCover = 0;

    TPosition FAnchor, FCursor;
    bool FDragging = false;
    QPoint FDragPoint;
    QBasicTimer FDragScroll;
    QElapsedTimer FSinceDoubleClick;
    QPoint FDoubleClickPoint;

    TTextMatcher FMatcher;
    qint64 FMatchLine = -1;
    qsizetype FMatchStart = 0;
    QList<QAction*> FContextActions;
};

}  // namespace varn
