#pragma once
// The summary's bar chart: for the top partners, the items and the adena that went to and
// came from each, as horizontal bars, each panel on its own scale. Drawn with QPainter.
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

#include <map>

namespace varn {

// What went between the searched characters and one partner, as the chart draws it: items
// count lines, adena sums amounts; Lines orders the partners.
struct TPartnerTotals {
    qint64 Lines = 0;
    qint64 ItemsTo = 0, ItemsFrom = 0;
    qint64 AdenaTo = 0, AdenaFrom = 0;
};

class TPartnersChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopPartners = 10;

    explicit TPartnersChart(QWidget* parent = nullptr);

    // Keeps the kTopPartners with the most lines.
    void SetPartners(const std::map<QString, TPartnerTotals>& partners);
    const std::vector<std::pair<QString, TPartnerTotals>>& Shown() const { return FShown; }

    QSize sizeHint() const override { return {480, 320}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<QString, TPartnerTotals>> FShown;
};

}  // namespace varn
