// The two settings components on a stand-in window with a directory box: what a save
// writes, what a restore brings back, and what happens when the file cannot be written.
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

#include "FormStorage.h"
#include "SettingsTestSupport.h"

namespace {

struct TMessage {
    QString Text;
    QString Detail;
};

}  // namespace

// Named unlike the main window in every way, class, object and title: the file's section is
// the format's own, [TForm1], whatever the window is called.
class TStandInForm : public QWidget {
    Q_OBJECT
public:
    // The size and place are set before either component is built, so a restore on first show
    // starts from 299,280; restoreRules rows that expect x 299 or y 280 get those numbers from
    // this move when the stored value is missing or not a number.
    explicit TStandInForm(QList<TMessage>& messages) {
        setObjectName(QStringLiteral("StandIn"));
        setWindowTitle(QStringLiteral("Stand-in"));
        setFixedSize(653, 446);
        move(299, 280);
        // The box is a child of the window, so Qt deletes it in the base destructor, after the
        // member components below; the components can therefore still read its text when they save
        // at destruction.
        LogOpenDir = new QLineEdit(this);
        LogOpenDir->setObjectName(QStringLiteral("LogOpenDir"));
        // Both components share this callback; it holds messages by reference, so the list must
        // outlive the form, as the test's FMessages member does.
        const auto report = [&messages](const varn::ELogError& error) {
            const TToldError told = Told(error);
            messages.append({told.Message, told.Reason});
        };
        FormPlacement1 = std::make_unique<varn::TFormPlacement>(*this, report);
        // FormStorage1 is declared last, so it is destroyed before FormPlacement1; both receive
        // the same window, while only the storage component receives the directory box.
        FormStorage1 = std::make_unique<varn::TFormStorage>(*this, *LogOpenDir, report);
    }

    QLineEdit* LogOpenDir;

private:
    std::unique_ptr<varn::TFormPlacement> FormPlacement1;
    std::unique_ptr<varn::TFormStorage> FormStorage1;
};

namespace {

// What a save of the stand-in window at its designed place writes.
QByteArray SavedSection(const TStandInForm& form, const QByteArray& showCmd, const QByteArray& visible,
                        const QByteArray& dirValue) {
    // Reads the form's current frame size, so it must be called while the form still exists, after
    // close but before the form goes out of scope.
    return SavedSection(kDesigned, form.frameGeometry().size(), showCmd, visible, dirValue);
}

}  // namespace

class FormStorageTest : public QObject {
    Q_OBJECT

private:
    // A fresh config folder per test, made in init and dropped in cleanup, so no test sees
    // another's settings file.
    std::unique_ptr<TConfigFolder> FConfig;
    QList<TMessage> FMessages;

    // Checks that exactly count write failures were reported, each naming the settings file and
    // carrying a non-empty reason, then clears the list so that a later call counts only new
    // reports.
    void VerifyWriteFailures(qsizetype count) {
        QCOMPARE(FMessages.size(), count);
        for (const TMessage& message : FMessages) {
            QCOMPARE(message.Text, WriteRefused(FConfig->IniPath()));
            QVERIFY(!message.Detail.isEmpty());
        }
        FMessages.clear();
    }

private slots:
    void init() {
        FConfig = std::make_unique<TConfigFolder>();
        FMessages.clear();
    }
    void cleanup() {
        // A test may leave the file read-only; owner write is given back before the folder is
        // dropped so it can be removed.
        QFile::setPermissions(FConfig->IniPath(), QFile::ReadOwner | QFile::WriteOwner);
        FConfig.reset();
    }

    void firstRunKeepsTheDesignAndWritesEveryKeyAtClose() {
        QVERIFY(!QFile::exists(FConfig->IniPath()));
        QByteArray expected;
        {
            TStandInForm form(FMessages);
            form.show();
            QCOMPARE(form.pos(), kDesigned);
            QCOMPARE(form.windowState() & kShowStates, Qt::WindowNoState);
            QCOMPARE(form.LogOpenDir->text(), QString());
            form.close();
            QVERIFY(!form.isVisible());
            // Computed before the block ends because it reads the frame size; ShowCmd 1 with
            // Visible 0 is what a closed, normal window saves.
            expected = SavedSection(form, "1", "0", "");
        }
        // both components wrote the same keys; the save at destruction did not repeat it
        QCOMPARE(ReadBytes(FConfig->IniPath()), expected);
        QVERIFY(FMessages.isEmpty());
    }

