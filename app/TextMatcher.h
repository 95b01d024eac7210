#pragma once
// What the find bar looks for: a text in the result lines' UTF-8 bytes, with or without
// regard to case. Ignoring case folds both sides with a lower-casing that keeps every
// character's byte length, so a match's byte offset in the folded text is its offset in
// the line.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace varn {

class TTextMatcher {
public:
    TTextMatcher() = default;  // matches nothing
    TTextMatcher(const QString& text, bool matchCase);

    bool IsEmpty() const { return FNeedle.empty(); }
    qsizetype Length() const { return static_cast<qsizetype>(FNeedle.size()); }  // in bytes
    bool MatchCase() const { return FMatchCase; }
    std::string_view Needle() const { return FNeedle; }  // as searched for in prepared text
    bool operator==(const TTextMatcher&) const = default;

    // The text as searched: folded when case is ignored, else as it stands.
    std::string_view Prepare(std::string_view text, std::string& buffer) const;
    // The byte offset of the first match at or after from in prepared text, or -1.
    qsizetype FindIn(std::string_view prepared, qsizetype from) const;
    // The byte offset of the first match at or after from in a line, or -1.
    qsizetype Find(std::string_view line, qsizetype from) const;
    // Calls found(byte offset) for each match in a line, left to right, while it returns true.
    template <class TFound>
    void ForEachMatch(std::string_view line, std::string& buffer, TFound found) const {
        const std::string_view text = Prepare(line, buffer);
        for (qsizetype at = FindIn(text, 0); at >= 0 && found(at); at = FindIn(text, at + Length())) {
        }
    }

private:
    std::string FNeedle;  // folded when case is ignored
    bool FMatchCase = false;
};

// Lower-cases UTF-8 text where that keeps a character's byte length (ASCII, Latin, Greek,
// Cyrillic); other bytes, invalid ones included, are copied as they are. out holds size bytes.
void FoldCase(const char* text, std::size_t size, char* out);

}  // namespace varn
