// The settings file's reader and writer: names, values, in-place updates, failures.
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "IniFile.h"
#include "SettingsTestSupport.h"

using varn::ELogError;
using varn::TIniFile;

namespace {

// Marks a missing key so it can be told apart from a key whose value is empty.
const QByteArray kAbsent = "<absent>";

// ReadValue gives an optional string; nullopt becomes the marker.
QByteArray ReadOrAbsent(const TIniFile& ini, const char* section, const char* key) {
    const auto value = ini.ReadValue(section, key);
    return value ? QByteArray::fromStdString(*value) : kAbsent;
}

}  // namespace

class IniFileTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test of the class; init removes only the default file, so
    // files made under other names stay until the run ends.
    QTemporaryDir FDir;
    QString FilePath(const QString& name = QStringLiteral("VarnWorker.INI")) const {
        return FDir.filePath(name);
    }

private slots:
    void init() { QFile::remove(FilePath()); }

    // Only the file name's last extension is replaced by .INI and the folder is dropped; for
    // example /opt/varn.worker.bin gives varn.worker.INI, and a dot in a folder name is never
    // taken as an extension.
    void fileNameIsTheExecutablesWithIniExtension_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "/usr/bin/VarnWorker" << "VarnWorker.INI";
        QTest::newRow("extension replaced") << "C:/Tools/VarnWorker.exe" << "VarnWorker.INI";
        QTest::newRow("last extension only") << "/opt/varn.worker.bin" << "varn.worker.INI";
        QTest::newRow("dot in the folder") << "/opt/v1.2/VarnWorker" << "VarnWorker.INI";
        QTest::newRow("renamed") << "/usr/bin/vw" << "vw.INI";
    }
    void fileNameIsTheExecutablesWithIniExtension() {
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        QCOMPARE(varn::IniFileNameFor(executable), expected);
    }

    void readFollowsTheProfileRules_data() {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        const struct {
            const char* name;
            const char* section;
            const char* key;
            const char* expected;
        } rows[] = {
            {"names ignore case", "TFORM1", "plain", "spaced value"},
            {"value trimmed, inner blanks kept", "tform1", "Inner", "a  b"},
            {"double quotes removed, blanks inside kept", "TForm1", "Quoted", " inner "},
            {"single quotes removed", "TForm1", "Single", "single"},
            {"only one pair removed", "TForm1", "Twice", "\"twice\""},
            {"a lone quote stays", "TForm1", "Lone", "\""},
            {"unmatched quotes stay", "TForm1", "Mixed", "\"mixed'"},
            {"value may hold =", "TForm1", "Eq", "a=b"},
            {"comment is not a key", "TForm1", "Commented", kAbsent.constData()},
            {"first of two keys", "TForm1", "Dup", "first"},
            {"empty value", "TForm1", "Empty", ""},
            {"line without = is not a key", "TForm1", "garbage", kAbsent.constData()},
            {"second section of the name is not read", "TForm1", "Later", kAbsent.constData()},
            {"key before any section", "TForm1", "top", kAbsent.constData()},
            {"other section", "other", "KEY", "other"},
            {"missing section", "Missing", "Key", kAbsent.constData()},
        };
        // Every row runs once with LF and once with CR LF line ends, 32 rows in all.
        for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n")}) {
            for (const auto& row : rows) {
                QTest::addRow("%s%s", row.name, lineEnd.size() == 2 ? " (CRLF)" : "")
                    << lineEnd << QByteArray(row.section) << QByteArray(row.key) << QByteArray(row.expected);
            }
        }
    }
    void readFollowsTheProfileRules() {
        QFETCH(QByteArray, lineEnd);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        // The blanks inside and around "[ tform1 ]" still open the TForm1 section; the later
        // [TForm1] is a second section of the same name, and its keys are never read.
        QByteArray text =
            "top=before any section\n"
            "[Other]\n"
            "Key=other\n"
            "  [ tform1 ]  \n"
            "Plain=  spaced value  \n"
            "  Inner = a  b\t\n"
            "Quoted=\" inner \"\n"
            "Single='single'\n"
            "Twice=\"\"twice\"\"\n"
            "Lone=\"\n"
            "Mixed=\"mixed'\n"
            "Eq=a=b\n"
            "; Commented=yes\n"
            "garbage\n"
            "Dup=first\n"
            "Dup=second\n"
            "Empty=\n"
            "[TForm1]\n"
            "Later=second section of the same name\n";
        // Turns every LF into the row's line end, so the two variants differ only in that.
        text.replace("\n", lineEnd);
        WriteBytes(FilePath(), text);
        const TIniFile ini(FilePath());
        QCOMPARE(ReadOrAbsent(ini, section, key), expected);
    }

    // Any value that is not wholly an int gives the default 99: empty, trailing text, a number
    // past the int range, or a missing key; blanks, quotes and a 0x prefix are accepted.
    void readIntegerFallsBackToTheDefault_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("N=12") << 12;
        QTest::newRow("negative, blanks around") << QByteArray("N=  -3  ") << -3;
        QTest::newRow("quoted") << QByteArray("N=\"7\"") << 7;
        QTest::newRow("hex") << QByteArray("N=0x10") << 16;
        QTest::newRow("empty") << QByteArray("N=") << 99;
        QTest::newRow("not a number") << QByteArray("N=12px") << 99;
        QTest::newRow("too large") << QByteArray("N=99999999999") << 99;
        QTest::newRow("absent") << QByteArray("M=1") << 99;
    }
    void readIntegerFallsBackToTheDefault() {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        WriteBytes(FilePath(), "[S]\n" + line + "\n");
        QCOMPARE(TIniFile(FilePath()).ReadInteger("S", "N", 99), expected);
    }

    // WriteString buffers changes until UpdateFile; a key found ignoring case is rewritten with
    // the given name and without its leading blanks, a new key goes after the section's last key
    // line before the blank line and comment that lead into the next section, and new lines take
    // the file's CR LF.
    void writeReplacesInPlaceAndKeepsEveryOtherLine() {
        const QByteArray before =
            "; settings of the tool\r\n"
            "[Other]\r\n"
            "x = 1\r\n"
            "\r\n"
            "[TFORM1]\r\n"
            "; placement\r\n"
            "  normpos = 9,9,9,9\r\n"
            "not a key line\r\n"
            "Visible=1\r\n"
            "\r\n"
            "; about the next section\r\n"
            "[Third]\r\n"
            "y=2";
        WriteBytes(FilePath(), before);
        TIniFile ini(FilePath());
        ini.WriteString("TForm1", "NormPos", "1,2,3,4");
        ini.WriteString("TForm1", "ShowCmd", "3");
        ini.WriteString("third", "z", "new");
        ini.WriteString("New", "Key", "v");
        ini.UpdateFile();
        const QByteArray expected =
            "; settings of the tool\r\n"
            "[Other]\r\n"
            "x = 1\r\n"
            "\r\n"
            "[TFORM1]\r\n"
            "; placement\r\n"
            "NormPos=1,2,3,4\r\n"
            "not a key line\r\n"
            "Visible=1\r\n"
            "ShowCmd=3\r\n"
            "\r\n"
            "; about the next section\r\n"
            "[Third]\r\n"
            "y=2\r\n"
            "z=new\r\n"
            "[New]\r\n"
            "Key=v\r\n";
        QCOMPARE(ReadBytes(FilePath()), expected);
    }

    // A value that starts and ends with the same quote, double or single, including a lone quote,
    // gets an extra pair of double quotes; any other value is stored as it is, and reading it back
    // gives the value written.
    void writeQuotesWhatReadingWouldUnquote_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("double quoted") << QByteArray("\"C:\\logs\"") << QByteArray("K=\"\"C:\\logs\"\"");
        QTest::newRow("single quoted") << QByteArray("'abc'") << QByteArray("K=\"'abc'\"");
        QTest::newRow("a lone quote") << QByteArray("\"") << QByteArray("K=\"\"\"");
        QTest::newRow("quote at one end") << QByteArray("\"abc") << QByteArray("K=\"abc");
        QTest::newRow("different quotes") << QByteArray("\"abc'") << QByteArray("K=\"abc'");
        QTest::newRow("quotes inside") << QByteArray("a\"b\"c") << QByteArray("K=a\"b\"c");
        QTest::newRow("plain") << QByteArray("/srv/logs") << QByteArray("K=/srv/logs");
        QTest::newRow("empty") << QByteArray("") << QByteArray("K=");
    }
    void writeQuotesWhatReadingWouldUnquote() {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, line);
        TIniFile ini(FilePath());
        ini.WriteString("S", "K", value.toStdString());
        ini.UpdateFile();
        // A file made from nothing uses LF line ends.
        QCOMPARE(ReadBytes(FilePath()), "[S]\n" + line + "\n");
        QCOMPARE(ReadOrAbsent(TIniFile(FilePath()), "S", "K"), value);
    }

    // Every CR and LF becomes one blank, so CR LF becomes two blanks and the text after a break
    // cannot form a key of its own.
    void lineBreaksInAValueDoNotStartNewLines() {
        TIniFile ini(FilePath());
        ini.WriteString("S", "K", "/srv/a\r\nInjected=1\nb");
        ini.UpdateFile();
        const TIniFile back(FilePath());
        QCOMPARE(ReadOrAbsent(back, "S", "K"), QByteArray("/srv/a  Injected=1 b"));
        QCOMPARE(ReadOrAbsent(back, "S", "Injected"), kAbsent);
    }

    void binaryContentIsKeptByteForByte() {
        // The section header holds a NUL, so TForm1 is not found; the [Other] section after the
        // junk is still read, and the write appends a new section after one added line break.
        const QByteArray junk = Bytes("\x00\x01\xff[TForm1\x00]\rNormPos\x00=1\r\x02\n\xfe\xff") +
                                QByteArray(300, '\0') + "\n[Other]\nkeep=me";
        WriteBytes(FilePath(), junk);
        TIniFile ini(FilePath());
        QCOMPARE(ReadOrAbsent(ini, "TForm1", "NormPos"), kAbsent);
        QCOMPARE(ReadOrAbsent(ini, "Other", "keep"), QByteArray("me"));
        ini.WriteString("TForm1", "FormVersion", "0");
        ini.UpdateFile();
        QCOMPARE(ReadBytes(FilePath()), junk + "\n[TForm1]\nFormVersion=0\n");
    }

    // UpdateFile makes every missing folder on the way to the file.
    void missingFoldersAreMade() {
        const QString path = FDir.filePath(QStringLiteral("a/b/VarnWorker.INI"));
        TIniFile ini(path);
        ini.WriteString("TForm1", "FormVersion", "0");
        ini.UpdateFile();
        QCOMPARE(ReadBytes(path), QByteArray("[TForm1]\nFormVersion=0\n"));
    }

    void aFileThatCannotBeWrittenIsReportedAndLeftWhole_data() {
        QTest::addColumn<QString>("kind");
        // {path} is replaced below by the file's path in native separators.
        QTest::addColumn<QString>("reason");  // {path} stands for the file's
        QTest::newRow("read-only file") << "read-only" << "The file is read-only.";
        // It could not even be read: the reason is the read's own message.
        QTest::newRow("folder in its place") << "folder" << "Cannot open file \"{path}\". ";
    }
    void aFileThatCannotBeWrittenIsReportedAndLeftWhole() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString folder = FDir.filePath(kind);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/VarnWorker.INI");
        const QByteArray before = "[TForm1]\nNormPos=1,2,3,4\n";
        // A folder at the settings file's own path makes even the read fail.
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            WriteBytes(path, before);
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        TIniFile ini(path);
        ini.WriteString("TForm1", "NormPos", "5,6,7,8");
        try {
            ini.UpdateFile();
            QFAIL("the write was not refused");
        } catch (const ELogError& error) {
            QCOMPARE(error.Kind(), varn::TErrorKind::Write);
            const TToldError told = Told(error);
            QCOMPARE(told.Message, WriteRefused(path));
            // replace changes reason itself; expected is the same text.
            const QString expected = reason.replace(QStringLiteral("{path}"), QDir::toNativeSeparators(path));
            // A reason ending in a blank is followed by the system's text.
            const bool systemTextFollows = expected.endsWith(u' ');
            // A reason ending in a blank must be followed by more text from the system; any other
            // reason must match exactly.
            QVERIFY2(systemTextFollows ? told.Reason.startsWith(expected) && told.Reason.size() > expected.size()
                                       : told.Reason == expected,
                     qPrintable(told.Reason));
        }
        if (kind == QLatin1String("folder")) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QCOMPARE(ReadBytes(path), before);
        }
        // no temporary file is left behind
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 kind == QLatin1String("folder") ? QStringList() : QStringList{QFileInfo(path).fileName()});
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
