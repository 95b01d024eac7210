// The investigation table over a million records: scroll-bar jumps land on the right
// records, the window resizes, and filters (also one set while records still come in)
// keep exactly the matching records, in order; rows added below those in sight are not
// drawn again, and every other change is.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <random>

#include "RecordStore.h"
#include "RecordTableModel.h"
#include "SyntheticRecords.h"

using namespace varn;
using namespace varn::testing;

namespace {

constexpr qint64 kRecords = 1'000'000;
constexpr qint64 kBatch = 1 << 15;
constexpr int kItemIdColumn = 7;
constexpr int kCharColumn = 2;

void WaitForFilter(TRecordTableModel& model) {
    QVERIFY(QTest::qWaitFor([&] { return !model.Filtering(); }, 60000));
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

}  // namespace

class InvestigationTableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(FCache.isValid());
        qputenv("XDG_CACHE_HOME", FCache.path().toUtf8());
        qputenv("LOCALAPPDATA", FCache.path().toUtf8());
    }
    void millionRows();
    void rowsAddedOutOfSightAreNotDrawn();
    void longTextsKeptWholeOrRefused();

private:
    QTemporaryDir FCache;
};

void InvestigationTableTest::millionRows() {
    TShownRecords shown(QSize(900, 600));
    auto& [store, model, view] = shown;
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Half the records; then a text filter, applied on its thread while the rest come in.
    for (qint64 first = 0; first < kRecords / 2; first += kBatch)
        AppendSyntheticRecords(store, model, first, std::min(kBatch, kRecords / 2 - first));
    QCOMPARE(model.rowCount(), int(kRecords / 2));
    model.SetFilter(TRecordFilter{QStringLiteral("GREMLIN"), false, {}});
    for (qint64 first = kRecords / 2; first < kRecords; first += kBatch)
        AppendSyntheticRecords(store, model, first, std::min(kBatch, kRecords - first));
    WaitForFilter(model);
    QCOMPARE(store.Count(), kRecords);
    QCOMPARE(store.Warnings(), kRecords / 50);
    QCOMPARE(model.rowCount(), int(kRecords / 50));
    for (const int row : {0, 1, int(kRecords / 100), int(kRecords / 50) - 1}) {
        QCOMPARE(model.RecordOfRow(row), qint64(row) * 50 + 49);
        QCOMPARE(model.index(row, kCharColumn).data().toString(), QStringLiteral("Gremlin"));
    }

    // Every record again: scroll-bar jumps show the record at the place jumped to, whatever
    // the window's size.
    model.SetFilter({});
    QCOMPARE(model.rowCount(), int(kRecords));
    QScrollBar* bar = view.verticalScrollBar();
    std::mt19937 random(27);
    const QSize sizes[] = {{900, 600}, {500, 300}, {1400, 1000}, {640, 480}};
    for (int jump = 0; jump < 60; ++jump) {
        if (jump % 15 == 0) {
            view.resize(sizes[jump / 15]);
            QCoreApplication::processEvents();
        }
        if (jump % 15 == 0) {  // the end: the last record at the bottom
            bar->setValue(bar->maximum());
            view.viewport()->repaint();
            QCOMPARE(view.indexAt(QPoint(2, view.viewport()->height() - 2)).row(), int(kRecords) - 1);
            continue;
        }
        const int to = std::uniform_int_distribution<int>(0, bar->maximum() - 1)(random);
        bar->setValue(to);
        view.viewport()->repaint();
        const QModelIndex top = view.indexAt(QPoint(2, 2));
        QVERIFY(top.isValid());
        QCOMPARE(top.row(), to);  // one row a step: rows of one height
        QCOMPARE(top.siblingAtColumn(kItemIdColumn).data().toString(), QString::number(268430000 + to));
    }

    // Warnings only, and a kind of action, over every record.
    model.SetFilter(TRecordFilter{{}, true, {}});
    WaitForFilter(model);
    QCOMPARE(model.rowCount(), int(kRecords / 50));
    model.SetFilter(TRecordFilter{{}, false, TActionKind::DropGet});
    WaitForFilter(model);
    QCOMPARE(model.rowCount(), int(kRecords));
    model.SetFilter(TRecordFilter{{}, true, TActionKind::TradeStore});
    WaitForFilter(model);
    QCOMPARE(model.rowCount(), 0);
    // A text that one record holds: its item id.
    model.SetFilter(TRecordFilter{QStringLiteral("\t268765432\t"), false, {}});
    WaitForFilter(model);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.RecordOfRow(0), qint64(268765432 - 268430000));
}

