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

}  // namespace

EIniFileException::EIniFileException(const QString& fileName, QString reason)
    : std::runtime_error(
          QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(fileName)).toStdString()),
      FReason(std::move(reason)) {}

QString IniFileNameFor(const QString& executablePath) {
    return QFileInfo(executablePath).completeBaseName() + QStringLiteral(".INI");
}

QString DefaultIniFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           IniFileNameFor(QCoreApplication::applicationFilePath());
}

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {
    QFile file(FFileName);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        FReadError = file.errorString();
        return;
    }
    const QByteArray data = file.readAll();
    const std::string_view text(data.constData(), static_cast<std::size_t>(data.size()));
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            FLines.push_back({std::string(text.substr(start)), ""});
            break;
        }
        const bool crlf = lf > start && text[lf - 1] == '\r';
        FLines.push_back({std::string(text.substr(start, lf - start - (crlf ? 1 : 0))), crlf ? "\r\n" : "\n"});
        start = lf + 1;
    }
    const auto withEnd = std::ranges::find_if(FLines, [](const TLine& l) { return !l.End.empty(); });
    if (withEnd != FLines.end()) FNewLine = withEnd->End;
}

std::optional<TIniFile::TSectionRange> TIniFile::Find(std::string_view section,
                                                      std::string_view key) const {
    std::optional<TSectionRange> found;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const std::string_view line = FLines[i].Text;
        if (const auto name = SectionName(line)) {
            if (found) break;  // only the first section of that name counts
            if (SameName(*name, section)) found = TSectionRange{i, i, std::nullopt};
            continue;
        }
        if (!found) continue;
        if (const auto kv = KeyValue(line)) {
            found->LastKey = i;
            if (!found->Key && SameName(kv->Key, key)) found->Key = i;
        }
    }
    return found;
}

std::optional<std::string> TIniFile::ReadValue(std::string_view section, std::string_view key) const {
    const auto found = Find(section, key);
    if (!found || !found->Key) return std::nullopt;
    return std::string(Unquoted(KeyValue(FLines[*found->Key].Text)->Value));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    return ReadValue(section, key).value_or(std::string(def));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    return StrToIntDef(ReadString(section, key, ""), def);
}

void TIniFile::InsertLine(std::size_t at, std::string text) {
    if (at > 0 && FLines[at - 1].End.empty()) FLines[at - 1].End = FNewLine;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), TLine{std::move(text), FNewLine});
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + '=' + Quoted(OneLine(value));
    const auto found = Find(section, key);
    if (!found) {
        InsertLine(FLines.size(), '[' + std::string(section) + ']');
        InsertLine(FLines.size(), std::move(line));
    } else if (found->Key) {
        FLines[*found->Key].Text = std::move(line);
    } else {
        InsertLine(found->LastKey + 1, std::move(line));
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::UpdateFile() const {
    // A file we could not read would lose its content if it were replaced.
    if (!FReadError.isEmpty()) throw EIniFileException(FFileName, FReadError);
    const QFileInfo info(FFileName);
    if (info.exists() && IsReadOnly(info))
        throw EIniFileException(FFileName, QStringLiteral("The file is read-only."));
    if (!QDir().mkpath(info.absolutePath()))
        throw EIniFileException(FFileName, QStringLiteral("Cannot create the folder %1.")
                                               .arg(QDir::toNativeSeparators(info.absolutePath())));
    QSaveFile out(FFileName);
    if (!out.open(QIODevice::WriteOnly)) throw EIniFileException(FFileName, out.errorString());
    for (const TLine& line : FLines) {
        out.write(line.Text.data(), static_cast<qint64>(line.Text.size()));
        out.write(line.End.data(), static_cast<qint64>(line.End.size()));
    }
    if (!out.commit()) throw EIniFileException(FFileName, out.errorString());
}

}  // namespace varn
