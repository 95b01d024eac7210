// The result box over its line store: lines read back, the spool's life, wrapping,
// scrolling, selection and copy across the store's blocks, and the find bar.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>

#include "Dialogs.h"
#include "FindBar.h"
#include "ResultView.h"

using namespace varn;

namespace {

constexpr qint64 kBlock = TLineStore::kLinesPerBlock;

QByteArray Joined(const QList<QByteArray>& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines) bytes += line + '\n';
    return bytes;
}

QList<QByteArray> Numbered(int count, const char* prefix = "line ") {
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i) lines.append(prefix + QByteArray::number(i));
    return lines;
}

QStringList Spools(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.spool")}, QDir::Files);
}

}  // namespace

class ResultViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void linesReadBack_data();
    void linesReadBack();
    void tooLongALineIsRefused();
    void lastLineWithoutNewline_data();
    void lastLineWithoutNewline();
    void spoolRemovedAtClearAndExit();
    void leftoversOfEndedRunsRemoved();
    void wrapAtWidth();
    void scrollKeys();
    void selectAndCopyAcrossBlockEdge();
    void mouseSelection();
    void hugeCopyRefused();
    void scrollBarDragsOverHugeResults();
    void originsOfHugeResults();
    void parametersOfEachSearch();

    void foldCase();
    void findCountsAndSteps_data();
    void findCountsAndSteps();
    void findKeys();
    void findTypingOnKeepsToCountedMatches();
    void findWithoutMatch();
    void findSkipsBlocksWithoutMatches();
    void findCountsLinesAppendedMeanwhile();

private:
    void Fill(const QList<QByteArray>& lines, int batch = 1 << 30);
    // Opens the find bar with text and waits until it has counted and stepped.
    void Find(const QString& text);
    void WaitForFind();

    std::unique_ptr<QTemporaryDir> FCache;
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TResultView> FView;
    TFindBar* FBar = nullptr;
};

void ResultViewTest::init() {
    FCache = std::make_unique<QTemporaryDir>();
    QVERIFY(FCache->isValid());
    qputenv("XDG_CACHE_HOME", FCache->path().toUtf8());
    qputenv("LOCALAPPDATA", FCache->path().toUtf8());  // on Windows
    FDialogs = std::make_unique<TScriptedDialogs>();
    FView = std::make_unique<TResultView>();
    FView->resize(393, 377);  // the window's result box
    FBar = new TFindBar(*FView);
    FView->show();
    QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
}

void ResultViewTest::cleanup() {
    FView.reset();
    FDialogs.reset();
    FCache.reset();
}

void ResultViewTest::Fill(const QList<QByteArray>& lines, int batch) {
    for (int i = 0; i < lines.size(); i += batch) QVERIFY(FView->AppendLines(Joined(lines.mid(i, batch))));
}

void ResultViewTest::linesReadBack_data() {
    QTest::addColumn<int>("batch");
    QTest::newRow("one batch") << 1000;
    QTest::newRow("batches across blocks") << 37;
    QTest::newRow("a line a batch") << 1;
}

void ResultViewTest::linesReadBack() {
    // Lines of every kind: empty, Cyrillic, invalid UTF-8 (a file name as the file system
    // gives it), and lines of the longest length the index holds and near it, around block
    // edges.
    QFETCH(int, batch);
    QList<QByteArray> lines = Numbered(300);
    lines[0] = "";
    lines[63] = QStringLiteral("Вася взял").toUtf8();
    lines[64] = QByteArray(TLineStore::kMaxLineLength, 'x');
    lines[65] = "bad \xff\xfe name";
    lines[127] = QByteArray(65535, 'y');
    lines[128] = QByteArray(65534, 'z');
    Fill(lines, batch);

    const TLineStore& store = FView->Store();
    QCOMPARE(store.LineCount(), 300);
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(store.LineLength(i), lines[i].size());
        QCOMPARE(store.Line(i), lines[i]);
    }
    QCOMPARE(store.ByteSize(), Joined(lines).size());
    QFile spool(store.Spool()->Path());
    QVERIFY(spool.open(QIODevice::ReadOnly));
    QCOMPARE(spool.readAll(), Joined(lines));  // what a save copies, byte for byte
    QCOMPARE(FView->LineText(63), QStringLiteral("Вася взял"));
    QCOMPARE(FView->LineText(64), QString(lines[64]));  // shown whole
    QCOMPARE(store.ReadLines(62, 3), Joined(lines.mid(62, 3)));
}

