/*
 * Drives the find bar over a result view. Restart rebuilds the matcher when the text changes
 * (after a typing pause) or the case option changes, then starts two jobs. CountMore hands the
 * store's spool to the TMatchCounter thread, whose Counted reports fill FBlockCounts block by
 * block. ContinueStep walks lines on the window's thread in time slices, skipping blocks counted
 * empty and waiting when it gets ahead of the count. ShowCount derives "k of N" from the block
 * counts plus a rescan of the current match's block.
 */
#include "FindBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <numeric>

#include "ResultView.h"

namespace varn {

namespace {

// Block b covers lines b*kPerBlock up to (b+1)*kPerBlock-1.
constexpr qint64 kPerBlock = TLineStore::kLinesPerBlock;
constexpr int kTypingPauseMs = 30;   // a pause this long in typing starts the search
constexpr int kCountMoreMs = 200;    // lines appended during a search are counted this often
constexpr int kSliceMs = 20;         // the longest a step to a match holds the window at once
// How long a step reads lines itself while the count runs; then it waits for the count,
// which reads far faster and lets it pass over the blocks without a match.
constexpr int kStepBeforeCountMs = 60;
// An offset past any line's end, so a backward step from it finds the line's last match.
constexpr qsizetype kLineEnd = std::numeric_limits<qsizetype>::max();

bool IsFindKey(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        return true;
    default:
        return false;
    }
}

}  // namespace

TFindBar::TFindBar(TResultView& view) : QWidget(&view), FView(view) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(4);
    TextBox = new QLineEdit(this);
    TextBox->setPlaceholderText(QStringLiteral("Find"));
    TextBox->setClearButtonEnabled(true);
    MatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    CountLabel = new QLabel(this);
    // Wide enough for five-digit counts, so the layout does not shift as the count grows.
    CountLabel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000 of 00000")));
    CountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CloseButton = new QToolButton(this);
    CloseButton->setText(QStringLiteral("\u2715"));
    CloseButton->setToolTip(QStringLiteral("Close (Esc)"));
    CloseButton->setAutoRaise(true);
    layout->addWidget(TextBox, 1);
    layout->addWidget(MatchCase);
    layout->addWidget(CountLabel);
    layout->addWidget(CloseButton);
    setFocusProxy(TextBox);
    hide();

    FTyping.setSingleShot(true);
    FTyping.setInterval(kTypingPauseMs);
    FCountMore.setSingleShot(true);
    FCountMore.setInterval(kCountMoreMs);
    connect(&FTyping, &QTimer::timeout, this, &TFindBar::Restart);
    connect(&FCountMore, &QTimer::timeout, this, &TFindBar::CountMore);
    // Each keystroke restarts the single-shot timer, so Restart runs once, 30 ms after the last
    // change.
    connect(TextBox, &QLineEdit::textChanged, this, [this] { FTyping.start(); });
    connect(MatchCase, &QCheckBox::toggled, this, &TFindBar::Restart);
    connect(CloseButton, &QToolButton::clicked, this, &TFindBar::Close);
    connect(&FCounter, &TMatchCounter::Counted, this, &TFindBar::Counted);
    connect(&FView, &TResultView::LinesAppended, this, [this] {
        // While the timer runs, further appends are left to it, so at most one recount is pending.
        if (!isHidden() && !FMatcher.IsEmpty() && !FCountMore.isActive()) FCountMore.start();
    });
    connect(&FView, &TResultView::Cleared, this, &TFindBar::LinesCleared);
    TextBox->installEventFilter(this);
    // Watching the view lets the bar place itself again when the view is resized.
    FView.installEventFilter(this);
}

TFindBar::~TFindBar() = default;

void TFindBar::Open() {
    const bool wasHidden = isHidden();
    show();
    Place();
    raise();
    TextBox->selectAll();
    TextBox->setFocus(Qt::ShortcutFocusReason);
    // Only a bar that was hidden searches again; reopening an open bar just selects and refocuses
    // the text and keeps the current match.
    if (wasHidden) Restart();
}

void TFindBar::Close() {
    // Everything that could call back (the timers, the counter, a step in progress) is stopped
    // before the bar hides.
    FTyping.stop();
    FCountMore.stop();
    FCounter.Cancel();
    FStep.Active = false;
    FMatchLine = -1;
    FBlockCounts.clear();
    FCountLines = 0;
    FMatcher = {};
    hide();
    FView.SetHighlight({});
    // Gives back the rows the bar covered at the bottom of the view.
    FView.SetBottomCover(0);
    FView.setFocus(Qt::OtherFocusReason);
}

void TFindBar::Place() {
    const QRect area = FView.viewport()->geometry();
    const int height = sizeHint().height();
    // Sits on the viewport's bottom edge: with the bottom at y=399 and a 30-pixel bar, the top is
    // 370.
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    FView.SetBottomCover(isHidden() ? 0 : height);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &FView) {
        if (event->type() == QEvent::Resize && !isHidden()) Place();
        return false;
    }
    // Accepting ShortcutOverride keeps any shortcut on these keys from firing, so the key press
    // itself comes to this filter.
    if (event->type() == QEvent::ShortcutOverride && IsFindKey(static_cast<QKeyEvent*>(event))) {
        event->accept();  // these keys are the bar's while it has the focus
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!IsFindKey(key)) return false;
    if (key->key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    if (FTyping.isActive()) {  // the search of what was just typed goes first
        FTyping.stop();
        Restart();
        return true;
    }
    // Shift sets the direction for both Enter and F3.
    if (key->modifiers() & Qt::ShiftModifier) FindPrevious();
    else FindNext();
    return true;
}

