/*
 * Draws the lines of a shared TSearchResult itself, as a QAbstractScrollArea, instead of holding
 * them in a text document. Each line is laid out only when painting, scrolling or hit-testing
 * reaches it, and its QTextLayout is cached in FLayouts by line number. The top of the view is a
 * TRow (a line and a wrapped row inside it), while the vertical scroll bar counts whole lines.
 * Selection is an anchor and a cursor in UTF-16 columns of LineText. Find highlights come from
 * FMatcher running over each record's UTF-8 bytes, converted to those columns.
 */
#include "ResultView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <limits>

#include "Dialogs.h"

namespace varn {

namespace {

// Applied on both sides: taken twice from the wrap width, and added to x when painting and
// hit-testing.
constexpr int kMargin = 4;               // left and right of the text, as a text box has
constexpr int kDragScrollMs = 50;        // how fast a drag past the edge scrolls
// When the cache reaches this size, Shown clears all of it rather than dropping single entries.
constexpr std::size_t kMaxLayouts = 1024;  // lines kept laid out; far more than fit the box

// UTF-16 units of the first `bytes` bytes of UTF-8 text.
int Utf16Length(const QByteArray& utf8, qsizetype bytes) {
    // The byte count is clamped to the array, so a match offset past the end cannot read beyond
    // it. Example: for "éa" (3 bytes), the first 2 bytes give 1 unit.
    return static_cast<int>(QString::fromUtf8(utf8.constData(), std::min(bytes, utf8.size())).size());
}

// What a double click takes as one word: letters, digits and underscores.
bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

TResultView::TResultView(QWidget* parent)
    : QAbstractScrollArea(parent), FSource(std::make_shared<TSearchResult>()) {
    TSpoolFile::RemoveLeftoversOnce();  // a crashed run's lines go at the next start
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    SyncScrollBars();
}

TResultView::~TResultView() = default;

// --- lines ---

void TResultView::SetSource(std::shared_ptr<TSearchResult> source) {
    // A new source is shown from its start, as after a clear, with the old layouts dropped.
    FSource = std::move(source);
    SourceCleared();
}

bool TResultView::AppendLines(QByteArrayView lines) { return AppendBatch({.Lines = lines}); }

// The view refreshes even when the source reports failure; only the return value passes it on.
bool TResultView::AppendBatch(const TLineBatch& batch) {
    const bool ok = FSource->AppendLines(batch);
    SourceAppended();
    return ok;
}

void TResultView::SourceAppended() {
    // The box follows the end when it showed the end of the lines it had.
    const bool following = FTop >= EndRowOf(FShownCount);
    FShownCount = LineCount();
    if (following) FTop = EndRow();
    SyncScrollBars();
    viewport()->update();
    emit LinesAppended();
}

void TResultView::Clear() {
    FSource->Clear();
    SourceCleared();
}

void TResultView::SourceCleared() {
    FShownCount = LineCount();
    DropLayouts();
    FTop = {};
    FAnchor = FCursor = {};
    // -1 means no current match, so no occurrence gets the current colour.
    FMatchLine = -1;
    SyncScrollBars();
    viewport()->update();
    emit Cleared();
}

QString TResultView::LineText(qint64 line) const {
    // Columns in TPosition count UTF-16 units of this decoded string, not bytes.
    return QString::fromUtf8(FSource->Record(line));
}

QStringList TResultView::Lines() const {
    QStringList lines;
    // Decodes every line of the result, so its cost grows with the whole result.
    for (qint64 line = 0; line < LineCount(); ++line) lines.append(LineText(line));
    return lines;
}

// --- layout ---

std::shared_ptr<const TResultView::TShown> TResultView::Shown(qint64 line) const {
    // At least 1, so a collapsed viewport still gets a layout.
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    // Wrap points depend on the width, so layouts made at another width are thrown away.
    if (width != FLayoutWidth) {
        FLayouts.clear();
        FLayoutWidth = width;
    }
    if (const auto it = FLayouts.find(line); it != FLayouts.end()) return it->second;
    // Dropping the layouts only lets go of the map's share: a layout in use stays alive.
    if (FLayouts.size() >= kMaxLayouts) FLayouts.clear();
    auto shown = std::make_shared<TShown>();
    shown->Text = LineText(line);
    shown->Layout = std::make_unique<QTextLayout>(shown->Text, font());
    QTextOption option;
    // Wrapping anywhere as a fallback lets a token longer than the box still break.
    option.setWrapMode(FWordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    shown->Layout->setTextOption(option);
    shown->Layout->setCacheEnabled(true);
    shown->Layout->beginLayout();
    qreal y = 0;
    for (QTextLine row = shown->Layout->createLine(); row.isValid(); row = shown->Layout->createLine()) {
        // Without wrapping, the line width is the whole text, so each line stays one row.
        if (FWordWrap) row.setLineWidth(width);
        else row.setNumColumns(shown->Text.size());
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    shown->Layout->endLayout();
    // FWidest only grows until DropLayouts resets it. It sets the horizontal range from the lines
    // laid out so far.
    FWidest = std::max(FWidest, shown->Layout->maximumWidth());
    FLayouts.emplace(line, shown);
    return shown;
}

qreal TResultView::HiddenAbove(qint64 line) const {
    // Only the top line can be partly scrolled off; its hidden part is the y of its FTop.Row.
    // Example: FTop {5, 2} with 16-pixel rows gives 32.
    if (line != FTop.Line) return 0;
    const auto shown = Shown(line);
    const QTextLayout& layout = *shown->Layout;
    // The clamp keeps a row number from before a relayout inside the line's present rows.
    return layout.lineAt(std::clamp(FTop.Row, 0, layout.lineCount() - 1)).y();
}

// At least 1, even for a layout with no rows.
int TResultView::Rows(qint64 line) const { return std::max(1, Shown(line)->Layout->lineCount()); }

int TResultView::RowHeight() const {
    if (LineCount() == 0) return std::max(1, fontMetrics().height());
    // The first row of the top line sets the step for VisibleRows and page keys, rounded up to
    // whole pixels.
    return std::max(1, qCeil(Shown(FTop.Line)->Layout->lineAt(0).height()));
}

int TResultView::VisibleRows() const {
    // Whole rows above the bottom cover, at least 1. Example: a 300-pixel viewport with a 20-pixel
    // cover and 16-pixel rows gives 17.
    return std::max(1, (viewport()->height() - FBottomCover) / RowHeight());
}

TResultView::TRow TResultView::EndRowOf(qint64 lineCount) const {
    // Rows may differ in height (a fallback font for some script), so go by pixels.
    const qreal room = viewport()->height() - FBottomCover;
    // Sums rows upward from the last line until they pass the room; the top is then the row just
    // below the one that overflowed. Example: room 100, 16-pixel rows: the 7th row makes 112, so
    // the top leaves 6 rows (96 pixels). When everything fits, or there are no lines, the top is
    // {}.
    qreal height = 0;
    for (qint64 line = lineCount - 1; line >= 0; --line) {
        const auto shown = Shown(line);
        const QTextLayout& layout = *shown->Layout;
        for (int row = layout.lineCount() - 1; row >= 0; --row) {
            height += layout.lineAt(row).height();
            if (height > room) {
                const TRow below = row + 1 < layout.lineCount() ? TRow{line, row + 1} : TRow{line + 1, 0};
                return std::min(below, TRow{lineCount - 1, Rows(lineCount - 1) - 1});
            }
        }
    }
    return {};
}

void TResultView::DropLayouts() {
    FLayouts.clear();
    // Resetting FWidest lets the horizontal range shrink again once lines are laid out anew.
    FWidest = 0;
}

// --- scrolling ---

void TResultView::ScrollRows(qint64 delta) {
    TRow top = FTop;
    const TRow end = EndRow();
    // Steps one row at a time, crossing into the next line after a line's last row. It stops at
    // the end row, and each step may lay out a line.
    for (; delta > 0 && top < end; --delta) {
        if (top.Row + 1 < Rows(top.Line)) ++top.Row;
        else top = {top.Line + 1, 0};
    }
    for (; delta < 0 && top > TRow{}; ++delta) {
        if (top.Row > 0) --top.Row;
        else top = {top.Line - 1, Rows(top.Line - 1) - 1};
    }
    SetTop(top);
}

void TResultView::SetTop(TRow top) {
    // The last row can never scroll above the bottom of the room.
    FTop = std::min(top, EndRow());
    SyncScrollBars();
    viewport()->update();
}

void TResultView::SyncScrollBars() {
    // setValue below triggers scrollContentsBy; this flag stops it from resetting FTop to row 0 of
    // the bar's line.
    FSyncing = true;
    QScrollBar* v = verticalScrollBar();
    // The bar counts lines, capped at INT_MAX because line numbers are 64-bit.
    v->setRange(0, static_cast<int>(std::min<qint64>(EndRow().Line, INT_MAX)));
    v->setPageStep(VisibleRows());
    v->setValue(static_cast<int>(std::min<qint64>(FTop.Line, INT_MAX)));
    QScrollBar* h = horizontalScrollBar();
    const int overflow = static_cast<int>(FWidest) + 2 * kMargin - viewport()->width();
    // With word wrap, there is nothing to scroll sideways.
    h->setRange(0, FWordWrap ? 0 : std::max(0, overflow));
    h->setPageStep(viewport()->width());
    h->setSingleStep(fontMetrics().averageCharWidth() * 2);
    FSyncing = false;
}

void TResultView::scrollContentsBy(int, int dy) {
    if (FSyncing) return;
    // A vertical move came from the user's bar: go to row 0 of its line, or to the end row at or
    // past the end's line. Horizontal moves only repaint, as painting reads the bar.
    if (dy != 0) {
        const TRow end = EndRow();
        const qint64 line = verticalScrollBar()->value();
        FTop = line >= end.Line ? end : TRow{line, 0};
    }
    viewport()->update();
}

void TResultView::EnsureVisible(qint64 line) {
    // A line above the top, or a top line partly hidden, goes to the top at its first row.
    if (line < FTop.Line || (line == FTop.Line && FTop.Row > 0)) {
        SetTop({line, 0});
        return;
    }
    const qreal room = viewport()->height() - FBottomCover;
    qreal bottom = -HiddenAbove(FTop.Line);
    for (qint64 l = FTop.Line; l <= line; ++l) {
        bottom += Shown(l)->Layout->boundingRect().height();
        if (bottom > room) {
            // Out of sight below: a third of the box above it, as editors place a found text.
            qint64 top = line;
            // Counts whole lines upward while their rows fit a third of the box. Example: 30
            // visible rows allow up to 10 rows above the line.
            for (int above = 0; top > 0 && above + Rows(top - 1) <= VisibleRows() / 3; --top) above += Rows(top - 1);
            SetTop({top, 0});
            return;
        }
    }
}

void TResultView::SetWordWrap(bool wrap) {
    // Row numbers change with wrapping, so the top falls back to its line's first row.
    FWordWrap = wrap;
    DropLayouts();
    SetTop({FTop.Line, 0});
}

void TResultView::SetBottomCover(int pixels) {
    // Measured before the cover changes, so a view at the end stays at the new end.
    const bool following = FTop >= EndRow();
    FBottomCover = pixels;
    SetTop(following ? EndRow() : FTop);
}

void TResultView::resizeEvent(QResizeEvent* event) {
    // Read before the base class resizes, while the range still matches the old size.
    const bool following = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    QAbstractScrollArea::resizeEvent(event);
    SetTop(following ? EndRow() : TRow{FTop.Line, 0});
}

void TResultView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Layouts were made in the old font and must be rebuilt.
    if (event->type() == QEvent::FontChange) {
        DropLayouts();
        SetTop({FTop.Line, 0});
    }
}

// --- painting ---

void TResultView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    // The selection may run either way; painting needs it in order.
    const auto [from, to] = std::minmax(FAnchor, FCursor);
    QTextCharFormat selected, match, current;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    // The match colours are fixed and do not follow the palette.
    match.setBackground(QColor(255, 235, 120));
    current.setBackground(QColor(255, 150, 50));
    const qreal x = kMargin - horizontalScrollBar()->value();
    qreal y = 0;
    // A scratch buffer handed to the matcher and kept across lines.
    std::string folded;
    // Stops once a line starts below the viewport.
    for (qint64 line = FTop.Line; line < LineCount() && y < viewport()->height(); ++line) {
        const auto held = Shown(line);  // held: HiddenAbove may drop the view's layouts
        const TShown& shown = *held;
        // Negative for the top line by the rows scrolled off above it.
        const qreal top = y - HiddenAbove(line);
        QList<QTextLayout::FormatRange> formats;
        if (!FMatcher.IsEmpty()) {
            const QByteArray bytes = FSource->Record(line);
            // Matches are found in bytes and turned into UTF-16 ranges. The one at FMatchLine and
            // FMatchStart gets the current colour.
            FMatcher.ForEachMatch(std::string_view(bytes.constData(), bytes.size()), folded, [&](qsizetype at) {
                const int start = Utf16Length(bytes, at);
                formats.append({start, Utf16Length(bytes, at + FMatcher.Length()) - start,
                                line == FMatchLine && at == FMatchStart ? current : match});
                return true;
            });
        }
        if (from != to && from.Line <= line && line <= to.Line) {
            // Inner lines of a selection are taken whole; the end lines use their columns.
            const int start = line == from.Line ? from.Column : 0;
            const int end = line == to.Line ? to.Column : static_cast<int>(shown.Text.size());
            formats.append({start, end - start, selected});
        }
        shown.Layout->draw(&painter, QPointF(x, top), formats);
        y = top + shown.Layout->boundingRect().height();
    }
}

// --- selection ---

void TResultView::Select(TPosition from, TPosition to) {
    FAnchor = from;
    FCursor = to;
    viewport()->update();
}

void TResultView::SelectAll() {
    if (LineCount() == 0) return;
    // Ends after the last character of the last line.
    Select({}, {LineCount() - 1, static_cast<int>(LineText(LineCount() - 1).size())});
}

QString TResultView::SelectedText() const {
    const auto [from, to] = std::minmax(FAnchor, FCursor);
    // Measured in bytes from the start of the first line to the start of the line after the last,
    // so whole lines count. Over kMaxCopyBytes, it gives an empty string.
    if (from == to || Store().LineStart(to.Line + 1) - Store().LineStart(from.Line) > kMaxCopyBytes) return {};
    QString text;
    for (qint64 line = from.Line; line <= to.Line; ++line) {
        const QString shown = LineText(line);
        const int start = line == from.Line ? from.Column : 0;
        const int end = line == to.Line ? to.Column : static_cast<int>(shown.size());
        text += QStringView(shown).mid(start, end - start);
        // Lines are joined with "\n", with none after the last.
        if (line < to.Line) text += u'\n';
    }
    return text;
}

void TResultView::Copy() {
    if (!HasSelection()) return;
    const QString text = SelectedText();
    // A selection exists, so an empty text means it passed the copy limit.
    if (text.isEmpty()) {
        const auto [from, to] = std::minmax(FAnchor, FCursor);
        ShowMessageBox(this, QStringLiteral("The selection is too large to copy (%L1 lines). Save the results "
                                            "(Ctrl+S) to keep them all.")
                                 .arg(to.Line - from.Line + 1));
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}

TResultView::TPosition TResultView::PositionAt(QPoint point) const {
    if (LineCount() == 0) return {};
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    qreal y = 0;
    // The point belongs to the first line whose bottom lies below it, or to the last line.
    for (qint64 line = FTop.Line; line < LineCount(); ++line) {
        const auto held = Shown(line);  // held: HiddenAbove may drop the view's layouts
        const TShown& shown = *held;
        const qreal top = y - HiddenAbove(line);
        const qreal bottom = top + shown.Layout->boundingRect().height();
        if (point.y() < bottom || line == LineCount() - 1) {
            // Clamped so a point above the box, as in a drag, lands on the first visible row of
            // the top line. Example: with 32 pixels hidden, y = -10 maps to 32.
            const qreal inLine = std::clamp<qreal>(point.y() - top, std::max<qreal>(0, y - top), bottom - top - 1);
            for (int row = 0; row < shown.Layout->lineCount(); ++row) {
                const QTextLine textLine = shown.Layout->lineAt(row);
                if (inLine < textLine.y() + textLine.height() || row == shown.Layout->lineCount() - 1)
                    return {line, textLine.xToCursor(x)};
            }
            return {line, 0};
        }
        y = bottom;
    }
    return {};
}

void TResultView::ExtendSelection(QPoint point) {
    FCursor = PositionAt(point);
    viewport()->update();
}

void TResultView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    const TPosition at = PositionAt(point);
    // A press soon after a double click and near it counts as a third click.
    if (FSinceDoubleClick.isValid() && FSinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (point - FDoubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        FSinceDoubleClick.invalidate();  // a third click: the whole line
        Select({at.Line, 0}, {at.Line, static_cast<int>(LineText(at.Line).size())});
        return;
    }
    // Shift keeps the old anchor, so the selection grows to the click.
    if (!(event->modifiers() & Qt::ShiftModifier)) FAnchor = at;
    FCursor = at;
    FDragging = true;
    FDragPoint = point;
    viewport()->update();
}

void TResultView::mouseMoveEvent(QMouseEvent* event) {
    if (!FDragging) return;
    FDragPoint = event->position().toPoint();
    ExtendSelection(FDragPoint);
    // Pointing above the viewport or into the bottom cover starts the timed scroll.
    const bool outside = FDragPoint.y() < 0 || FDragPoint.y() >= viewport()->height() - FBottomCover;
    if (outside && !FDragScroll.isActive()) FDragScroll.start(kDragScrollMs, this);
    if (!outside) FDragScroll.stop();
}

void TResultView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    FDragging = false;
    FDragScroll.stop();
    // Where the system has a selection clipboard (X11), a mouse selection goes to it, as a
    // text box's does; one over the copy limit does not.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && HasSelection())
        if (const QString text = SelectedText(); !text.isEmpty()) clipboard->setText(text, QClipboard::Selection);
}

void TResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    const TPosition at = PositionAt(point);
    const QString text = LineText(at.Line);
    // The column is clamped to the text, then widened both ways over word characters.
    int start = std::min(at.Column, static_cast<int>(text.size())), end = start;
    while (start > 0 && IsWordCharacter(text[start - 1])) --start;
    while (end < text.size() && IsWordCharacter(text[end])) ++end;
    Select({at.Line, start}, {at.Line, end});
    FSinceDoubleClick.start();
    FDoubleClickPoint = point;
    // LineCount() is checked first because on an empty source the position is {}, which has no
    // record.
    if (LineCount() > 0 && FSource->Origin(at.Line)) emit ShowLogLineRequested(at.Line);
}

void TResultView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != FDragScroll.timerId()) return QAbstractScrollArea::timerEvent(event);
    // Scrolls one row toward the pointer each tick, then stretches the selection to it.
    ScrollRows(FDragPoint.y() < 0 ? -1 : 1);
    ExtendSelection(FDragPoint);
}