void ResultViewTest::tooLongALineIsRefused() {
    // Longer than the index holds: the batch is refused, and so is whatever comes after it,
    // as after a failed write; the lines before stay.
    Fill(Numbered(3));
    const QByteArray tooLong(TLineStore::kMaxLineLength + 1, 'x');
    QVERIFY(!FView->AppendLines("more\n" + tooLong + '\n'));
    QVERIFY(FView->Store().Failed());
    QCOMPARE(FView->Store().ErrorString(),
             QStringLiteral("A line of %L1 bytes is longer than the result box keeps (%L2 bytes).")
                 .arg(tooLong.size())
                 .arg(TLineStore::kMaxLineLength));
    QVERIFY(!FView->AppendLines("later\n"));
    QCOMPARE(FView->Lines(), (QStringList{"line 0", "line 1", "line 2"}));
    QFile spool(FView->Store().Spool()->Path());
    QVERIFY(spool.open(QIODevice::ReadOnly));
    QCOMPARE(spool.readAll(), Joined(Numbered(3)));
}

void ResultViewTest::lastLineWithoutNewline_data() {
    // Batches as appended, and the lines and spool bytes they give.
    QTest::addColumn<QByteArrayList>("batches");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("spool");
    QTest::newRow("one line") << QByteArrayList{"abc"} << QByteArrayList{"abc"} << QByteArray("abc\n");
    QTest::newRow("one byte") << QByteArrayList{"x"} << QByteArrayList{"x"} << QByteArray("x\n");
    QTest::newRow("after whole lines") << QByteArrayList{"a\nbc"} << QByteArrayList{"a", "bc"} << QByteArray("a\nbc\n");
    QTest::newRow("then more") << QByteArrayList{"a\nbc", "d\n", "Вася"}
                               << QByteArrayList{"a", "bc", "d", QStringLiteral("Вася").toUtf8()}
                               << QByteArray("a\nbc\nd\n") + QStringLiteral("Вася\n").toUtf8();
    QTest::newRow("empty last line") << QByteArrayList{"a\n\n"} << QByteArrayList{"a", ""} << QByteArray("a\n\n");
    QTest::newRow("past a block") << QByteArrayList{QByteArray("l\n").repeated(kBlock) + "end"}
                                  << QByteArrayList(kBlock, "l") + QByteArrayList{"end"}
                                  << QByteArray("l\n").repeated(kBlock) + "end\n";
}

void ResultViewTest::lastLineWithoutNewline() {
    // A batch whose last line lacks its "\n" loses no byte of it.
    QFETCH(QByteArrayList, batches);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, spool);
    for (const QByteArray& batch : batches) QVERIFY(FView->AppendLines(batch));
    const TLineStore& store = FView->Store();
    QCOMPARE(store.LineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(store.LineLength(i), lines[i].size());
        QCOMPARE(store.Line(i), lines[i]);
    }
    QCOMPARE(store.ByteSize(), spool.size());
    QFile file(store.Spool()->Path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), spool);
}

void ResultViewTest::spoolRemovedAtClearAndExit() {
    const QString folder = TSpoolFile::Folder();
    QVERIFY(folder.startsWith(FCache->path()));
    QVERIFY(Spools(folder).isEmpty());  // nothing before the first line
    Fill(Numbered(10));
    QCOMPARE(Spools(folder).size(), 1);
    QVERIFY(Spools(folder)[0].contains(QString::number(QCoreApplication::applicationPid())));

    // A reader (a save, a count) keeps the spool it reads beyond Clear.
    std::shared_ptr<TSpoolFile> reader = FView->Store().Spool();
    FView->Clear();
    QCOMPARE(FView->LineCount(), 0);
    QCOMPARE(Spools(folder).size(), 1);
    Fill(Numbered(3));
    QCOMPARE(FView->Lines(), (QStringList{"line 0", "line 1", "line 2"}));
    QCOMPARE(Spools(folder).size(), 2);
    const QString old = reader->Path();
    QVERIFY(QFile::exists(old));
    reader.reset();
    QVERIFY(!QFile::exists(old));

    FView.reset();
    QVERIFY(Spools(folder).isEmpty());
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());  // the locks went too
}

