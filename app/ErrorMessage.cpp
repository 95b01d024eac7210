#include "ErrorMessage.h"

#include <QStringList>

#include "LogFiles.h"

namespace varn {

TErrorMessage ErrorMessage(const ELogError& error, const TCodePage& codePage) {
    const TErrorText text = DescribeError(error, codePage);
    QStringList detail;
    if (!text.Reason.empty()) detail.append(QString::fromStdString(text.Reason));
    if (!text.Location.empty()) detail.append(QStringLiteral("File: ") + QString::fromStdString(text.Location));
    return {QString::fromStdString(text.Message), detail.join(u'\n')};
}

TErrorMessage DirectoryFaultMessage(const std::string& dir) {
    return {QStringLiteral("Enter the directory with Cached *.log files"),
            dir.empty() ? QString() : QString::fromStdString(DirectoryFaultText(dir))};
}

}  // namespace varn
