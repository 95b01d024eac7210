// The program entry: the application object, the one window, the message loop.
#include <QApplication>
#include <QIcon>

#include "MainForm.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/VarnWorker.png")));
    // The id of the installed desktop entry (cmake/Install.cmake), so a desktop pairs the
    // window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VARN_APP_ID));
    varn::TForm1 Form1;
    Form1.show();
    return app.exec();
}