void ResultViewTest::leftoversOfEndedRunsRemoved() {
    const QString folder = FCache->path() + "/spools";
    QVERIFY(QDir().mkpath(folder));
    const auto make = [&](const QString& name) {
        QFile file(folder + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left over\n");
    };
    make("results-1-1.spool");  // a crashed run's spool and origins, its lock gone with it
    make("results-1-1.origins");
    make("results-4-1.origins");  // origins whose spool went first
    make("results-2-1.spool");  // another's, whose lock names a process that has ended
    make("results-2-1.spool.lock");
    QFile stale(folder + "/results-2-1.spool.lock");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("999999999\nVarnWorker\n\n");
    stale.close();
    make("results-3-1.spool");  // a running instance's: its lock is held
    make("results-3-1.origins");
    QLockFile held(folder + "/results-3-1.spool.lock");
    QVERIFY(held.tryLock(0));
    make("notes.txt");

    TSpoolFile::RemoveLeftovers(folder);
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"notes.txt", "results-3-1.origins", "results-3-1.spool", "results-3-1.spool.lock"}));
}

void ResultViewTest::wrapAtWidth() {
    const QByteArray longLine = QByteArray("word ").repeated(100);
    Fill({"short", longLine, "short"});
    QCOMPARE(FView->WrappedRows(0), 1);
    const int rows = FView->WrappedRows(1);
    QVERIFY2(rows >= 5, qPrintable(QString::number(rows)));  // 500 characters in under 400 pixels
    QCOMPARE(FView->horizontalScrollBar()->maximum(), 0);  // nothing to scroll sideways

    FView->resize(800, 377);  // wider: fewer rows
    QTRY_VERIFY(FView->WrappedRows(1) < rows);

    FView->SetWordWrap(false);
    QCOMPARE(FView->WrappedRows(1), 1);
    QVERIFY(FView->horizontalScrollBar()->maximum() > 0);
}

void ResultViewTest::scrollKeys() {
    Fill(Numbered(5000));
    QScrollBar* bar = FView->verticalScrollBar();
    // Appending while at the end follows the end, as a text box does.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 4950);  // the bar counts lines, not laid-out rows
    FView->setFocus();
    QTest::keyClick(FView.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(FView.get(), Qt::Key_PageDown);
    const int page = bar->value();
    QVERIFY(page > 10);
    QTest::keyClick(FView.get(), Qt::Key_Down);
    QCOMPARE(bar->value(), page + 1);
    QTest::keyClick(FView.get(), Qt::Key_PageUp);
    QCOMPARE(bar->value(), 1);
    // Scrolled up, new lines do not move the view.
    Fill(Numbered(10));
    QCOMPARE(bar->value(), 1);
    QTest::keyClick(FView.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(2500);
    QCOMPARE(FView->TopPosition().Line, 2500);
}

void ResultViewTest::selectAndCopyAcrossBlockEdge() {
    Fill(Numbered(200), 50);
    // From inside the last line of one block to inside the second line of the next.
    FView->Select({kBlock - 1, 2}, {kBlock + 1, 4});
    FView->setFocus();
    QTest::keyClick(FView.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ne 63\nline 64\nline"));
    // Backwards, the same text.
    FView->Select({kBlock + 1, 4}, {kBlock - 1, 2});
    QCOMPARE(FView->SelectedText(), QStringLiteral("ne 63\nline 64\nline"));

    QTest::keyClick(FView.get(), Qt::Key_A, Qt::ControlModifier);
    QStringList all;
    for (const QByteArray& line : Numbered(200)) all.append(QString::fromUtf8(line));
    QCOMPARE(FView->SelectedText(), all.join(u'\n'));
}

void ResultViewTest::mouseSelection() {
    Fill(Numbered(100, "some text "));
    FView->verticalScrollBar()->setValue(0);
    QWidget* area = FView->viewport();
    const int row = FView->fontMetrics().height();
    // A drag from the first line's start to the third line.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(2, row / 2));
    QTest::mouseMove(area, QPoint(area->width() - 5, 2 * row + row / 2));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() - 5, 2 * row + row / 2));
    QCOMPARE(FView->SelectedText(), QStringLiteral("some text 0\nsome text 1\nsome text 2"));
    if (QGuiApplication::clipboard()->supportsSelection())  // X11: the selection clipboard has it too
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), FView->SelectedText());
    // A double click takes a word; a third click the whole line.
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(8, row + row / 2));
    QCOMPARE(FView->SelectedText(), QStringLiteral("some"));
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(8, row + row / 2));
    QCOMPARE(FView->SelectedText(), QStringLiteral("some text 1"));
}

