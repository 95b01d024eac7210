// The settings file reader and writer on arbitrary bytes: the file is read, keys are read,
// one key of the window's section is written and the file saved, then read again. The key
// must read back as written, every other key of the old file must read as it did, and the
// saved bytes may differ from the old ones only around the written line.
//
// Input: one byte choosing the key to write and its value, then the file's bytes.
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "IniFile.h"

namespace {

constexpr std::string_view kSection = "TForm1";
constexpr std::string_view kKeys[] = {"LogOpenDir_Text", "NormPos", "Visible", "FormVersion"};
constexpr std::string_view kValues[] = {"/srv/game/logs", "10,20,810,620", "0", "-1"};
// Reading every key is quadratic in the file's lines; a bounded set keeps runs fast.
constexpr std::size_t kMaxKeysChecked = 64;

// A private folder, in memory where there is one: each save syncs the file to disk.
const QString& IniPath() {
    static const QString path = [] {
        std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        dir += "/varn-ini-fuzz-XXXXXX";
        if (!::mkdtemp(dir.data())) std::abort();
        static QString folder = QString::fromStdString(dir);
        std::atexit([] { QDir(folder).removeRecursively(); });
        return folder + QStringLiteral("/VarnWorker.INI");
    }();
    return path;
}

void WriteFile(const QString& path, std::string_view bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        std::abort();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::size_t n = lf == std::string_view::npos ? bytes.size() : lf + 1;
        lines.push_back(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return lines;
}

// A rough list of the (section, key) names in the file; the reader decides what they hold.
std::vector<std::pair<std::string, std::string>> NamesIn(std::string_view bytes) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    for (const std::string_view raw : Lines(bytes)) {
        const std::string_view line = Trimmed(raw);
        if (line.starts_with('[')) {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) section = Trimmed(line.substr(1, close - 1));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || line.starts_with(';')) continue;
        const std::string_view key = Trimmed(line.substr(0, eq));
        if (key.empty() || names.size() == kMaxKeysChecked) continue;
        names.emplace_back(section, key);
    }
    return names;
}

// The old and new files have the same lines before and after a short middle: the replaced
// line, or the inserted key (with its section header, and the line end the old last line lacked).
void CheckOnlyTheWrittenLineChanged(std::string_view oldBytes, std::string_view newBytes,
                                    std::string_view written) {
    const std::vector<std::string_view> before = Lines(oldBytes), after = Lines(newBytes);
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::size_t oldMiddle = before.size() - head - tail, newMiddle = after.size() - head - tail;
    if (oldMiddle == 0 && newMiddle == 0) return;  // the key held that value already
    if (oldMiddle > 1 || newMiddle < 1 || newMiddle > 3) std::abort();
    bool found = false;
    for (std::size_t i = head; i < head + newMiddle; ++i) found = found || after[i].starts_with(written);
    if (!found) std::abort();
    // A changed old line is either the key's line or the old last line that gained a line end.
    if (oldMiddle == 1 && !after[head].starts_with(before[head]) && !after[head].starts_with(written))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view key = kKeys[data[0] % std::size(kKeys)];
    const std::string_view value = kValues[(data[0] >> 2) % std::size(kValues)];
    const std::string_view oldBytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const QString& path = IniPath();
    WriteFile(path, oldBytes);

    const auto names = NamesIn(oldBytes);
    std::vector<std::optional<std::string>> oldValues;
    varn::TIniFile ini(path);
    for (const auto& [section, name] : names) {
        oldValues.push_back(ini.ReadValue(section, name));
        ini.ReadInteger(section, name, 0);
    }
    ini.WriteString(kSection, key, value);
    if (ini.ReadValue(kSection, key) != value) std::abort();
    try {
        ini.UpdateFile();
    } catch (const varn::ELogError&) {
        std::abort();  // a fresh file in a private folder must be writable
    }

    const QByteArray newBytes = ReadFile(path);
    CheckOnlyTheWrittenLineChanged(oldBytes, std::string_view(newBytes.constData(), newBytes.size()),
                                   std::string(key) + '=' + std::string(value));
    const varn::TIniFile reread(path);
    if (reread.ReadValue(kSection, key) != value) std::abort();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& [section, name] = names[i];
        if (SameAscii(section, kSection) && SameAscii(name, key)) continue;
        if (reread.ReadValue(section, name) != oldValues[i]) std::abort();
    }
    return 0;
}
