// The settings file under faults: a save that fails or is killed half way through its write
// leaves the old file byte for byte, and megabytes of junk are read without a crash and kept.
#include <QDir>
#include <QTest>

#include <csignal>
#include <random>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "IniFile.h"
#include "SettingsTestSupport.h"

using varn::ELogError;
using varn::TIniFile;

namespace {

// Writes to regular files stop at this size while it is set: a save of more fails half way.
constexpr qsizetype kFileSizeLimit = 4096;

// A settings file larger than the limit, so that writing over it in place would cut it.
QByteArray OldFile() {
    QByteArray text = "; kept by the tool\n[TForm1]\nFormVersion=0\nLogOpenDir_Text=/srv/old\n[Other]\n";
    for (int i = 0; text.size() < 2 * kFileSizeLimit; ++i)
        text += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    return text;
}

// A directory text long enough that the new file is many times the limit.
const std::string kLongDir = "/srv/" + std::string(64 * 1024, 'd');

void SaveLongDir(const QString& path) {
    TIniFile ini(path);
    ini.WriteString("TForm1", "LogOpenDir_Text", kLongDir);
    ini.UpdateFile();
}

#ifdef Q_OS_UNIX
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        rlimit limit = FSaved;
        limit.rlim_cur = bytes;
        FSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &FSaved); }
    bool IsSet() const { return FSet; }

private:
    rlimit FSaved{};
    bool FSet = false;
};
#endif

QByteArray RandomBytes(qsizetype size, bool lineEnds) {
    std::mt19937 gen(20261213);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        do c = static_cast<char>(gen());
        while (!lineEnds && (c == '\n' || c == '\r'));
    }
    return bytes;
}

}  // namespace

class SettingsFaultTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TConfigFolder> FConfig;

    QStringList FolderEntries() const {
        return QDir(FConfig->Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // After a failed save the next one, with room to write, replaces the file whole.
    void VerifyALaterSaveSucceeds() {
        SaveLongDir(FConfig->IniPath());
        QByteArray expected = OldFile();
        expected.replace("LogOpenDir_Text=/srv/old", "LogOpenDir_Text=" + QByteArray::fromStdString(kLongDir));
        QCOMPARE(ReadBytes(FConfig->IniPath()), expected);
    }

private slots:
    void init() {
        FConfig = std::make_unique<TConfigFolder>();
        QVERIFY(QDir().mkpath(FConfig->Path()));
        WriteBytes(FConfig->IniPath(), OldFile());
    }
    void cleanup() { FConfig.reset(); }

    // The write fails with "file too large" after the first few kilobytes.
    void aSaveRefusedHalfWayLeavesTheOldFile() {
#ifndef Q_OS_UNIX
        QSKIP("needs a file-size limit");
#else
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        bool thrown = false;
        {
            TFileSizeLimit limit(kFileSizeLimit);
            QVERIFY(limit.IsSet());
            try {
                SaveLongDir(FConfig->IniPath());
            } catch (const ELogError& error) {
                thrown = true;
                QCOMPARE(Told(error).Message, WriteRefused(FConfig->IniPath()));
            }
        }
        std::signal(SIGXFSZ, previous);
        QCOMPARE(ReadBytes(FConfig->IniPath()), OldFile());
        QVERIFY2(thrown, "the save did not report its failed write");
        QCOMPARE(FolderEntries(), QStringList{QFileInfo(FConfig->IniPath()).fileName()});
        VerifyALaterSaveSucceeds();
#endif
    }

    // The process dies from the signal the size limit sends, in the middle of its write.
    void aSaveKilledHalfWayLeavesTheOldFile() {
#ifndef Q_OS_UNIX
        QSKIP("needs fork and a file-size limit");
#else
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            TFileSizeLimit limit(kFileSizeLimit);
            try {
                SaveLongDir(FConfig->IniPath());
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ,
                 qPrintable(QStringLiteral("the save was not killed by the limit (status %1)").arg(status)));
        QCOMPARE(ReadBytes(FConfig->IniPath()), OldFile());
        VerifyALaterSaveSucceeds();
#endif
    }

    void tenMebibytesOfJunkAreReadAndKept_data() {
        constexpr qsizetype kSize = 10 << 20;
        QTest::addColumn<QByteArray>("junk");
        QTest::newRow("random bytes") << RandomBytes(kSize, true);
        QTest::newRow("random bytes, one line") << RandomBytes(kSize, false);
        QTest::newRow("line ends only") << QByteArray(kSize, '\n');
        QTest::newRow("CR LF only") << QByteArray(kSize, '\r').replace("\r\r", "\r\n");
        QTest::newRow("NULs") << QByteArray(kSize, '\0');
        QTest::newRow("keys without a section") << QByteArray("NormPos=1,1,1,1\n").repeated(kSize / 16);
        QTest::newRow("empty sections") << QByteArray("[Other]\n").repeated(kSize / 8);
        QTest::newRow("open brackets") << QByteArray(kSize, '[');
    }
    // The window's section follows the junk: reading it means the reader got through.
    void tenMebibytesOfJunkAreReadAndKept() {
        QFETCH(QByteArray, junk);
        const QByteArray section = "\n[TForm1]\nNormPos=1,2,3,4\nLogOpenDir_Text=\"/srv/logs\"\n";
        WriteBytes(FConfig->IniPath(), junk + section);
        TIniFile ini(FConfig->IniPath());
        QCOMPARE(ini.ReadString("TForm1", "NormPos", "absent"), std::string("1,2,3,4"));
        QCOMPARE(ini.ReadString("TForm1", "LogOpenDir_Text", "absent"), std::string("/srv/logs"));
        QCOMPARE(ini.ReadInteger("TForm1", "FormVersion", -7), -7);
        ini.WriteString("TForm1", "NormPos", "5,6,7,8");
        ini.UpdateFile();
        QByteArray expected = section;
        QCOMPARE(ReadBytes(FConfig->IniPath()), junk + expected.replace("1,2,3,4", "5,6,7,8"));
    }
};

QTEST_GUILESS_MAIN(SettingsFaultTest)
#include "SettingsFaultTest.moc"