void ResultViewTest::hugeCopyRefused() {
    // More than the copy limit: the clipboard keeps what it had, a message says why.
    const QByteArray line(1000, 'q');
    QList<QByteArray> lines(TResultView::kMaxCopyBytes / 1000 + 10, line);
    Fill(lines, 4096);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    FView->SelectAll();
    FView->Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(FDialogs->Messages().size(), 1);
    QVERIFY(FDialogs->Messages()[0].contains(QStringLiteral("too large to copy")));
    // A part of it under the limit copies.
    FView->Select({0, 0}, {9, 1000});
    FView->Copy();
    QCOMPARE(QGuiApplication::clipboard()->text().size(), 10 * 1000 + 9);
}

void ResultViewTest::scrollBarDragsOverHugeResults() {
    // A drag of the scroll bar moves the top line without laying it out; painting and
    // hit-testing then lay out lines while earlier layouts are in use. Far more lines are
    // laid out here than the view keeps, so layouts are dropped in every kind of place
    // (under AddressSanitizer a layout used after it was dropped ends the test).
    QList<QByteArray> lines;
    for (int i = 0; i < 200000; ++i) {
        QByteArray line = "line " + QByteArray::number(i);
        if (i % 7 == 0) line += ' ' + QByteArray("wrapped words ").repeated(i % 50);  // several rows
        lines.append(line);
    }
    Fill(lines, 1 << 15);
    QCOMPARE(FView->LineCount(), 200000);
    QScrollBar* bar = FView->verticalScrollBar();
    QWidget* area = FView->viewport();
    QRandomGenerator random(20261101);
    for (int i = 0; i < 5000; ++i) {
        switch (random.bounded(20)) {
        case 0:  // a new width lays every line out again; a new height does not
            FView->resize(random.bounded(8) == 0 ? 150 + random.bounded(650) : FView->width(),
                          60 + random.bounded(540));
            break;
        case 1: {
            const QPointF at(area->width() / 2, area->height() / 2);
            const int angle = (random.bounded(2) ? 120 : -120) * (1 + random.bounded(3));
            QWheelEvent wheel(at, area->mapToGlobal(at), {}, {0, angle}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &wheel);
            break;
        }
        case 2:  // a click and a drag: the place under the mouse is looked up
            QTest::mousePress(area, Qt::LeftButton, {},
                              QPoint(random.bounded(std::max(1, area->width())), random.bounded(std::max(1, area->height()))));
            QTest::mouseRelease(area, Qt::LeftButton, {},
                                QPoint(random.bounded(std::max(1, area->width())), random.bounded(std::max(1, area->height()))));
            break;
        default:  // the scroll bar dragged to anywhere, often near the ends
            bar->setValue(random.bounded(4) == 0 ? bar->maximum() - random.bounded(100) : random.bounded(bar->maximum() + 1));
            break;
        }
        const QPixmap shot = FView->grab();  // paints at once
        QVERIFY(!shot.isNull());
        QVERIFY(FView->TopPosition().Line >= 0);
        QVERIFY(FView->TopPosition().Line < FView->LineCount());
    }
    // Still a working view: the top line shows what the bar says.
    FView->resize(393, 377);
    bar->setValue(123456);
    QCOMPARE(FView->TopPosition().Line, 123456);
    FView->Select({123456, 0}, {123456, 11});
    QCOMPARE(FView->SelectedText(), QStringLiteral("line 123456"));
}

