#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include "TextPrimitives.h"

namespace varn {

namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

// The name of a "[name]" line; nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const std::size_t close = t.rfind(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct TKeyValue {
    std::string_view Key;
    std::string_view Value;
};

// A "key=value" line; comments (";") and lines without "=" or without a key are not.
std::optional<TKeyValue> KeyValue(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trim(t.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return TKeyValue{key, Trim(t.substr(eq + 1))};
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string_view Unquoted(std::string_view v) {
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

std::string Quoted(std::string_view v) {
    if (!v.empty() && IsQuote(v.front()) && v.back() == v.front()) return '"' + std::string(v) + '"';
    return std::string(v);
}

// A line break inside a value would end the line early and start a stray one.
std::string OneLine(std::string_view v) {
    std::string s(v);
    std::ranges::replace(s, '\r', ' ');
    std::ranges::replace(s, '\n', ' ');
    return s;
}

// As the read-only attribute does, a file without any write permission bit is left alone, also
// by a user (root) whom the system would let write it.
bool IsReadOnly(const QFileInfo& info) {
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

// The file's name as the user reads it in a message (file-system text on every system).
std::string Shown(const QString& fileName) {
    return QDir::toNativeSeparators(fileName).toUtf8().toStdString();
}

ELogError FileError(TErrorKind kind, const QString& fileName, const QString& reason) {
    return ELogError(kind, Shown(fileName), reason.toUtf8().toStdString());
}

}  // namespace

QString IniFileNameFor(const QString& executablePath) {
    return QFileInfo(executablePath).completeBaseName() + QStringLiteral(".INI");
}

QString DefaultIniFilePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#ifdef Q_OS_WIN
    // Windows programs keep their settings in the roaming %APPDATA%; Qt's generic
    // configuration folder there is the local one.
    folder = qEnvironmentVariable("APPDATA", folder);
#endif
    return folder + QLatin1Char('/') + IniFileNameFor(QCoreApplication::applicationFilePath());
}

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {
    QFile file(FFileName);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        FReadError = FileError(TErrorKind::Open, FFileName, file.errorString());
        return;
    }
    FText = file.readAll().toStdString();
    if (file.error() != QFileDevice::NoError) {
        // Only a part was read: a save would drop the rest.
        FReadError = FileError(TErrorKind::Read, FFileName, file.errorString());
        FText.clear();
        return;
    }
    for (std::size_t begin = 0; begin < FText.size(); begin = NextLine(begin)) {
        const std::string_view line = LineAt(begin);
        if (SectionName(line)) FMarks.push_back({begin, true});
        else if (KeyValue(line)) FMarks.push_back({begin, false});
    }
    const std::size_t lf = FText.find('\n');
    if (lf != std::string::npos && lf > 0 && FText[lf - 1] == '\r') FNewLine = "\r\n";
}

std::string_view TIniFile::LineAt(std::size_t begin) const {
    const std::string_view rest = std::string_view(FText).substr(begin);
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) return rest;
    return rest.substr(0, lf > 0 && rest[lf - 1] == '\r' ? lf - 1 : lf);
}

std::size_t TIniFile::NextLine(std::size_t begin) const {
    const std::size_t lf = FText.find('\n', begin);
    return lf == std::string::npos ? FText.size() : lf + 1;
}

std::optional<TIniFile::TSectionRange> TIniFile::Find(std::string_view section,
                                                      std::string_view key) const {
    std::optional<TSectionRange> found;
    for (std::size_t i = 0; i < FMarks.size(); ++i) {
        if (FMarks[i].Section) {
            if (found) break;  // only the first section of that name counts
            if (SameName(*SectionName(LineAt(FMarks[i].Begin)), section))
                found = TSectionRange{i, i, std::nullopt};
            continue;
        }
        if (!found) continue;
        const std::string_view line = LineAt(FMarks[i].Begin);
        found->LastKey = i;
        if (const auto kv = KeyValue(line); !found->Key && kv && SameName(kv->Key, key)) found->Key = i;
    }
    return found;
}

std::optional<std::string> TIniFile::ReadValue(std::string_view section, std::string_view key) const {
    const auto found = Find(section, key);
    if (!found || !found->Key) return std::nullopt;
    return std::string(Unquoted(KeyValue(LineAt(FMarks[*found->Key].Begin))->Value));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    return ReadValue(section, key).value_or(std::string(def));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    return StrToIntDef(ReadString(section, key, ""), def);
}

void TIniFile::ShiftMarks(std::size_t from, std::size_t delta) {
    // Unsigned wrap-around makes this a shift back, too, when delta is "negative".
    for (std::size_t i = from; i < FMarks.size(); ++i) FMarks[i].Begin += delta;
}

void TIniFile::InsertLine(std::size_t at, std::size_t mark, std::string_view text, bool section) {
    std::string bytes;
    // A last line without a line end gets one before the new line.
    if (at == FText.size() && !FText.empty() && FText.back() != '\n') bytes = FNewLine;
    const std::size_t begin = at + bytes.size();
    bytes.append(text).append(FNewLine);
    FText.insert(at, bytes);
    ShiftMarks(mark, bytes.size());
    FMarks.insert(FMarks.begin() + static_cast<std::ptrdiff_t>(mark), TMark{begin, section});
}

void TIniFile::ReplaceLine(std::size_t mark, std::string_view text) {
    const std::size_t oldSize = LineAt(FMarks[mark].Begin).size();
    FText.replace(FMarks[mark].Begin, oldSize, text);
    ShiftMarks(mark + 1, text.size() - oldSize);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(key) + '=' + Quoted(OneLine(value));
    const auto found = Find(section, key);
    if (!found) {
        InsertLine(FText.size(), FMarks.size(), '[' + std::string(section) + ']', true);
        InsertLine(FText.size(), FMarks.size(), line, false);
    } else if (found->Key) {
        ReplaceLine(*found->Key, line);
    } else {
        InsertLine(NextLine(FMarks[found->LastKey].Begin), found->LastKey + 1, line, false);
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::UpdateFile() const {
    const auto refused = [this](const QString& reason) { return FileError(TErrorKind::Write, FFileName, reason); };
    // A file we could not read would lose its content if it were replaced; the reason is
    // the read's own message.
    if (FReadError) throw ELogError(TErrorKind::Write, Shown(FFileName), FReadError->what());
    const QFileInfo info(FFileName);
    if (info.exists() && IsReadOnly(info)) throw refused(QStringLiteral("The file is read-only."));
    if (!QDir().mkpath(info.absolutePath()))
        throw refused(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(info.absolutePath())));
    QSaveFile out(FFileName);
    if (!out.open(QIODevice::WriteOnly)) throw refused(out.errorString());
    // The write and an explicit flush are checked here: commit() does not see a write that
    // fails in its own final flush, and would then put a cut file in place of the old one.
    // Leaving without commit() discards the temporary file.
    const auto size = static_cast<qint64>(FText.size());
    if (out.write(FText.data(), size) != size || !out.flush() || !out.commit()) throw refused(out.errorString());
}

}  // namespace varn
