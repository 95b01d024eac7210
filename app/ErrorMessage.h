#pragma once
// An error as the window tells it, in a message box: the message, and below it why (where
// the message does not say it) and where it happened. The search's errors and the settings
// file's come this one way.
#include <QString>

#include <string>

#include "CodePage.h"
#include "Errors.h"

namespace varn {

struct TErrorMessage {
    QString Text;    // the message
    QString Detail;  // the reason and "File: PATH, line N", a line each; or empty
};

TErrorMessage ErrorMessage(const ELogError& error, const TCodePage& codePage);

// A file the window writes (a spool, an export) that could not be written, and why.
ELogError WriteError(const QString& path, const QString& reason);

// Start with a directory text that names no directory: "Enter the directory with Cached
// *.log files", and below it the text taken and why (none for an empty text).
TErrorMessage DirectoryFaultMessage(const std::string& dir);

}  // namespace varn