void ResultViewTest::originsOfHugeResults() {
    // Over a million lines from two searches, in batches as the search hands them on, each
    // with its origin; 64-bit line numbers and offsets; a file name without one. After
    // scroll-bar jumps the origins are right to the far end.
    constexpr qint64 kLines = 1100000, kSecondSearch = 600000, kBatch = 1 << 15;
    // The first search lists 3 files, the second 7; a line's file by the thousand it is in.
    const auto fileOf = [](qint64 line) { return (line / 1000) % (line >= kSecondSearch ? 7 : 3); };
    const auto path = [](bool second, qint64 file) {
        return QStringLiteral("/logs/%1/f%2_cached.log").arg(second ? "b" : "a").arg(file);
    };
    const auto pathOf = [&](qint64 line) { return path(line >= kSecondSearch, fileOf(line)); };
    const auto originOf = [&](qint64 line) {
        return TLineOrigin{.FileIndex = static_cast<std::uint32_t>(fileOf(line)),
                           .LineNumber = (std::uint64_t{1} << 32) + static_cast<std::uint64_t>(line),
                           .Offset = (std::uint64_t{5} << 32) + static_cast<std::uint64_t>(line) * 97};
    };
    for (qint64 from = 0, to = 0; from < kLines; from = to) {
        to = std::min(kLines, from + kBatch);
        if (from < kSecondSearch && to > kSecondSearch) to = kSecondSearch;  // a batch is of one search
        const bool starts = from == 0 || from == kSecondSearch;
        std::vector<std::string> files;
        if (starts)
            for (int f = 0; f < (from ? 7 : 3); ++f) files.push_back(path(from > 0, f).toStdString());
        QByteArray text;
        std::vector<TLineOrigin> origins;
        for (qint64 line = from; line < to; ++line) {
            text += "line " + QByteArray::number(line) + '\n';
            origins.push_back(line % 5000 == 17 ? kNoOrigin : originOf(line));
        }
        QVERIFY(FView->AppendBatch({.Lines = text, .Origins = origins, .Files = files, .StartsSearch = starts}));
    }
    QCOMPARE(FView->LineCount(), kLines);
    const auto check = [&](qint64 line) {
        const std::optional<TStoredOrigin> origin = FView->Store().Origin(line);
        QCOMPARE(origin.has_value(), line % 5000 != 17);
        if (!origin) return;
        QCOMPARE(QString::fromStdString(origin->Path), pathOf(line));
        QCOMPARE(origin->LineNumber, originOf(line).LineNumber);
        QCOMPARE(origin->Offset, originOf(line).Offset);
        QCOMPARE(FView->LineText(line), QStringLiteral("line %1").arg(line));
    };
    QScrollBar* bar = FView->verticalScrollBar();
    QRandomGenerator random(20261102);
    for (int i = 0; i < 200; ++i) {
        bar->setValue(i % 3 == 0 ? bar->maximum() - random.bounded(50) : random.bounded(bar->maximum() + 1));
        QVERIFY(!FView->grab().isNull());
        const qint64 top = FView->TopPosition().Line;
        check(top);
        check(random.bounded(static_cast<int>(kLines)));
    }
    for (const qint64 line : {qint64{0}, qint64{17}, kSecondSearch - 1, kSecondSearch, kLines - 2, kLines - 1}) check(line);
    bar->setValue(bar->maximum());
    const auto menu = FView->ContextMenu(kLines - 1);
    QVERIFY(menu->actions().first()->isEnabled());  // Show Log Line, at the very end
    QVERIFY(!FView->Store().Origin(kLines));

    // Clear forgets the files with the lines; the spool and its origins go.
    const QString origins = FView->Store().Spool()->OriginsPath();
    QVERIFY(QFile::exists(origins));
    FView->Clear();
    QVERIFY(!QFile::exists(origins));
    QVERIFY(FView->AppendBatch({.Lines = "again\n", .Origins = std::vector{originOf(0)}}));
    QVERIFY(!FView->Store().Origin(0));  // its file index names no file of this search
}

void ResultViewTest::parametersOfEachSearch() {
    // Searches one after the other in one result, as the main window's box keeps them: a
    // line's search is the one that listed its file, also past a search that listed none.
    struct TSearch {
        const char* Dir;
        int Files;  // it lists, and a line from each
    };
    const TSearch searches[] = {{"/a", 2}, {"/empty", 0}, {"/b", 1}, {"/c", 3}};
    TSearchResult result;
    QStringList dirOfLine;
    for (const TSearch& search : searches) {
        result.BeginSearch({search.Dir, {}});
        std::vector<std::string> files;
        std::vector<TLineOrigin> origins;
        QByteArray text;
        for (int f = 0; f < search.Files; ++f) {
            files.push_back(std::string(search.Dir) + "/f" + std::to_string(f) + "_cached.log");
            origins.push_back({static_cast<std::uint32_t>(f), 1, 0});
            text += "line\n";
            dirOfLine.append(QString::fromLatin1(search.Dir));
        }
        QVERIFY(result.AppendLines({.Lines = text, .Origins = origins, .Files = files, .StartsSearch = true}));
    }
    QVERIFY(result.AppendLines({.Lines = "no origin\n"}));
    QCOMPARE(result.Count(), dirOfLine.size() + 1);
    for (qint64 line = 0; line < dirOfLine.size(); ++line) {
        const TSearchRequest* search = result.Parameters(line);
        QVERIFY(search);
        QCOMPARE(QString::fromStdString(search->Dir), dirOfLine[line]);
        QVERIFY(result.Origin(line)->Path.starts_with(search->Dir + '/'));
    }
    QVERIFY(!result.Parameters(dirOfLine.size()));
    result.Clear();
    QVERIFY(result.AppendLines({.Lines = "after Clear\n", .Origins = std::vector<TLineOrigin>{{0, 1, 0}}}));
    QVERIFY(!result.Parameters(0));  // no search since Clear
}

