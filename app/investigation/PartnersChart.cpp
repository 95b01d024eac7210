/*
 * Draws the summary's bar chart for the partners SetPartners keeps. SetPartners copies the map,
 * orders it by Lines with the most first, keeps at most kTopPartners and asks for a repaint.
 * paintEvent then draws, from FShown alone, a legend on top, the names down the left and two
 * panels beside them, items and adena. Each panel is scaled to its own largest value, with each
 * partner's "to" bar above its "from" bar.
 */
#include "PartnersChart.h"

#include <QPainter>

#include <algorithm>

namespace varn {

namespace {

// Drawn as the upper bar of each pair and in the legend's first entry; kFrom is the lower bar.
const QColor kTo(196, 72, 56);     // away from the searched character
const QColor kFrom(56, 120, 196);  // to it

// Pointers to members let one loop draw both panels, reading ItemsTo/ItemsFrom or
// AdenaTo/AdenaFrom from the same totals.
struct TPanel {
    QString Title;
    qint64 TPartnerTotals::*To;
    qint64 TPartnerTotals::*From;
};

}  // namespace

TPartnersChart::TPartnersChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 160);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TPartnersChart::SetPartners(const std::map<QString, TPartnerTotals>& partners) {
    FShown.assign(partners.begin(), partners.end());
    // Stable, so partners with equal Lines stay in the map's key order.
    std::stable_sort(FShown.begin(), FShown.end(),
                     [](const auto& a, const auto& b) { return a.second.Lines > b.second.Lines; });
    if (FShown.size() > kTopPartners) FShown.resize(kTopPartners);
    update();
}

void TPartnersChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = fontMetrics();
    const int line = fm.height();
    if (FShown.empty()) {
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No partners in these records."));
        return;
    }
    // The legend on top, then the names on the left and one panel per measure.
    int x = 8;
    for (const auto& [color, text] : {std::pair{kTo, QStringLiteral("to the partner")},
                                      std::pair{kFrom, QStringLiteral("from the partner")}}) {
        p.fillRect(x, 6, line - 4, line - 4, color);
        p.drawText(x + line, 4 + fm.ascent(), text);
        x += line + fm.horizontalAdvance(text) + 16;
    }
    int nameWidth = 0;
    for (const auto& shown : FShown) nameWidth = std::max(nameWidth, fm.horizontalAdvance(shown.first));
    // The names column is the widest name plus 4, capped at a quarter of the width, plus an 8 px
    // margin: width 480 and a 150 px name give min(154, 120) + 8 = 128.
    nameWidth = std::min(nameWidth + 4, width() / 4) + 8;
    const TPanel panels[] = {{QStringLiteral("Items (lines)"), &TPartnerTotals::ItemsTo, &TPartnerTotals::ItemsFrom},
                             {QStringLiteral("Adena"), &TPartnerTotals::AdenaTo, &TPartnerTotals::AdenaFrom}};
    const int top = 2 * line + 8;
    const int rowHeight = std::max(line, (height() - top - 4) / static_cast<int>(FShown.size()));
    // The two panels split what is left after the names, less 16 px of gaps.
    const int panelWidth = (width() - nameWidth - 16) / 2;
    for (std::size_t i = 0; i < FShown.size(); ++i) {
        const int y = top + static_cast<int>(i) * rowHeight;
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(2, y, nameWidth - 6, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(FShown[i].first, Qt::ElideRight, nameWidth - 6));
    }
    for (int k = 0; k < 2; ++k) {
        const TPanel& panel = panels[k];
        const int left = nameWidth + k * (panelWidth + 8);
        // Starting at 1 keeps the division below from being by zero when every value is 0.
        qint64 most = 1;
        for (const auto& shown : FShown) most = std::max({most, shown.second.*panel.To, shown.second.*panel.From});
        p.setPen(palette().color(QPalette::Text));
        p.drawText(left, top - 4, QStringLiteral("%1 (most %L2)").arg(panel.Title).arg(most));
        const int barsWidth = panelWidth - 8;
        for (std::size_t i = 0; i < FShown.size(); ++i) {
            const int y = top + static_cast<int>(i) * rowHeight;
            // Half a row less the gaps, kept between 2 px and a text line: a row of 27 and a line
            // of 16 give 9.
            const int barHeight = std::clamp(rowHeight / 2 - 4, 2, line);
            const int barsTop = y + (rowHeight - 2 * barHeight - 1) / 2;  // the pair centred on the name
            const auto bar = [&](qint64 value, int row, const QColor& color) {
                // The bar's length is its value as a fraction of the panel's largest value: value
                // 50 of most 200 over 200 px gives 50 px. Any value above 0 gets at least 1 px, so
                // it stays visible.
                const int w = static_cast<int>(static_cast<double>(value) / static_cast<double>(most) * barsWidth);
                p.fillRect(left, barsTop + row * (barHeight + 1), std::max(w, value > 0 ? 1 : 0), barHeight, color);
            };
            bar(FShown[i].second.*panel.To, 0, kTo);
            bar(FShown[i].second.*panel.From, 1, kFrom);
        }
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(left, top, left, top + static_cast<int>(FShown.size()) * rowHeight);
    }
}

}  // namespace varn