// --- keyboard, wheel, menu ---

void TResultView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event == QKeySequence::Copy) Copy();
    else if (event == QKeySequence::SelectAll) SelectAll();
    else if (event->key() == Qt::Key_Up) ScrollRows(-1);
    else if (event->key() == Qt::Key_Down) ScrollRows(1);
    else if (event->key() == Qt::Key_PageUp) ScrollRows(-std::max(1, VisibleRows() - 1));
    else if (event->key() == Qt::Key_PageDown) ScrollRows(std::max(1, VisibleRows() - 1));
    else if (event->key() == Qt::Key_Home && (ctrl || FWordWrap)) SetTop({});
    else if (event->key() == Qt::Key_End && (ctrl || FWordWrap)) SetTop(EndRow());
    else if (event->key() == Qt::Key_Home) horizontalScrollBar()->setValue(0);
    else if (event->key() == Qt::Key_End) horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    else if (event->key() == Qt::Key_Left) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (event->key() == Qt::Key_Right) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else return QAbstractScrollArea::keyPressEvent(event);
    event->accept();
}

void TResultView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    if (delta.y() != 0) {
        // The wheel reports 120 units a notch. Example: one notch up gives -120 × 3 / 120 = -3
        // rows; a small trackpad delta that rounds to 0 still moves one row.
        const int rows = -delta.y() * QApplication::wheelScrollLines() / 120;
        ScrollRows(rows != 0 ? rows : (delta.y() > 0 ? -1 : 1));
    } else if (delta.x() != 0) {
        // Sideways wheel motion goes to the horizontal bar to handle.
        QApplication::sendEvent(horizontalScrollBar(), event);
    }
    event->accept();
}