// --- find ---

void ResultViewTest::WaitForFind() {
    QTRY_VERIFY_WITH_TIMEOUT(!FBar->Busy(), 10000);
}

void ResultViewTest::Find(const QString& text) {
    FBar->Open();
    FBar->TextBox->setText(text);
    WaitForFind();
}

void ResultViewTest::foldCase() {
    // Eight-byte ASCII runs, Latin-1, Cyrillic (Ё and І outside А-Я), Greek, an invalid
    // byte and a three-byte character, at every alignment.
    const QString text = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ ÀÉÖ×Ø ЁЖЯІЎ ΑΣΩ \u20ACZ");
    for (int shift = 0; shift < 8; ++shift) {
        const QByteArray in = QByteArray(shift, 'Q') + text.toUtf8() + QByteArray("\xffK");
        QByteArray out(in.size(), '\0');
        FoldCase(in.constData(), static_cast<std::size_t>(in.size()), out.data());
        const QByteArray expected = QByteArray(shift, 'q') + text.toLower().toUtf8() + QByteArray("\xffk");
        QCOMPARE(out, expected);
    }
}

void ResultViewTest::findCountsAndSteps_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<QPoint>>("matches");  // (line, byte offset) in order
    // Line 70 holds "Alice" twice; 130 "ALICE"; 3 "alice"; 199 Cyrillic in upper case.
    QTest::newRow("ignoring case") << "alice" << false
                                   << QList<QPoint>{{10, 3}, {70, 5}, {70, 15}, {130, 0}, {140, 0}};
    QTest::newRow("matching case") << "Alice" << true << QList<QPoint>{{70, 5}, {70, 15}};
    QTest::newRow("Cyrillic ignoring case") << "вася" << false << QList<QPoint>{{150, 5}, {199, 0}};
    QTest::newRow("Cyrillic matching case") << "ВАСЯ" << true << QList<QPoint>{{199, 0}};
    // Line 60 is a warning: matches of a text that overlaps itself do not overlap, so Next
    // and Previous visit exactly the three that are counted.
    QTest::newRow("overlapping itself") << "!!" << false << QList<QPoint>{{60, 0}, {60, 2}, {60, 4}};
}

void ResultViewTest::findCountsAndSteps() {
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(QList<QPoint>, matches);
    QList<QByteArray> lines = Numbered(200);
    lines[10] = "by alice";
    lines[60] = "!!!!!!! Warning : Another user get dropped item(s) !";
    lines[70] = "char Alice met Alice";
    lines[130] = "ALICE";
    lines[140] = "aliCe";
    lines[150] = QStringLiteral("char Вася").toUtf8();
    lines[199] = QStringLiteral("ВАСЯ").toUtf8();
    Fill(lines, 64);
    FView->verticalScrollBar()->setValue(100);  // the search (and the count) starts at the top line

    FBar->Open();
    FBar->MatchCase->setChecked(matchCase);
    FBar->TextBox->setText(text);
    WaitForFind();
    const int n = static_cast<int>(matches.size());
    const auto expectAt = [&](int k) {  // k from 1
        QCOMPARE(FBar->CountLabel->text(), QStringLiteral("%1 of %2").arg(k).arg(n));
        QCOMPARE(FBar->CurrentLine(), matches[k - 1].x());
        QCOMPARE(FBar->CurrentStart(), matches[k - 1].y());
    };
    // The first match at or after the top line.
    int k = 1;
    while (k < n && matches[k - 1].x() < 100) ++k;
    if (matches[k - 1].x() < 100) k = 1;  // none below: it comes round to the first
    expectAt(k);
    // Next all the way round, then previous all the way back.
    for (int i = 0; i < n; ++i) {
        FBar->FindNext();
        WaitForFind();
        k = k % n + 1;
        expectAt(k);
    }
    for (int i = 0; i < n + 1; ++i) {
        FBar->FindPrevious();
        WaitForFind();
        k = k == 1 ? n : k - 1;
        expectAt(k);
    }
}

