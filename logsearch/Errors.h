#pragma once
// Errors of a search. The message is the user-facing text and is never changed;
// where it happened (file, line) travels beside it for the front ends to show.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace varn {

class ELogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    const std::string& FileName() const { return FFileName; }
    std::int64_t LineNumber() const { return FLineNumber; }  // 1-based, 0 when not about a line
    void SetLocation(std::string file, std::int64_t line) {
        FFileName = std::move(file);
        FLineNumber = line;
    }

private:
    std::string FFileName;
    std::int64_t FLineNumber = 0;
};

// "'%s' is not a valid integer value"
class EConvertError : public ELogError {
public:
    explicit EConvertError(const std::string& text);
};

// "Cannot open file "%s". %s"
class EFOpenError : public ELogError {
public:
    EFOpenError(const std::string& path, const std::string& reason);
};

// "Cannot open directory "%s". %s": a directory that exists but cannot be listed.
class EDirOpenError : public ELogError {
public:
    EDirOpenError(const std::string& dir, const std::string& reason);
};

}  // namespace varn
