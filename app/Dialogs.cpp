/*
 * Routes each message box, question and file dialog through one process-wide handler. When a
 * handler is installed, each of those calls builds a TDialogRequest, passes it to the handler and
 * uses its answer. Otherwise the real Qt dialog is shown. SetDialogHandler swaps the handler and
 * returns the old one. TScriptedDialogs uses that to install a recording, queue-answering lambda
 * while it lives and to restore the previous handler afterwards.
 */
#include "Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

namespace varn {

namespace {

// A function-local static is built on first use, so it exists before any caller reaches it
// whatever the static initialisation order. While it holds an empty std::function, the real
// dialogs are shown.
TDialogHandler& Handler() {
    static TDialogHandler handler;
    return handler;
}

// Qt centres a box over its parent; ours stands in the middle of the screen.
class TCentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Runs after the base showEvent, so width() and height() are final. Subtracting half the size
    // puts the box's centre on the centre of the available area; a 400x200 box on an area centred
    // at (960,520) goes to (760,420).
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // fixes the box's size first
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
};

}  // namespace

TDialogHandler SetDialogHandler(TDialogHandler handler) {
    // std::exchange stores the new handler and hands back the old one, so a caller can restore it
    // later.
    return std::exchange(Handler(), std::move(handler));
}

QString ApplicationTitle(const QString& executablePath) {
    const QString name = QFileInfo(executablePath).baseName();  // up to the first full stop
    // Keeps the first character as it is and lowers the rest: "VARN.exe" has the base name "VARN"
    // and gives "Varn". An empty name gives an empty title.
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    const QStringList args = QCoreApplication::arguments();
    // Uses the first argument as given and falls back to the resolved executable path only when
    // there are no arguments.
    return ApplicationTitle(args.isEmpty() ? QCoreApplication::applicationFilePath() : args.first());
}

void ShowMessageBox(QWidget* parent, const QString& text, const QString& detail,
                    QMessageBox::Icon icon) {
    // With a handler installed the box is only reported: the handler's answer is discarded, and
    // the icon and parent are not passed on.
    if (Handler()) {
        Handler()({.Kind = TDialogRequest::TKind::MessageBox, .Caption = ApplicationTitle(), .Text = text,
                   .Detail = detail});
        return;
    }
    TCentredMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, parent);
    // Plain text, so a message or path containing '<' or '&' is shown literally rather than as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    box.exec();
}

QString AskUser(QWidget* parent, const QString& text, const QString& detail, const QStringList& choices) {
    if (Handler()) {
        const QString answer = Handler()({.Kind = TDialogRequest::TKind::Question, .Caption = ApplicationTitle(),
                                          .Text = text, .Detail = detail, .Choices = choices});
        // An answer that is not among the choices, including an empty one from a dry answer queue,
        // counts as the last choice, the same one Esc gives.
        return choices.contains(answer) ? answer : choices.last();
    }
    TCentredMessageBox box(QMessageBox::Question, ApplicationTitle(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    QList<QAbstractButton*> buttons;
    // Each choice but the last gets AcceptRole and the last gets RejectRole. For
    // {"Save","Discard","Cancel"} the tests are 1<3 and 2<3 (accept), then 3<3 (reject).
    for (const QString& choice : choices)
        buttons.append(box.addButton(choice, buttons.size() + 1 < choices.size() ? QMessageBox::AcceptRole
                                                                                 : QMessageBox::RejectRole));
    // Enter takes the first button and Esc the last, matching the fallback to the last choice.
    box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    box.setEscapeButton(buttons.last());
    box.exec();
    // The clicked button is mapped back to its choice by position. If it is not one of the added
    // buttons, indexOf gives -1 and the last choice is returned.
    const qsizetype taken = buttons.indexOf(box.clickedButton());
    return taken >= 0 ? choices[taken] : choices.last();
}

std::unique_ptr<QFileDialog> MakeDirectoryDialog(QWidget* parent, const QString& startDir) {
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Select Directory"), startDir);
    // Qt's own dialog is used, whose child widgets, such as the tool button hidden below, can be
    // looked up.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly |
                       QFileDialog::ReadOnly);
    dialog->setFileMode(QFileDialog::Directory);
    // Read-only only disables the button; no way to create a directory at all.
    if (auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    // Returned unshown, so the caller owns it and decides when to exec it.
    return dialog;
}

QString SelectDirectory(QWidget* parent, const QString& startDir) {
    // The handler gets a fixed caption and startDir; its answer is the chosen directory, and empty
    // means Cancel.
    if (Handler())
        return Handler()({.Kind = TDialogRequest::TKind::SelectDirectory,
                          .Caption = QStringLiteral("Select Directory"), .Directory = startDir});
    const auto dialog = MakeDirectoryDialog(parent, startDir);
    // A rejected dialog and an empty selection both give an empty text, the same as Cancel.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().first();
}

QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter) {
    if (Handler())
        return Handler()({.Kind = TDialogRequest::TKind::OpenFile, .Caption = title, .Filter = filter});
    // No start directory here, and the handler's request carries none either.
    return QFileDialog::getOpenFileName(parent, title, {}, filter);
}

QString GetSaveFileName(QWidget* parent, const QString& title, const QString& startDir,
                        const QString& fileName, const QString& filter) {
    if (Handler())
        return Handler()({.Kind = TDialogRequest::TKind::SaveFile, .Caption = title, .Directory = startDir,
                          .Filter = filter, .FileName = fileName});
    QFileDialog dialog(parent, title, startDir, filter);
    // AcceptSave with AnyFile lets the user name a file that does not exist yet, and selectFile
    // fills in the suggested name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

TScriptedDialogs::TScriptedDialogs()
    : FPrevious(SetDialogHandler([this](const TDialogRequest& request) {
          // Recorded before the queue is popped, so Requests also lists message boxes, whose
          // answers are ignored.
          FRequests.append(request);
          // Answers are consumed in order. Once the queue is empty, every request gets an empty
          // text, which callers read as Cancel or as the last choice.
          return FAnswers.isEmpty() ? QString() : FAnswers.takeFirst();
      })) {}

// Puts back whatever was installed before, so nested instances must be destroyed in the reverse
// order of their construction.
TScriptedDialogs::~TScriptedDialogs() { SetDialogHandler(std::move(FPrevious)); }

QStringList TScriptedDialogs::Messages() const {
    QStringList texts;
    // Keeps only message boxes, in order. Clear empties this record too.
    for (const auto& r : FRequests)
        if (r.Kind == TDialogRequest::TKind::MessageBox) texts.append(r.Text);
    return texts;
}

}  // namespace varn
