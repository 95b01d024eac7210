/*
 * Builds each error's message from its kind, subject and reason: what() gets it with the subject
 * as raw bytes, and DescribeError rebuilds it with a readable subject plus reason and location
 * fields.
 */
#include "Errors.h"

#include "CodePage.h"
#include "Platform.h"

namespace varn {

namespace {

std::string Message(TErrorKind kind, const std::string& subject, const std::string& reason) {
    switch (kind) {
        case TErrorKind::Directory: return "Cannot open directory \"" + subject + "\". " + reason;
        case TErrorKind::Open: return "Cannot open file \"" + subject + "\". " + reason;
        case TErrorKind::Read: return "Cannot read file \"" + subject + "\". " + reason;
        // The reason stays out of this message; DescribeError hands it on in its own field.
        case TErrorKind::Write: return "Unable to write to " + subject;
        case TErrorKind::LineTooLong: return "Line too long in file \"" + subject + "\". " + reason;
        case TErrorKind::BadValue: return "'" + subject + "' is not a valid integer value";
        // A bad option's message is its reason alone, returned after the switch.
        case TErrorKind::BadOption: break;
    }
    return reason;
}

}  // namespace

ELogError::ELogError(TErrorKind kind, std::string subject, std::string reason)
    : std::runtime_error(Message(kind, subject, reason)),
      FKind(kind),
      FSubject(std::move(subject)),
      FReason(std::move(reason)) {}

TErrorText DescribeError(const ELogError& error, const TCodePage& codePage) {
    TErrorText text;
    // Only a bad value is log text in the code page; every other subject is a path.
    const std::string subject = error.Kind() == TErrorKind::BadValue
                                    ? codePage.ToUtf8(error.Subject())
                                    : platform::ForDisplay(error.Subject());
    text.Message = Message(error.Kind(), subject, error.Reason());
    if (error.Kind() == TErrorKind::Write) text.Reason = error.Reason();
    if (!error.FileName().empty()) {
        text.Location = platform::ForDisplay(error.FileName());
        if (error.LineNumber() > 0) text.Location += ", line " + std::to_string(error.LineNumber());
    }
    return text;
}

}  // namespace varn
