#pragma once
// An error as the window tells it, in a message box: the message, and below it why (where
// the message does not say it) and where it happened. The search's errors and the settings
// file's come this one way.
#include <QString>

#include "CodePage.h"
#include "Errors.h"

namespace varn {

struct TErrorMessage {
    QString Text;    // the message
    QString Detail;  // the reason and "File: PATH, line N", a line each; or empty
};

TErrorMessage ErrorMessage(const ELogError& error, const TCodePage& codePage);

}  // namespace varn