// --- what is searched for ---

void TFindBar::Restart() {
    FTyping.stop();
    FCounter.Cancel();
    FBlockCounts.clear();
    FCountLines = 0;
    // Typing on extends the match where it stands; a new search starts at the top line.
    const qint64 line = FMatchLine >= 0 ? FMatchLine : FView.TopPosition().Line;
    const qsizetype from = FMatchLine >= 0 ? FMatchStart : 0;
    FMatchLine = -1;
    FMatcher = TTextMatcher(TextBox->text(), MatchCase->isChecked());
    FView.SetHighlight(FMatcher);
    FStep.Active = false;
    if (!FMatcher.IsEmpty()) {
        // The step is inclusive, so a match still starting at the old offset is kept. For example,
        // "er" at byte 4 stays at byte 4 when the text becomes "err", if that matches there.
        FStep = {true, true, line, from, true, FView.LineCount() + 1};
        CountMore();  // begins where the step does
        // Runs after CountMore, so the step's first check of FCounter.Running already sees the
        // count under way.
        ContinueStep();
    }
    ShowCount();
}

void TFindBar::CountMore() {
    if (isHidden() || FMatcher.IsEmpty() || FCounter.Running()) return;
    const TLineStore& store = FView.Store();
    // Nothing new since the last count, or nothing at all.
    if (store.LineCount() == 0 || store.LineCount() == FCountLines) return;
    // The last block counted may have been partial: it is counted again.
    const qint64 firstBlock = FCountLines / kPerBlock;
    // Rounded up: 2500 lines in blocks of 1000 gives 3 blocks, the last one partial.
    const qint64 blocks = (store.LineCount() + kPerBlock - 1) / kPerBlock;
    FBlockCounts.resize(static_cast<std::size_t>(firstBlock));
    // Truncating to firstBlock and then growing with -1 keeps finished counts. From 2500 counted
    // lines in blocks of 1000, blocks 0 and 1 keep their counts while block 2 and every new block
    // become uncounted.
    FBlockCounts.resize(static_cast<std::size_t>(blocks), -1);
    FCountLines = store.LineCount();
    const qint64 startBlock =
        FStep.Active ? std::clamp(FStep.Line / kPerBlock, firstBlock, blocks - 1) : firstBlock;
    FCounter.Start({store.Spool(), FMatcher, firstBlock, store.LineCount(), store.LineStart(firstBlock * kPerBlock),
                    store.ByteSize(), startBlock, store.LineStart(startBlock * kPerBlock)});
}

void TFindBar::Counted(qint64 firstBlock, const QList<quint32>& counts, bool done) {
    for (qsizetype i = 0; i < counts.size(); ++i)
        if (const auto block = static_cast<std::size_t>(firstBlock + i); block < FBlockCounts.size())
            FBlockCounts[block] = static_cast<qint32>(counts[i]);
    // Lines appended while this count ran are picked up by another round.
    if (done && FView.LineCount() > FCountLines) FCountMore.start();
    if (FStep.Active) ContinueStep();  // a step waiting for the count goes on
    ShowCount();
}

void TFindBar::LinesCleared() {
    FCounter.Cancel();
    FStep.Active = false;
    FBlockCounts.clear();
    FCountLines = 0;
    FMatchLine = -1;
    ShowCount();
}

// --- going to a match ---

void TFindBar::FindNext() {
    // A hidden bar is opened instead, which starts its own search.
    if (isHidden()) return Open();
    if (FMatcher.IsEmpty()) return;
    // From a current match the step is exclusive, so it moves past that match. Without one, the
    // step starts inclusive at the top visible line: at its start going forward, or its end going
    // back.
    if (FMatchLine >= 0) StartStep(true, FMatchLine, FMatchStart, false);
    else StartStep(true, FView.TopPosition().Line, 0, true);
}

void TFindBar::FindPrevious() {
    if (isHidden()) return Open();
    if (FMatcher.IsEmpty()) return;
    if (FMatchLine >= 0) StartStep(false, FMatchLine, FMatchStart, false);
    else StartStep(false, FView.TopPosition().Line, kLineEnd, true);
}

void TFindBar::StartStep(bool forward, qint64 line, qsizetype from, bool inclusive) {
    // One more line than there are: the start line is looked at again, for its part
    // before (or after) the start, when the search comes round.
    FStep = {true, forward, line, from, inclusive, FView.LineCount() + 1};
    ContinueStep();
}

bool TFindBar::BlockCounted(qint64 block) const {
    return block < static_cast<qint64>(FBlockCounts.size()) && FBlockCounts[static_cast<std::size_t>(block)] >= 0;
}

