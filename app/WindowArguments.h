#pragma once
// The window's command line: VarnWorker [--investigate] [DIR], --help, --version. Qt's own options
// (-platform, -style and the like) are taken by the application object first.
#include <QString>
#include <QStringList>

#include <optional>

namespace varn {

struct TWindowArguments {
    enum class TAction { OpenWindow, Help, Version, UsageError };
    TAction Action = TAction::OpenWindow;
    QString Directory;  // OpenWindow: the DIR given for the directory box, or empty
    QString Text;       // Help and Version: for stdout; UsageError: for stderr
    bool Investigate = false;  // OpenWindow: the investigation window instead of the main one
};

// args without the program's name; program is the name to show ("VarnWorker").
TWindowArguments ParseWindowArguments(const QStringList& args, const QString& program);

// The answer to --help or --version when args hold one (before "--"), whatever else they
// hold: read before Qt takes its options, so that it needs no display.
std::optional<TWindowArguments> HelpOrVersion(const QStringList& args, const QString& program);

// A DIR as the directory box takes it: absolute, so that it means the same at the next start.
QString DirectoryBoxText(const QString& dir);

}  // namespace varn
