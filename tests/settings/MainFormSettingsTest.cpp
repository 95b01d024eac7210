// The settings file on the real window: first run, round trips, the restoring rules that
// matter to a user, and a settings file that cannot be written.
#include <QFile>
#include <QTest>

#include <memory>

#include "Dialogs.h"
#include "MainForm.h"
#include "SettingsTestSupport.h"

using varn::TForm1;

// Drives the real TForm1 against a private settings folder that init makes fresh for each test,
// and checks the settings file's bytes against what SavedSection and ForThisScreen build. Each
// test writes or leaves the file, then constructs and shows the form so that it restores, then
// closes it so that it saves. The braces end the form's life before the file is read again, so a
// save made while the window goes is included. FDialogs stands in for the dialogs the form raises,
// and its Requests and Messages record what the user would have been told.
class MainFormSettingsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TConfigFolder> FConfig;
    std::unique_ptr<varn::TScriptedDialogs> FDialogs;

    QString IniPath() const { return FConfig->IniPath(); }

private slots:
    void init() {
        FConfig = std::make_unique<TConfigFolder>();
        FDialogs = std::make_unique<varn::TScriptedDialogs>();
    }
    void cleanup() {
        FDialogs.reset();
        // readOnlyFile takes write permission away from the file; owner read and write are given
        // back while FConfig still exists, since IniPath reads through it, and before the folder
        // holding the file is dropped.
        QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
        FConfig.reset();
    }

    void firstRun() {
        QByteArray expected;
        {
            TForm1 form;
            form.show();
            // With no settings file yet, the form stands at the designed place, with no minimised
            // or maximised state and an empty directory box.
            QCOMPARE(form.pos(), kDesigned);
            QCOMPARE(form.windowState() & kShowStates, Qt::WindowNoState);
            QCOMPARE(form.LogOpenDir->text(), QString());
            QVERIFY(form.close());
            // ShowCmd is 1, Visible is 0 and the directory is empty; the frame size is read from
            // the closed form, so the expected NormPos right and bottom follow its real size.
            expected = SavedSection(kDesigned, form.frameGeometry().size(), "1", "0", "");
        }
        QCOMPARE(ReadBytes(IniPath()), expected);
        // A save that succeeds raises no dialog.
        QCOMPARE(FDialogs->Requests().size(), 0);
    }

    void roundTrip_data() {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QByteArray>("storedLine");
        QTest::addColumn<QString>("restoredDir");
        // The blanks round the directory are dropped, both in the stored line and in the restored
        // box; in the quoted row the stored value gains one more quote at each end, and the
        // restore gives back the text with its own quotes.
        QTest::newRow("moved, directory in blanks")
            << Qt::WindowNoState << "   /srv/game/logs  " << QByteArray("LogOpenDir_Text=/srv/game/logs")
            << "/srv/game/logs";
        QTest::newRow("maximised, quoted directory")
            << Qt::WindowMaximized << "\"/srv/game logs\"" << QByteArray("LogOpenDir_Text=\"\"/srv/game logs\"\"")
            << "\"/srv/game logs\"";
    }
    void roundTrip() {
        QFETCH(Qt::WindowState, state);
        QFETCH(QString, dir);
        QFETCH(QByteArray, storedLine);
        QFETCH(QString, restoredDir);
        QByteArray saved;
        {
            TForm1 form;
            form.show();
            form.move(40, 30);
            form.LogOpenDir->setText(dir);
            // The state is set after the move, so a maximised window must still save 40,30 as its
            // normal place, under the key for this screen's size.
            form.setWindowState(state);
            QVERIFY(form.close());
            saved = ReadBytes(IniPath());
            QVERIFY2(saved.contains(ForThisScreen("\nNormPos({size})=40,30,")), saved);
            QVERIFY2(saved.contains("\n" + storedLine + "\n"), saved);
        }
        {
            TForm1 form;
            form.show();
            QCOMPARE(form.windowState() & kShowStates, Qt::WindowStates(state));
            // Only a normal window is expected back at 40,30.
            if (state == Qt::WindowNoState) QCOMPARE(form.pos(), QPoint(40, 30));
            QCOMPARE(form.LogOpenDir->text(), restoredDir);
            QVERIFY(form.close());
        }
        // Restoring and closing again writes the very same bytes.
        QCOMPARE(ReadBytes(IniPath()), saved);
    }

    // Offscreen there is no window manager: the frame the platform draws round the window
    // must come back where it was left too, restart after restart, the file unchanged.
    void restartsKeepThePlace() {
        QRect client;
        QRect frame;
        QByteArray saved;
        {
            TForm1 form;
            form.show();
            form.move(157, 213);
            // The move is waited for because the frame geometry may not follow at once.
            QTRY_COMPARE(form.frameGeometry().topLeft(), QPoint(157, 213));
            client = form.geometry();
            frame = form.frameGeometry();
            QVERIFY(form.close());
            saved = ReadBytes(IniPath());
        }
        for (int restart = 1; restart <= 5; ++restart) {
            TForm1 form;
            form.show();
            QTRY_COMPARE(form.geometry(), client);
            QCOMPARE(form.frameGeometry(), frame);
            QVERIFY(form.close());
            // Each restart leaves the file byte for byte as the first close wrote it.
            QCOMPARE(ReadBytes(IniPath()), saved);
        }
    }

    void restore_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("dir");
        // {otherppi} is this screen's density plus 24, so the place is not restored but the
        // directory still is; with FormVersion -1 neither is.
        QTest::newRow("another pixel density: designed place, directory back")
            << QByteArray("[TForm1]\nPixelsPerInch={otherppi}\nNormPos=40,30,700,500\nLogOpenDir_Text=/srv/a\n")
            << kDesigned << "/srv/a";
        QTest::newRow("FormVersion -1: nothing")
            << QByteArray("[TForm1]\nFormVersion=-1\nNormPos=40,30,700,500\nLogOpenDir_Text=/srv/a\n")
            << kDesigned << "";
        // NormPos(1x1) belongs to another screen size, so the plain NormPos is used; in the next
        // row the key for this screen's size wins over the plain one.
        QTest::newRow("changed screen size: plain key")
            << QByteArray("[TForm1]\nNormPos(1x1)=1,1,0,0\nNormPos=40,30,700,500\n") << QPoint(40, 30) << "";
        QTest::newRow("this screen size: its key")
            << QByteArray("[TForm1]\nNormPos({size})=50,60,0,0\nNormPos=40,30,700,500\n") << QPoint(50, 60) << "";
        QTest::newRow("binary file: defaults")
            << Bytes("\x00\x01[TForm1]\x00NormPos=40,30\n\xff\xfe\n") << kDesigned << "";
    }
    void restore() {
        QFETCH(QByteArray, file);
        QFETCH(QPoint, pos);
        QFETCH(QString, dir);
        WriteBytes(IniPath(), ForThisScreen(file));
        TForm1 form;
        form.show();
        QCOMPARE(form.pos(), pos);
        // No row here restores a minimised or maximised state.
        QCOMPARE(form.windowState() & kShowStates, Qt::WindowNoState);
        QCOMPARE(form.LogOpenDir->text(), dir);
    }

    void corruptFileKeepsWhatItHolds() {
        const QByteArray junk = Bytes("\x00\x01\x02\xff garbage\n[Other]\nkeep=me\n");
        WriteBytes(IniPath(), junk);
        QByteArray expected;
        {
            TForm1 form;
            form.show();
            QVERIFY(form.close());
            // The unreadable bytes and the other section stay as they were, and the window's
            // section is added after them.
            expected = junk + SavedSection(kDesigned, form.frameGeometry().size(), "1", "0", "");
        }
        QCOMPARE(ReadBytes(IniPath()), expected);
    }

    void readOnlyFile() {
        const QByteArray before = "[TForm1]\nNormPos=40,30,700,500\nLogOpenDir_Text=/srv/old\n";
        WriteBytes(IniPath(), before);
        QVERIFY(QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QString message = WriteRefused(IniPath());
        {
            TForm1 form;
            form.show();
            QCOMPARE(form.pos(), QPoint(40, 30));
            form.LogOpenDir->setText(QStringLiteral("/srv/new"));
            QVERIFY(form.close());
            QVERIFY(!form.isVisible());
            // Closing reports the refused write in two messages, yet the close still succeeds and
            // the window hides.
            QCOMPARE(FDialogs->Messages(), QStringList(2, message));
            QCOMPARE(FDialogs->Requests()[0].Caption, varn::ApplicationTitle());
            QCOMPARE(FDialogs->Requests()[0].Detail, QStringLiteral("The file is read-only."));  // why, below it
            // Cleared so that the check after the braces counts only what the form's end adds.
            FDialogs->Clear();
        }
        // tried again as the window goes, and still refused
        QCOMPARE(FDialogs->Messages(), QStringList(2, message));
        // The file is never changed, so /srv/new never reaches it.
        QCOMPARE(ReadBytes(IniPath()), before);
    }
};

QTEST_MAIN(MainFormSettingsTest)
#include "MainFormSettingsTest.moc"
