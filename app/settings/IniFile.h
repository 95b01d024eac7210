#pragma once
// The settings file: sections in square brackets and key=value lines, read and written by
// the profile rules. Names ignore (ASCII) case; a read value is trimmed and loses one pair of
// enclosing quotes; a write replaces the key's line in place and keeps every other line of
// the file byte for byte. Changes are held in memory until UpdateFile() replaces the file at
// once (temporary file and rename), so a failed or interrupted save leaves the old file whole.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"

namespace varn {

// The executable's file name without its folder, its extension replaced by ".INI".
QString IniFileNameFor(const QString& executablePath);
// That name for this executable in the per-user configuration folder.
QString DefaultIniFilePath();

class TIniFile {
public:
    // Reads the file now; a missing file reads as empty.
    explicit TIniFile(QString fileName);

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

    // Replaces the file with the current content. Throws ELogError, a write of the file
    // ("Unable to write to PATH") with the reason beside; also when the file could not be read.
    void UpdateFile() const;

private:
    struct TSectionRange {
        std::size_t Header;    // FMarks index of the [section] line
        std::size_t LastKey;   // of the section's last key line, or of the header
        std::optional<std::size_t> Key;  // of the first line of the wanted key
    };

    std::optional<TSectionRange> Find(std::string_view section, std::string_view key) const;
    // The line starting at begin, without its line end.
    std::string_view LineAt(std::size_t begin) const;
    // Where the line after the one starting at begin starts (the end of the text for the last).
    std::size_t NextLine(std::size_t begin) const;
    // Inserts a section or key line at byte `at` (a line start or the end of the text) and
    // its mark at FMarks index `mark`.
    void InsertLine(std::size_t at, std::size_t mark, std::string_view text, bool section);
    void ReplaceLine(std::size_t mark, std::string_view text);
    void ShiftMarks(std::size_t from, std::size_t delta);

    QString FFileName;
    // The file's bytes as they will be saved: every line that is not changed stays as it was.
    std::string FText;
    // Where the section and key lines start, in order. Only they are ever looked at, so
    // junk, blank lines and comments cost nothing after the file is read.
    struct TMark {
        std::size_t Begin;
        bool Section;
    };
    std::vector<TMark> FMarks;
    std::string FNewLine = "\n";
    std::optional<ELogError> FReadError;  // the file exists but could not be opened or read
};

}  // namespace varn