void ResultViewTest::findKeys() {
    QList<QByteArray> lines = Numbered(20);
    lines[2] = "x hit";
    lines[5] = "hit";
    lines[9] = "hit hit";
    Fill(lines);
    FBar->Open();
    QVERIFY(FBar->TextBox->hasFocus());
    QTest::keyClicks(FBar->TextBox, "HIT");  // case ignored
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("1 of 4"));
    QTest::keyClick(FBar->TextBox, Qt::Key_Return);
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("2 of 4"));
    QTest::keyClick(FBar->TextBox, Qt::Key_F3);
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("3 of 4"));
    QTest::keyClick(FBar->TextBox, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(FBar->TextBox, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(FBar->TextBox, Qt::Key_Enter, Qt::ShiftModifier);  // the keypad's
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("4 of 4"));
    QCOMPARE(FBar->CurrentLine(), 9);
    QCOMPARE(FBar->CurrentStart(), 4);

    QTest::keyClick(FBar->TextBox, Qt::Key_Escape);
    QVERIFY(FBar->isHidden());
    QVERIFY(FView->hasFocus());
}

void ResultViewTest::findTypingOnKeepsToCountedMatches() {
    // Typing on looks again from the current match; it lands on a match that is counted.
    Fill({"none", "!!!!!!! Warning"});
    Find(QStringLiteral("!"));
    for (int i = 0; i < 3; ++i) {
        FBar->FindNext();
        WaitForFind();
    }
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("4 of 7"));
    QCOMPARE(FBar->CurrentStart(), 3);
    FBar->TextBox->setText(QStringLiteral("!!"));  // matches at 0, 2 and 4
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("3 of 3"));
    QCOMPARE(FBar->CurrentStart(), 4);
    FBar->FindNext();
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("1 of 3"));
    QCOMPARE(FBar->CurrentStart(), 0);
}

void ResultViewTest::findWithoutMatch() {
    Fill(Numbered(100));
    FView->Select({3, 0}, {4, 2});
    FBar->Open();  // at the end, the view moves up by the bar's height
    const int top = FView->verticalScrollBar()->value();
    Find(QStringLiteral("no such text"));
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("0 of 0"));
    QCOMPARE(FBar->CurrentLine(), -1);
    FBar->FindNext();
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("0 of 0"));
    QCOMPARE(FView->SelectedText(), QStringLiteral("line 3\nli"));
    QCOMPARE(FView->verticalScrollBar()->value(), top);
    // An empty text says nothing.
    FBar->TextBox->clear();
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QString());
}

void ResultViewTest::findSkipsBlocksWithoutMatches() {
    // Once counted, blocks without a match are passed over unread: one match in 200 000
    // lines (20 MB: the count hands on its blocks in more than one part) is reached from
    // either side, wrapping.
    QList<QByteArray> lines = Numbered(200000, QByteArray(90, '.').append("line ").constData());
    lines[123457] = "needle";
    Fill(lines, 1 << 15);
    Find(QStringLiteral("needle"));
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("1 of 1"));
    QCOMPARE(FBar->CurrentLine(), 123457);
    QCOMPARE(FView->TopPosition().Line <= 123457, true);
    QVERIFY(FView->TopPosition().Line > 123457 - 50);
    FBar->FindNext();
    WaitForFind();
    QCOMPARE(FBar->CurrentLine(), 123457);
    FBar->FindPrevious();
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("1 of 1"));
}

void ResultViewTest::findCountsLinesAppendedMeanwhile() {
    // A search goes on while the bar is open: new lines are counted as they come.
    Fill(Numbered(100, "ab "));
    Find(QStringLiteral("ab 1"));
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("1 of 11"));  // 1, 10-19
    Fill(Numbered(200, "ab "));
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("1 of 122"));  // and 1, 10-19, 100-199
    FView->Clear();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("0 of 0"));
    Fill({"ab 1"});
    WaitForFind();
    QCOMPARE(FBar->CountLabel->text(), QStringLiteral("0 of 1"));
}

QTEST_MAIN(ResultViewTest)
#include "ResultViewTest.moc"
