#include "FormFont.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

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

// A label's room: up to the nearest sibling that starts to its right on its row, else to
// the parent's inner edge, and never past the window's edge. A parent that a layout places
// may not have its size yet: its edge is the window's.
int LabelRoom(const QLabel& label) {
    const QWidget* parent = label.parentWidget();
    if (!parent) return 0;
    const QWidget* window = label.window();
    int right = parent->mapFrom(window, QPoint(window->width(), 0)).x();
    if (parent == window || !parent->parentWidget()->layout())
        right = std::min(right, parent->contentsRect().right() + 1);
    const int top = label.y(), bottom = label.y() + label.fontMetrics().height();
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
        if (metrics.horizontalAdvance(caption) > CaptionRoom(*control)) return false;
        if (!qobject_cast<const QLabel*>(control) && metrics.height() > control->height()) return false;
    }
    return true;
}

}  // namespace

int CaptionRoom(const QWidget& control) {
    const QStyle* style = control.style();
    if (qobject_cast<const QCheckBox*>(&control))
        return control.width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &control) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &control);
    if (qobject_cast<const QPushButton*>(&control))
        return control.width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
    if (const auto* label = qobject_cast<const QLabel*>(&control)) return LabelRoom(*label);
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

}  // namespace varn
