#pragma once
// The window's modal boxes and file dialogs. Every call goes through one replaceable
// handler, so a test can answer in advance and no modal window ever blocks it.
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace varn {

// What the window asks of the user.
struct TDialogRequest {
    enum class TKind { MessageBox, Question, SelectDirectory, OpenFile, SaveFile };
    TKind Kind = TKind::MessageBox;
    QString Caption{};    // title bar text of the box or dialog
    QString Text{};       // the message of a box
    QString Detail{};     // the box's extra text (where an error happened)
    QString Directory{};  // where a file dialog starts
    QString Filter{};     // the name filters of a file dialog
    QString FileName{};   // the name a save dialog suggests
    QStringList Choices{};  // the buttons of a question, in order
};

// Answers a request in place of a real dialog: the chosen path or choice, or an empty
// text for Cancel. The answer to a message box is ignored.
using TDialogHandler = std::function<QString(const TDialogRequest&)>;

// Installs a handler; an empty one brings the real dialogs back. Returns the previous one.
TDialogHandler SetDialogHandler(TDialogHandler handler);

// The application title: the executable's file name without its folder, cut at the
// first full stop, every character after the first in lower case ("VarnWorker" gives
// "Varnworker").
QString ApplicationTitle(const QString& executablePath);
QString ApplicationTitle();  // of the running program

// A modal box with one OK button, captioned with the application title, centred on the
// screen; detail, when given, stands below the message.
void ShowMessageBox(QWidget* parent, const QString& text, const QString& detail = {},
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

// A modal box that asks, captioned and placed as a message box: a button a choice, the
// first the default; Esc gives the last. Returns the choice taken (an empty answer of a
// test's handler is the last).
QString AskUser(QWidget* parent, const QString& text, const QString& detail, const QStringList& choices);

// The "Select Directory" dialog (Qt's own, directories only, no way to create one),
// starting in startDir. Returns the chosen directory, or an empty text for Cancel.
QString SelectDirectory(QWidget* parent, const QString& startDir);
std::unique_ptr<QFileDialog> MakeDirectoryDialog(QWidget* parent, const QString& startDir);

// An open-file dialog with the given title and Qt name filter ("AI OBJ File (ai.obj)").
// Returns the chosen file's full path, or an empty text for Cancel.
QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter);

// A save-file dialog (Qt's own, asking before it replaces a file) with the given title
// and Qt name filters, starting in startDir with fileName suggested. Returns the chosen
// path, or an empty text for Cancel.
QString GetSaveFileName(QWidget* parent, const QString& title, const QString& startDir,
                        const QString& fileName, const QString& filter);

// For tests: while it lives, every request is recorded and answered from a queue
// (empty answers once the queue runs dry). The previous handler comes back afterwards.
class TScriptedDialogs {
public:
    TScriptedDialogs();
    ~TScriptedDialogs();
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    void Answer(const QString& answer) { FAnswers.append(answer); }
    const QList<TDialogRequest>& Requests() const { return FRequests; }
    QStringList Messages() const;  // the texts of the message boxes shown so far
    void Clear() { FRequests.clear(); }

private:
    TDialogHandler FPrevious;
    QStringList FAnswers;
    QList<TDialogRequest> FRequests;
};

}  // namespace varn