// New rows come at the end while a search runs: the view draws them when they come into
// sight, and only then; a filter, a scroll and a change of the rows in sight are drawn.
void InvestigationTableTest::rowsAddedOutOfSightAreNotDrawn() {
    TShownRecords shown(QSize(900, 300));
    auto& [store, model, view] = shown;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TPaintCounter counter(view.viewport());
    const auto drawnAfter = [&](const std::function<void()>& change) {
        QTest::qWait(50);
        counter.Paints = 0;
        change();
        QTest::qWait(100);
        return counter.Paints > 0;
    };
    const auto lastRowInSight = [&] { return view.rowAt(view.viewport()->height() - 1); };

    QVERIFY(drawnAfter([&] { AppendSyntheticRecords(store, model, 0, 3); }));  // the first rows
    QCOMPARE(lastRowInSight(), -1);
    QVERIFY(drawnAfter([&] { AppendSyntheticRecords(store, model, 3, 200); }));  // they fill the view
    const int inSight = lastRowInSight();
    QVERIFY(inSight > 3 && inSight < 100);
    const int maximum = view.verticalScrollBar()->maximum();
    QVERIFY(!drawnAfter([&] { AppendSyntheticRecords(store, model, 203, 1000); }));
    QVERIFY(view.verticalScrollBar()->maximum() > maximum);  // the scroll bar knows of them
    QCOMPARE(lastRowInSight(), inSight);

    QVERIFY(drawnAfter([&] { view.scrollToBottom(); }));
    QCOMPARE(view.rowAt(view.viewport()->height() - 1), 1202);
    QCOMPARE(model.index(1202, kItemIdColumn).data().toString(), QString::number(268430000 + 1202));
    // Scrolled to the end, the last row stands at the bottom: rows after it shift the view.
    QVERIFY(drawnAfter([&] { AppendSyntheticRecords(store, model, 1203, 5); }));
    QVERIFY(drawnAfter([&] {
        model.SetFilter(TRecordFilter{{}, true, {}});
        WaitForFilter(model);
    }));
    QCOMPARE(model.rowCount(), 1208 / 50);
}

// A record is kept as the search gave it, however long its texts, up to what the store takes;
// one longer is refused with the reason, never kept cut.
void InvestigationTableTest::longTextsKeptWholeOrRefused() {
    const std::string longest(60000, 'x'), tooLong(70000, 'y');
    for (const std::string* info : {&longest, &tooLong}) {
        TRecordStore store;
        TPackedBatch packed;
        packed.Add({.Fields = {.Date = "01/11/2026", .Time = "09:06:17", .CharName = "Stalker", .CharInfo = *info,
                               .PeerName = {}, .PeerInfo = {}, .Action = 908, .ActionName = "dropped item",
                               .ItemType = 57, .Amount = -5, .ItemId = 7},
                    .Warning = TWarning::None,
                    .Origin = {0, 3, 200},
                    .DropOrigin = std::nullopt});
        const bool kept = store.Append(packed.Batch(true));
        QCOMPARE(kept, info == &longest);
        if (!kept) {
            QCOMPARE(store.Count(), 0);
            QVERIFY(store.Failure());
            QCOMPARE(store.Failure()->Kind(), TErrorKind::Write);
            QVERIFY2(QString::fromStdString(store.Failure()->Reason()).contains(QStringLiteral("longer than")),
                     store.Failure()->Reason().c_str());
            continue;
        }
        const std::vector<std::string> fields = store.Fields(0);
        QCOMPARE(fields[field::CharInfo], longest);
        QCOMPARE(fields[field::Amount], std::string("-5"));
        QCOMPARE(fields[field::File], std::string("item_cached_2026-11-01.log"));
        QCOMPARE(store.Origin(0)->Offset, 200u);
    }
}

QTEST_MAIN(InvestigationTableTest)
#include "InvestigationTableTest.moc"
