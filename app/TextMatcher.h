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
    // The byte offset of the first occurrence at or after from in prepared text, or -1.
    qsizetype FindIn(std::string_view prepared, qsizetype from) const;
    // Matches never overlap: each is looked for after the end of the one before, from the
    // line's start ("!!" matches "!!!!!" twice). The count, the marks, Next and Previous all
    // take this one rule, so that stepping visits exactly the matches counted.
    qsizetype NextFrom(qsizetype match) const { return match + Length(); }
    // Calls found(byte offset) for each match in a line, left to right, while it returns true.
    template <class TFound>
    void ForEachMatch(std::string_view line, std::string& buffer, TFound found) const {
        const std::string_view text = Prepare(line, buffer);
        for (qsizetype at = FindIn(text, 0); at >= 0 && found(at); at = FindIn(text, NextFrom(at))) {
        }
    }
    // The first match of a line at or after byte offset from, or -1.
    qsizetype FirstMatchFrom(std::string_view line, std::string& buffer, qsizetype from) const;
    // The last match of a line at or before byte offset last, or -1.
    qsizetype LastMatchUpTo(std::string_view line, std::string& buffer, qsizetype last) const;

private:
    std::string FNeedle;  // folded when case is ignored
    bool FMatchCase = false;
};

// Lower-cases UTF-8 text where that keeps a character's byte length (ASCII, Latin, Greek,
// Cyrillic); other bytes, invalid ones included, are copied as they are. out holds size bytes.
void FoldCase(const char* text, std::size_t size, char* out);

}  // namespace varn
