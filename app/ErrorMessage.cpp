/*
 * Turns errors into the text and detail of a message box. ErrorMessage takes DescribeError's
 * message as the text and joins the reason and a "File: " location into the detail, one per line,
 * skipping any empty part so no blank line is left.
 */
#include "ErrorMessage.h"

#include <QDir>
#include <QStringList>

#include "LogFiles.h"
#include "SearchWorker.h"

namespace varn {

TErrorMessage ErrorMessage(const ELogError& error, const TCodePage& codePage) {
    const TErrorText text = DescribeError(error, codePage);
    QStringList detail;
    if (!text.Reason.empty()) detail.append(QString::fromStdString(text.Reason));
    if (!text.Location.empty()) detail.append(QStringLiteral("File: ") + QString::fromStdString(text.Location));
    return {QString::fromStdString(text.Message), detail.join(u'\n')};
}

ELogError WriteError(const QString& path, const QString& reason) {
    // The path is put in native separators and passed through ToFileSystemText before it becomes
    // part of the error.
    return ELogError(TErrorKind::Write, ToFileSystemText(QDir::toNativeSeparators(path)), reason.toStdString());
}

TErrorMessage DirectoryFaultMessage(const std::string& dir) {
    return {QStringLiteral("Enter the directory with Cached *.log files"),
            dir.empty() ? QString() : QString::fromStdString(DirectoryFaultText(dir))};
}

}  // namespace varn
