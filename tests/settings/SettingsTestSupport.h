#pragma once
// A private configuration folder for one test, and the settings file's bytes.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "IniFile.h"

class TConfigFolder {
public:
    TConfigFolder() { qputenv("XDG_CONFIG_HOME", FDir.path().toUtf8()); }
    QString Path() const { return FDir.path(); }
    QString IniPath() const { return varn::DefaultIniFilePath(); }

private:
    QTemporaryDir FDir;
};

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