bool TFindBar::BlockHasNoMatch(qint64 block) const {
    // Only a block wholly inside the counted lines may be skipped; a partial last block may have
    // gained matching lines since it was counted.
    return (block + 1) * kPerBlock <= FCountLines && FBlockCounts[static_cast<std::size_t>(block)] == 0;
}

qsizetype TFindBar::MatchInLine(qint64 line) const {
    const QByteArray bytes = FView.Store().Line(line);
    const std::string_view text(bytes.constData(), bytes.size());
    // An exclusive step shifts the bound by one byte, so the match the step started at is not
    // found again.
    if (FStep.Forward) return FMatcher.FirstMatchFrom(text, FFolded, FStep.Inclusive ? FStep.From : FStep.From + 1);
    return FMatcher.LastMatchUpTo(text, FFolded, FStep.Inclusive ? FStep.From : FStep.From - 1);
}

void TFindBar::ContinueStep() {
    if (!FStep.Active) return;
    QElapsedTimer slice;
    slice.start();
    const qint64 count = FView.LineCount();
    // count > 0 keeps the wrap below from running on an empty view.
    while (FStep.LinesLeft > 0 && count > 0) {
        if (FStep.Line >= count) FStep.Line = 0;
        if (FStep.Line < 0) FStep.Line = count - 1;
        const qint64 block = FStep.Line / kPerBlock;
        // For its first 60 ms the step reads lines itself. After that, while the counter has not
        // reached this block, it stops and leaves Counted to resume it.
        if (FCounter.Running() && !BlockCounted(block) && FStep.SpentMs + slice.elapsed() >= kStepBeforeCountMs) {
            FStep.SpentMs += slice.elapsed();
            return;  // Counted goes on with it once the count has passed this block
        }
        qint64 next = FStep.Forward ? FStep.Line + 1 : FStep.Line - 1;
        if (BlockHasNoMatch(block)) {
            next = FStep.Forward ? (block + 1) * kPerBlock : block * kPerBlock - 1;
        } else if (const qsizetype at = MatchInLine(FStep.Line); at >= 0) {
            FStep.Active = false;
            FMatchLine = FStep.Line;
            FMatchStart = at;
            FView.SetCurrentMatch(FMatchLine, FMatchStart);
            ShowCount();
            return;
        }
        // Every line jumped over is charged, so LinesLeft reaches zero after one full round even
        // when blocks are skipped.
        FStep.LinesLeft -= std::abs(next - FStep.Line);
        FStep.Line = next;
        // Lines after the first are searched whole, from their start going forward or from their
        // end going back.
        FStep.From = FStep.Forward ? 0 : kLineEnd;
        FStep.Inclusive = true;
        // After 20 ms the step yields to the event loop and goes on in a zero-delay timer, with
        // its state kept in FStep.
        if (slice.elapsed() >= kSliceMs) {
            FStep.SpentMs += slice.elapsed();
            QTimer::singleShot(0, this, &TFindBar::ContinueStep);  // lets the window breathe
            return;
        }
    }
    FStep.Active = false;  // no match anywhere
    FMatchLine = -1;
    FView.SetCurrentMatch(-1, 0);
    ShowCount();
}

// --- "k of N" ---

qint64 TFindBar::MatchesBefore(qint64 line, qsizetype byteStart) const {
    const qint64 block = line / kPerBlock;
    // A line past the counted range gives -1, shown as "?".
    if (line >= FCountLines) return -1;
    // Blocks before the match's block are summed from their counts; its own block is rescanned
    // line by line up to the match.
    const auto end = FBlockCounts.begin() + block;
    if (std::find(FBlockCounts.begin(), end, -1) != end) return -1;  // not all counted yet
    qint64 before = std::accumulate(FBlockCounts.begin(), end, qint64{0});
    for (qint64 l = block * kPerBlock; l <= line; ++l) {
        const QByteArray bytes = FView.Store().Line(l);
        FMatcher.ForEachMatch(std::string_view(bytes.constData(), bytes.size()), FFolded, [&](qsizetype at) {
            // Stops at the match itself, so only earlier matches are counted and k is before + 1.
            if (l == line && at >= byteStart) return false;
            ++before;
            return true;
        });
    }
    return before;
}

void TFindBar::ShowCount() {
    if (FMatcher.IsEmpty()) return CountLabel->clear();
    // The trailing ellipsis shows while the counter runs or lines remain uncounted.
    const bool counting = FCounter.Running() || FCountLines < FView.LineCount();
    qint64 total = 0;
    // Uncounted blocks (-1) add nothing, so N grows as the count proceeds.
    for (const qint32 count : FBlockCounts) total += std::max(count, 0);
    QString k = QStringLiteral("0");
    if (FMatchLine >= 0) {
        const qint64 before = MatchesBefore(FMatchLine, FMatchStart);
        k = before >= 0 ? QString::number(before + 1) : QStringLiteral("?");
    }
    CountLabel->setText(QStringLiteral("%1 of %2%3").arg(k).arg(total).arg(counting ? QStringLiteral("\u2026") : QString()));
}

}  // namespace varn
