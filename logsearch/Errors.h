#pragma once
// The program's errors, of a search and of the files beside it (the settings file, the
// output): one exception with a kind, the message the user reads, and where it happened
// (file, line), which travels beside the message for the front ends to show.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace varn {

class TCodePage;

enum class TErrorKind {
    Directory,    // Cannot open directory "DIR". REASON: it exists but cannot be listed
    Open,         // Cannot open file "PATH". REASON
    Read,         // Cannot read file "PATH". REASON
    Write,        // Unable to write to PATH: a file or the output; the reason goes beside
    LineTooLong,  // Line too long in file "PATH". REASON
    BadValue,     // 'VALUE' is not a valid integer value: a date piece of a log line
    BadOption,    // REASON: what the search was asked cannot be done (an unknown code page)
};

class ELogError : public std::runtime_error {
public:
    // subject: the directory, path, output or value the message names, as bytes (file-system
    // text, or log text in the code page for a bad value); reason: the system's or our own
    // text (UTF-8).
    ELogError(TErrorKind kind, std::string subject, std::string reason = {});

    TErrorKind Kind() const { return FKind; }
    const std::string& Subject() const { return FSubject; }
    const std::string& Reason() const { return FReason; }
    // Where it happened: the file, and the line (from 1; 0 when not about a line).
    const std::string& FileName() const { return FFileName; }
    std::int64_t LineNumber() const { return FLineNumber; }
    void SetLocation(std::string file, std::int64_t line) {
        FFileName = std::move(file);
        FLineNumber = line;
    }

private:
    TErrorKind FKind;
    std::string FSubject, FReason;
    std::string FFileName;
    std::int64_t FLineNumber = 0;
};

// An error as a person reads it, in UTF-8: a bad value's log text converted from the code
// page, paths as the platform shows them. Every front end shows these two texts.
struct TErrorText {
    std::string Message;   // what() with its texts in UTF-8
    std::string Reason;    // why, where the message does not say it itself (a write); or empty
    std::string Location;  // "PATH, line N", "PATH", or empty
};
TErrorText DescribeError(const ELogError& error, const TCodePage& codePage);

}  // namespace varn
