/*
 * Turns the window's arguments into an action, an optional DIR and the investigation flag, and
 * turns a DIR into the absolute text the directory box keeps. HelpOrVersion looks ahead for --help
 * or --version and answers by parsing that one argument alone, so its text is exactly what
 * ParseWindowArguments gives.
 */
#include "WindowArguments.h"

#include <QDir>

namespace varn {

namespace {

bool IsHelp(const QString& arg) { return arg == u"--help" || arg == u"-h" || arg == u"-?"; }
bool IsVersion(const QString& arg) { return arg == u"--version"; }

QString Usage(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [--investigate] [DIR]\n"
               "Opens the Varn Worker window, which searches a game server's cached item logs\n"
               "(*cached*.log). DIR, when given, fills the directory box; the search starts with\n"
               "Start (or Enter in a search box).\n"
               "\n"
               "  --investigate  open the investigation window (a table of the records, their\n"
               "                 evidence, a summary and export) instead\n"
               "  --help         show this help and exit\n"
               "  --version      show the version and exit\n"
               "\n"
               "Qt's own options (-platform, -style, ...) are taken as well.\n"
               "The same search on the command line: varn-logsearch --help\n")
        .arg(program);
}

}  // namespace

TWindowArguments ParseWindowArguments(const QStringList& args, const QString& program) {
    TWindowArguments result;
    // Stores the error in result as well as returning it, so both carry the usage text.
    const auto usageError = [&](const QString& text) {
        result = {TWindowArguments::TAction::UsageError, {},
                  QStringLiteral("%1: %2\nTry \"%1 --help\".\n").arg(program, text)};
        return result;
    };
    bool optionsEnded = false;
    QStringList dirs;
    // Arguments are read left to right, and the first help, version or unknown option returns at
    // once: "x --bogus --help" is a usage error. After "--" every argument is a DIR, even
    // "--help".
    for (const QString& arg : args) {
        if (!optionsEnded && arg == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsHelp(arg)) {
            return {TWindowArguments::TAction::Help, {}, Usage(program)};
        } else if (!optionsEnded && IsVersion(arg)) {
            return {TWindowArguments::TAction::Version, {},
                    QStringLiteral("%1 %2\nLicense: MIT\n").arg(program, QStringLiteral(VARN_VERSION))};
        } else if (!optionsEnded && arg == u"--investigate") {
            result.Investigate = true;
        } else if (!optionsEnded && arg.startsWith(u'-') && arg.size() > 1) {
            return usageError(QStringLiteral("unknown option \"%1\"").arg(arg));
        } else {
            dirs.append(arg);
        }
    }
    // Two DIRs, such as "a b", give "one DIR at most, not 2".
    if (dirs.size() > 1) return usageError(QStringLiteral("one DIR at most, not %1").arg(dirs.size()));
    if (!dirs.isEmpty()) result.Directory = dirs.first();
    return result;
}

std::optional<TWindowArguments> HelpOrVersion(const QStringList& args, const QString& program) {
    for (const QString& arg : args) {
        // Arguments after "--" are DIRs, so a "--help" there is not an answer to give.
        if (arg == u"--") break;
        if (IsHelp(arg) || IsVersion(arg)) return ParseWindowArguments({arg}, program);
    }
    return std::nullopt;
}

QString DirectoryBoxText(const QString& dir) {
    // Empty stays empty, since absoluteFilePath of an empty path would name the current directory.
    // "logs/../x" given while in C:\work becomes C:\work\x.
    return dir.isEmpty() ? dir : QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(dir)));
}

}  // namespace varn
