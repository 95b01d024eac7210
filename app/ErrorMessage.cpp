#include "ErrorMessage.h"

#include <QStringList>

namespace varn {

TErrorMessage ErrorMessage(const ELogError& error, const TCodePage& codePage) {
    const TErrorText text = DescribeError(error, codePage);
    QStringList detail;
    if (!text.Reason.empty()) detail.append(QString::fromStdString(text.Reason));
    if (!text.Location.empty()) detail.append(QStringLiteral("File: ") + QString::fromStdString(text.Location));
    return {QString::fromStdString(text.Message), detail.join(u'\n')};
}

}  // namespace varn
