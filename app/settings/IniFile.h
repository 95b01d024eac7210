#pragma once
// The settings file: sections in square brackets and key=value lines, read and written by
// the profile rules. Names ignore (ASCII) case; a read value is trimmed and loses one pair of
// enclosing quotes; a write replaces the key's line in place and keeps every other line of
// the file byte for byte. Changes are held in memory until UpdateFile() replaces the file at
// once (temporary file and rename), so a failed or interrupted save leaves the old file whole.
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varn {

// "Unable to write to %s"; Reason() says why, for the message box's details.
class EIniFileException : public std::runtime_error {
public:
    EIniFileException(const QString& fileName, QString reason);
    const QString& Reason() const { return FReason; }

private:
    QString FReason;
};

// The executable's file name without its folder, its extension replaced by ".INI".
QString IniFileNameFor(const QString& executablePath);
// That name for this executable in the per-user configuration folder.
QString DefaultIniFilePath();

class TIniFile {
public:
    // Reads the file now; a missing file reads as empty.
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return FFileName; }

    // The value of the first such key in the first such section; nullopt when absent.
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // An empty value or one that is not an integer gives def.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;

    // A value that begins and ends with a quote gets one more pair of double quotes, so that
    // reading it back gives it unchanged. Line breaks inside it become blanks.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

    // Replaces the file with the current content; throws EIniFileException.
    void UpdateFile() const;

private:
    struct TLine {
        std::string Text;  // without its line end
        std::string End;   // "\n", "\r\n" or "" for a last line without one
    };
    struct TSectionRange {
        std::size_t Header;    // index of the [section] line
        std::size_t LastKey;   // last key line of the section, or the header
        std::optional<std::size_t> Key;  // the first line of the wanted key
    };

    std::optional<TSectionRange> Find(std::string_view section, std::string_view key) const;
    void InsertLine(std::size_t at, std::string text);

    QString FFileName;
    std::vector<TLine> FLines;
    std::string FNewLine = "\n";
    QString FReadError;  // set when the file exists but could not be read
};

}  // namespace varn