    // Each row gives the window state, the text typed into the box, the line the file must hold
    // and the text a restore brings back: blanks are trimmed, and a value wrapped in one kind of
    // quote gets an extra pair of double quotes so that reading strips only the added pair.
    void roundTrip_data() {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QByteArray>("storedLine");
        QTest::addColumn<QString>("restoredDir");
        QTest::newRow("normal, blanks around")
            << Qt::WindowNoState << "  /srv/logs \t" << QByteArray("LogOpenDir_Text=/srv/logs") << "/srv/logs";
        QTest::newRow("maximised, double-quoted")
            << Qt::WindowMaximized << "\"/srv/my logs\"" << QByteArray("LogOpenDir_Text=\"\"/srv/my logs\"\"")
            << "\"/srv/my logs\"";
        QTest::newRow("minimised, single-quoted in blanks")
            << Qt::WindowMinimized << " '/srv/x' " << QByteArray("LogOpenDir_Text=\"'/srv/x'\"") << "'/srv/x'";
        QTest::newRow("normal, not ASCII")
            << Qt::WindowNoState << QString::fromUtf8("/srv/логи") << QByteArray("LogOpenDir_Text=/srv/логи")
            << QString::fromUtf8("/srv/логи");
    }
    void roundTrip() {
        QFETCH(Qt::WindowState, state);
        QFETCH(QString, dir);
        QFETCH(QByteArray, storedLine);
        QFETCH(QString, restoredDir);
        // Maximised is stored as 3, minimised as 2, and any other state as 1.
        const QByteArray showCmd = state == Qt::WindowMaximized ? "3" : state == Qt::WindowMinimized ? "2" : "1";
        QSize frameSize;
        {
            TStandInForm form(FMessages);
            form.show();
            // Moved after show, so this place rather than the designed one is what the close
            // saves.
            form.move(100, 50);
            form.LogOpenDir->setText(dir);
            form.setWindowState(state);
            // Taken while the window is still shown; the stored NormPos is left,top,right,bottom,
            // for example a 653 by 476 frame at 100,50 gives 100,50,753,526.
            frameSize = form.frameGeometry().size();
            form.close();
        }
        const QByteArray saved = ReadBytes(FConfig->IniPath());
        const QByteArray norm = "100,50," + QByteArray::number(100 + frameSize.width()) + ',' +
                                QByteArray::number(50 + frameSize.height());
        QVERIFY2(saved.contains("\nShowCmd=" + showCmd + "\n"), saved);
        // Both the key for this screen size and the plain key must hold the same rectangle.
        QVERIFY2(saved.contains(ForThisScreen("\nNormPos({size})=" + norm + "\nNormPos=" + norm + "\n")), saved);
        QVERIFY2(saved.contains("\n" + storedLine + "\n"), saved);
        {
            TStandInForm form(FMessages);
            form.show();
            QCOMPARE(form.windowState() & kShowStates, Qt::WindowStates(state));
            // Only a normal window is expected at its saved place; a maximised or minimised
            // window's position is not checked.
            if (state == Qt::WindowNoState) QCOMPARE(form.pos(), QPoint(100, 50));
            QCOMPARE(form.LogOpenDir->text(), restoredDir);
            form.close();
        }
        // the next run saves just what it found
        QCOMPARE(ReadBytes(FConfig->IniPath()), saved);
        QVERIFY(FMessages.isEmpty());
    }

