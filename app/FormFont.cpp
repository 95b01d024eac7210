#include "FormFont.h"

#include <QApplication>

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

namespace varn {

namespace {

constexpr qreal kStep = 0.25, kSmallest = 6;  // points

QString CaptionOf(const QWidget& control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
    return {};
}

// What the caption shows: "&" marks a mnemonic, "&&" is one "&".
QString Shown(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    return caption.replace(u'\x01', u'&');
}

// The right edge of a label's parent in the parent's own coordinates. Pages and panels that
// a page control or a layout places may not have their size before the window is shown: they
// are taken to reach the edge of the page control (or window) that holds them.
int ParentRight(const QWidget& parent) {
    for (const QWidget* w = &parent;;) {
        const QWidget* up = w->parentWidget();
        const bool placed = up && (up->layout() || qobject_cast<const QStackedWidget*>(up) ||
                                   qobject_cast<const QTabWidget*>(up));
        if (!placed) return w == &parent ? w->contentsRect().right() + 1 : w->width();
        w = up;  // placed at the left edge of what holds it
    }
}

// A label's room: up to the nearest sibling that starts to its right on its row (rowHeight
// high), else to its parent's edge.
int LabelRoom(const QLabel& label, int rowHeight) {
    const QWidget* parent = label.parentWidget();
    if (!parent) return 0;
    int right = ParentRight(*parent);
    const int top = label.y(), bottom = label.y() + rowHeight;
    for (const QObject* child : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (!sibling || sibling == &label || sibling->isWindow() || sibling->isHidden()) continue;
        const QRect r = sibling->geometry();
        if (r.x() > label.x() && r.top() < bottom && r.bottom() >= top) right = std::min(right, r.x());
    }
    return right - label.x();
}

bool Fits(const QFont& font, const QList<QWidget*>& controls) {
    const QFontMetrics metrics(font);
    for (const QWidget* control : controls) {
        const QString caption = Shown(CaptionOf(*control));
        if (caption.isEmpty()) continue;
        if (metrics.horizontalAdvance(caption) > CaptionRoom(*control, metrics.height())) return false;
        if (!qobject_cast<const QLabel*>(control) && metrics.height() > control->height()) return false;
    }
    return true;
}

}  // namespace

int CaptionRoom(const QWidget& control, int rowHeight) {
    const QStyle* style = control.style();
    if (qobject_cast<const QCheckBox*>(&control))
        return control.width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &control) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &control);
    if (qobject_cast<const QPushButton*>(&control))
        return control.width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
    if (const auto* label = qobject_cast<const QLabel*>(&control)) return LabelRoom(*label, rowHeight);
    return 0;
}

QFont FittingFont(const QFont& designed, const QList<QWidget*>& controls) {
    QFont font = designed;
    for (qreal size = designed.pointSizeF(); size >= kSmallest; size -= kStep) {
        font.setPointSizeF(size);
        if (Fits(font, controls)) return font;
    }
    return font;  // the smallest; nothing fits better
}

void SubstituteFormFace() {
    QFont::insertSubstitutions(QString::fromLatin1(kFormFace),
                               {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("Nimbus Sans")});
}

void UseFaceOfForm(const QFont& form) { QApplication::setFont(InFaceOf(form, QApplication::font())); }

QFont InFaceOf(const QFont& form, QFont applicationFont) {
    applicationFont.setFamily(QFontInfo(form).family());  // the face drawn, not the one asked for
    return applicationFont;
}

}  // namespace varn