std::optional<qint32> TResultView::ItemIdOf(const QString& line) {
    // The report line ends with it; a name earlier in the line may hold anything.
    static const QRegularExpression id(QStringLiteral("\\[id: ([0-9]{1,10})\\]$"));
    const QRegularExpressionMatch match = id.match(line);
    if (!match.hasMatch()) return std::nullopt;
    // Up to ten digits can pass qint32, so the value is read as 64-bit and range-checked; 0 is
    // rejected too.
    const qint64 value = match.captured(1).toLongLong();
    if (value < 1 || value > std::numeric_limits<qint32>::max()) return std::nullopt;  // no history finds it
    return static_cast<qint32>(value);
}

std::unique_ptr<QMenu> TResultView::ContextMenu(qint64 line) {
    auto menu = std::make_unique<QMenu>();  // the caller's alone: no parent deletes it too
    const bool valid = line >= 0 && line < LineCount();
    // Actions that act on the log line need an origin; History also needs an id in the text.
    const bool hasOrigin = valid && FSource->Origin(line).has_value();
    QAction* show = menu->addAction(QStringLiteral("Show &Log Line"), this, [this, line] { emit ShowLogLineRequested(line); });
    show->setEnabled(hasOrigin);
    const std::optional<qint32> id = valid ? ItemIdOf(LineText(line)) : std::nullopt;
    QAction* history = menu->addAction(id ? QStringLiteral("&History of item %1").arg(*id) : QStringLiteral("&History of item"));
    history->setEnabled(hasOrigin && id.has_value());
    // Connected only with an id, since the signal carries it.
    if (id) connect(history, &QAction::triggered, this, [this, line, id] { emit ItemHistoryRequested(line, *id); });
    QAction* duplicates = menu->addAction(QStringLiteral("&Duplicates in this folder"), this,
                                          [this, line] { emit DuplicatesRequested(line); });
    duplicates->setEnabled(hasOrigin);
    menu->addSeparator();
    QAction* copy = menu->addAction(QStringLiteral("&Copy"), this, &TResultView::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
    QAction* all = menu->addAction(QStringLiteral("Select &All"), this, &TResultView::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(LineCount() > 0);
    // Actions the owner added go after the view's own.
    if (!FContextActions.isEmpty()) {
        menu->addSeparator();
        menu->addActions(FContextActions);
    }
    return menu;
}

void TResultView::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard, the line the selection ends on; from the mouse, the line under it
    // (the viewport's events come in its own coordinates, as the mouse's do).
    const qint64 line = LineCount() == 0 ? -1
                        : event->reason() == QContextMenuEvent::Keyboard ? FCursor.Line
                                                                         : PositionAt(event->pos()).Line;
    // The menu lives until the end of this statement, after exec returns.
    ContextMenu(line)->exec(event->globalPos());
}

// --- find ---

void TResultView::SetHighlight(const TTextMatcher& matcher) {
    FMatcher = matcher;
    // A new search text has no current occurrence yet.
    FMatchLine = -1;
    viewport()->update();
}

void TResultView::SetCurrentMatch(qint64 line, qsizetype byteStart) {
    FMatchLine = line;
    FMatchStart = byteStart;
    // A negative line clears the current match without scrolling.
    if (line >= 0) EnsureVisible(line);
    viewport()->update();
}

}  // namespace varn