    // Each row is a [TForm1] section body, the place the window must show at, and the box text it
    // must restore; {ppi}, {otherppi} and {size} in a row are filled in by ForThisScreen before
    // the file is written.
    void restoreRules_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("dir");
        QTest::newRow("absent density counts as equal")
            << QByteArray("NormPos=10,20,30,40\nLogOpenDir_Text=/a") << QPoint(10, 20) << "/a";
        QTest::newRow("same density")
            << QByteArray("PixelsPerInch={ppi}\nNormPos=10,20,30,40") << QPoint(10, 20) << "";
        QTest::newRow("another density: designed place, text restored")
            << QByteArray("PixelsPerInch={otherppi}\nNormPos=10,20,30,40\nLogOpenDir_Text=/a") << kDesigned << "/a";
        QTest::newRow("density not a number counts as equal")
            << QByteArray("PixelsPerInch=high\nNormPos=10,20,30,40") << QPoint(10, 20) << "";
        QTest::newRow("version below 0 restores nothing")
            << QByteArray("FormVersion=-1\nNormPos=10,20,30,40\nLogOpenDir_Text=/a") << kDesigned << "";
        QTest::newRow("version above 0 restores")
            << QByteArray("FormVersion=1\nNormPos=10,20,30,40\nLogOpenDir_Text=/a") << QPoint(10, 20) << "/a";
        QTest::newRow("key for this screen size first")
            << QByteArray("NormPos({size})=30,40,0,0\nNormPos=10,20,30,40") << QPoint(30, 40) << "";
        QTest::newRow("plain key when the screen size changed")
            << QByteArray("NormPos(1x1)=30,40,0,0\nNormPos=10,20,30,40") << QPoint(10, 20) << "";
        QTest::newRow("plain key when the screen key is empty")
            << QByteArray("NormPos({size})=\nNormPos=10,20,30,40") << QPoint(10, 20) << "";
        // Only x is given, so x becomes 10 and y keeps the 280 that the constructor's move set.
        QTest::newRow("missing numbers are the current ones")
            << QByteArray("NormPos=10") << QPoint(10, 280) << "";
        QTest::newRow("blank separated, stored size ignored")
            << QByteArray("NormPos=  10   20 0 0") << QPoint(10, 20) << "";
        // The left value is not a number, so x stays 299 from the constructor while y becomes 20.
        QTest::newRow("a number that is not one is the current one")
            << QByteArray("NormPos=left,20") << QPoint(299, 20) << "";
        QTest::newRow("MinMaxPos alone: current place")
            << QByteArray("MinMaxPos=1,2,3,4") << kDesigned << "";
        // With 2147483600 as the left edge, adding the width to reach the right edge passes the
        // 32-bit range, and the row expects the window to stay at its designed place.
        QTest::newRow("right edge wrapping round: not moved")
            << QByteArray("NormPos=2147483600,20,0,0") << kDesigned << "";
        QTest::newRow("text trimmed and unquoted")
            << QByteArray("LogOpenDir_Text=  \"  /srv/q \"  ") << kDesigned << "/srv/q";
        QTest::newRow("empty text") << QByteArray("LogOpenDir_Text=") << kDesigned << "";
        QTest::newRow("names in any case")
            << QByteArray("normpos=10,20\nlogopendir_text=/a") << QPoint(10, 20) << "/a";
    }
    void restoreRules() {
        QFETCH(QByteArray, section);
        QFETCH(QPoint, pos);
        QFETCH(QString, dir);
        // The header is written in lower case, so every row also shows that the section name is
        // matched ignoring case.
        WriteBytes(FConfig->IniPath(), ForThisScreen("[tform1]\n" + section + "\n"));
        TStandInForm form(FMessages);
        form.show();
        QCOMPARE(form.pos(), pos);
        QCOMPARE(form.LogOpenDir->text(), dir);
    }

    void offScreenPlaceIsBroughtBack_data() {
        QTest::addColumn<QByteArray>("normPos");
        QTest::newRow("far right and down") << QByteArray("30000,30000");
        QTest::newRow("far left and up") << QByteArray("-30000,-30000");
        QTest::newRow("32-bit extremes") << QByteArray("-2147483648,2147483000");
    }
    void offScreenPlaceIsBroughtBack() {
        QFETCH(QByteArray, normPos);
        WriteBytes(FConfig->IniPath(), "[TForm1]\nNormPos=" + normPos + "\n");
        TStandInForm form(FMessages);
        form.show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Only requires that some part of the frame lies in the available screen area, not an
        // exact place, as in the row with -2147483648.
        QVERIFY2(screen.intersects(form.frameGeometry()), qPrintable(QStringLiteral("%1,%2").arg(form.x()).arg(form.y())));
    }

    // Only 3 maximises, and 2, 6 and 7 minimise; every other value, including negative,
    // non-numeric and empty ones, gives the normal state.
    void showCmd_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<Qt::WindowStates>("state");
        for (const char* normal : {"0", "1", "4", "5", "8", "9", "10", "-1", "max", ""})
            QTest::addRow("ShowCmd=%s", normal) << QByteArray(normal) << Qt::WindowStates();
        for (const char* minimised : {"2", "6", "7"})
            QTest::addRow("ShowCmd=%s", minimised) << QByteArray(minimised) << Qt::WindowStates(Qt::WindowMinimized);
        QTest::newRow("ShowCmd=3") << QByteArray("3") << Qt::WindowStates(Qt::WindowMaximized);
    }
    void showCmd() {
        QFETCH(QByteArray, value);
        QFETCH(Qt::WindowStates, state);
        WriteBytes(FConfig->IniPath(), "[TForm1]\nShowCmd=" + value + "\n");
        TStandInForm form(FMessages);
        form.show();
        // Masked with kShowStates so that other state flags do not affect the comparison.
        QCOMPARE(form.windowState() & kShowStates, state);
    }

    void savedAtDestructionWhenNotClosed() {
        QByteArray expected;
        {
            TStandInForm form(FMessages);
            form.show();
            form.LogOpenDir->setText(QStringLiteral("/srv/logs"));
            // Never closed, so the save at destruction records Visible as 1 along with the typed
            // text.
            expected = SavedSection(form, "1", "1", "/srv/logs");
        }
        QCOMPARE(ReadBytes(FConfig->IniPath()), expected);
    }

    void nothingIsSavedByAWindowNeverShown() {
        { TStandInForm form(FMessages); }
        // A window that was never shown writes no file at all, not even at destruction.
        QVERIFY(!QFile::exists(FConfig->IniPath()));
    }

    void corruptFileGivesDefaultsAndKeepsItsContent() {
        // The literal holds NUL bytes; the [TForm1] inside the junk does not start a line, so it
        // is not a section and the window keeps its defaults.
        const QByteArray junk = Bytes("\x00\xff\xfe[TForm1]\x00NormPos=1,2\n\x01\x02\x03\n[Other]\nkeep=me");
        WriteBytes(FConfig->IniPath(), junk);
        QByteArray expected;
        {
            TStandInForm form(FMessages);
            form.show();
            QCOMPARE(form.pos(), kDesigned);
            QCOMPARE(form.windowState() & kShowStates, Qt::WindowNoState);
            QCOMPARE(form.LogOpenDir->text(), QString());
            form.close();
            // The junk does not end with a line break, so one is added before the appended
            // section, and the junk itself is kept byte for byte.
            expected = junk + '\n' + SavedSection(form, "1", "0", "");
        }
        QCOMPARE(ReadBytes(FConfig->IniPath()), expected);
        QVERIFY(FMessages.isEmpty());
    }

    void readOnlyFileIsReportedAndTheWindowClosesAnyway() {
        // The stored place 10,20 proves the file was read despite being read-only.
        const QByteArray before = "[TForm1]\nNormPos=10,20,30,40\nLogOpenDir_Text=/srv/old\n[Other]\nx=1\n";
        WriteBytes(FConfig->IniPath(), before);
        QVERIFY(QFile::setPermissions(FConfig->IniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            TStandInForm form(FMessages);
            form.show();
            QCOMPARE(form.pos(), QPoint(10, 20));
            form.LogOpenDir->setText(QStringLiteral("/srv/new"));
            // Closing succeeds even though both saves were refused.
            QVERIFY(form.close());
            QVERIFY(!form.isVisible());
            VerifyWriteFailures(2);  // one for each component
            QCOMPARE(ReadBytes(FConfig->IniPath()), before);
        }
        VerifyWriteFailures(2);  // each tried again at destruction
        QCOMPARE(ReadBytes(FConfig->IniPath()), before);
    }

    // Write permission is given back between the failed close and destruction, so only the
    // destruction save reaches the file; it records Visible as 1, and no new message is reported
    // because the close failures were already cleared.
    void saveAtDestructionRetriesAFailedClose() {
        WriteBytes(FConfig->IniPath(), "[Other]\nx=1\n");
        QVERIFY(QFile::setPermissions(FConfig->IniPath(), QFile::ReadOwner));
        QByteArray expected;
        {
            TStandInForm form(FMessages);
            form.show();
            form.close();
            VerifyWriteFailures(2);
            QVERIFY(QFile::setPermissions(FConfig->IniPath(), QFile::ReadOwner | QFile::WriteOwner));
            expected = "[Other]\nx=1\n" + SavedSection(form, "1", "1", "");
        }
        QCOMPARE(ReadBytes(FConfig->IniPath()), expected);
        QVERIFY(FMessages.isEmpty());
    }
};

// QTEST_MAIN makes a full application object, which the widget tests need.
QTEST_MAIN(FormStorageTest)
#include "FormStorageTest.moc"
