// The program entry: the application object, the one window, the message loop.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <string_view>

#include "FormFont.h"
#include "InvestigationWindow.h"
#include "MainForm.h"
#include "Platform.h"
#include "WindowArguments.h"

namespace {

// Help and version go to stdout, a usage error to stderr; the status as the command line's.
// On Windows the window program has no console of its own: the answer goes to the one it
// was started from. A stream that cannot take it (closed, or no console at all) is let be.
int Answer(const varn::TWindowArguments& answer) {
    namespace platform = varn::platform;
    const bool error = answer.Action == varn::TWindowArguments::TAction::UsageError;
    platform::UseParentConsole();
    try {
        platform::WriteAll(error ? platform::TStream::Err : platform::TStream::Out, answer.Text.toStdString());
    } catch (const platform::ESystemError&) {
    }
    return error ? 2 : 0;
}

// Under wine, Qt's FreeType engine draws whole letters where wine's rasteriser loses the thin
// ones of small fonts; a platform the user names (-platform, QT_QPA_PLATFORM) is kept.
void ChooseFontEngine(int argc, char* argv[]) {
    if (!varn::platform::RunsUnderWine() || qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform") return;
    qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
}

}  // namespace

int main(int argc, char* argv[]) {
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw.append(QString::fromLocal8Bit(argv[i]));
    if (const auto answer = varn::HelpOrVersion(raw, program)) return Answer(*answer);

    ChooseFontEngine(argc, argv);
    QApplication app(argc, argv);  // takes Qt's own options out of the arguments
    const varn::TWindowArguments args = varn::ParseWindowArguments(QApplication::arguments().mid(1), program);
    if (args.Action != varn::TWindowArguments::TAction::OpenWindow) return Answer(args);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/VarnWorker.png")));
    // The id of the installed desktop entry (cmake/Install.cmake), so a desktop pairs the
    // window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VARN_APP_ID));
    if (args.Investigate) {
        varn::SubstituteFormFace();
        varn::UseFaceOfForm(QFont(QString::fromLatin1(varn::kFormFace)));
        auto* window = new varn::TInvestigationWindow;  // deletes itself when closed
        if (!args.Directory.isEmpty()) window->Form->Directory->setText(varn::DirectoryBoxText(args.Directory));
        window->show();
        return app.exec();
    }
    varn::TForm1 Form1;
    Form1.show();  // restores the settings, the directory box's text among them
    // DIR takes the place of the restored directory, as if typed; nothing else changes.
    if (!args.Directory.isEmpty()) Form1.LogOpenDir->setText(varn::DirectoryBoxText(args.Directory));
    return app.exec();
}
