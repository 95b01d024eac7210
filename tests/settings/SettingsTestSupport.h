#pragma once
// A private configuration folder for one test, and the settings file's bytes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CodePage.h"
#include "FormStorage.h"
#include "IniFile.h"

class TConfigFolder {
public:
    TConfigFolder() {
        qputenv("XDG_CONFIG_HOME", FDir.path().toUtf8());
        qputenv("APPDATA", FDir.path().toUtf8());  // where the window keeps it on Windows
    }
    QString Path() const { return FDir.path(); }
    QString IniPath() const { return varn::DefaultIniFilePath(); }

private:
    QTemporaryDir FDir;
};

// Where the window stands until the settings move it, and the states a restore may set.
inline const QPoint kDesigned(299, 280);
constexpr Qt::WindowStates kShowStates = Qt::WindowMinimized | Qt::WindowMaximized;

// The message of a save that could not write the file at path.
inline QString WriteRefused(const QString& path) {
    return QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path);
}

// An error as the user reads it: the message, and the reason beside it.
struct TToldError {
    QString Message, Reason;
};
inline TToldError Told(const varn::ELogError& error) {
    const varn::TErrorText text = varn::DescribeError(error, varn::TCodePage::Default());
    return {QString::fromStdString(text.Message), QString::fromStdString(text.Reason)};
}

// A literal's bytes, NULs included.
template <std::size_t N>
QByteArray Bytes(const char (&literal)[N]) {
    return QByteArray(literal, N - 1);
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// {size}, {ppi} and {otherppi} stand for this screen's size, its density and another one.
inline QByteArray ForThisScreen(QByteArray text) {
    const varn::TScreenMetrics screen = varn::CurrentScreenMetrics();
    return text.replace("{size}", QByteArray::number(screen.Width) + 'x' + QByteArray::number(screen.Height))
        .replace("{ppi}", QByteArray::number(screen.PixelsPerInch))
        .replace("{otherppi}", QByteArray::number(screen.PixelsPerInch + 24));
}

// The section a save writes for a normal window whose frame lies at topLeft.
inline QByteArray SavedSection(QPoint topLeft, QSize frameSize, const QByteArray& showCmd,
                               const QByteArray& visible, const QByteArray& dirValue) {
    const QByteArray norm = QByteArray::number(topLeft.x()) + ',' + QByteArray::number(topLeft.y()) + ',' +
                            QByteArray::number(topLeft.x() + frameSize.width()) + ',' +
                            QByteArray::number(topLeft.y() + frameSize.height());
    return ForThisScreen("[TForm1]\n"
                         "FormVersion=0\n"
                         "Flags=0\n"
                         "ShowCmd=" + showCmd + "\n"
                         "PixelsPerInch={ppi}\n"
                         "MinMaxPos({size})=-1,-1,-1,-1\n"
                         "MinMaxPos=-1,-1,-1,-1\n"
                         "NormPos({size})=" + norm + "\n"
                         "NormPos=" + norm + "\n"
                         "Visible=" + visible + "\n"
                         "LogOpenDir_Text=" + dirValue + "\n");
}
