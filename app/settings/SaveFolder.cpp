/*
 * Finds and keeps the save dialogs' start folder in the settings file. Each call reads the default
 * settings file anew; remembering writes the key and replaces the file at once, and a write error
 * is dropped.
 */
#include "SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "IniFile.h"

namespace varn {

namespace {

constexpr std::string_view kSection = "SaveResults", kKey = "Folder";

QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty documents path or one that is not a folder falls back to home.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace

QString SaveDialogFolder() {
    // The kept value is UTF-8, as RememberSaveFolder writes it.
    const std::string kept = TIniFile(DefaultIniFilePath()).ReadString(kSection, kKey, "");
    const QString folder = QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : DocumentsFolder();
}

void RememberSaveFolder(const QString& folder) {
    try {
        TIniFile ini(DefaultIniFilePath());
        ini.WriteString(kSection, kKey, folder.toUtf8().toStdString());
        ini.UpdateFile();
    } catch (const ELogError&) {
    }
}

}  // namespace varn
