/*
 * Builds a line edit with a trailing folder action and accepts a drag only when DroppedFolder
 * finds a single local directory in it. The button and Alt+Down both go through ButtonClick.
 * ButtonClick picks a start directory with StartDirectory and remembers the chosen one in
 * FLastChosen for later use when the box is empty. Dropped and chosen paths are shown with native
 * separators.
 */
#include "DirectoryEdit.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QStyle>

#include "Dialogs.h"

namespace varn {

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* button = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("FolderButton"));
    button->setToolTip(QStringLiteral("Select Directory"));
    connect(button, &QAction::triggered, this, &TDirectoryEdit::ButtonClick);
    setAcceptDrops(true);  // folders only: see the drag events
}

QString TDirectoryEdit::DroppedFolder(const QMimeData* data) {
    // Exactly one URL is required, so a drag carrying several folders is refused as a whole.
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    // cleanPath drops dot segments and a trailing separator: "C:/logs/./old/" becomes
    // "C:\logs\old" on Windows. A file, or a path that does not exist, gives an empty text.
    return QFileInfo(path).isDir() ? QDir::toNativeSeparators(QDir::cleanPath(path)) : QString();
}

void TDirectoryEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFolder(event->mimeData()).isEmpty()) event->ignore();  // text and files too
    else event->acceptProposedAction();
}

void TDirectoryEdit::dragMoveEvent(QDragMoveEvent* event) {
    // The whole box takes the folder: no place in the text to show.
    if (DroppedFolder(event->mimeData()).isEmpty()) event->ignore();
    else event->acceptProposedAction();
}

void TDirectoryEdit::dropEvent(QDropEvent* event) {
    const QString folder = DroppedFolder(event->mimeData());
    if (folder.isEmpty()) return event->ignore();
    // selectAll followed by insert replaces the text as one undoable edit; setText would clear the
    // undo history.
    selectAll();
    insert(folder);  // as typed: Ctrl+Z brings the text before back
    event->acceptProposedAction();
    // The drag comes from another window, so this window is activated before the box takes focus.
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

QString TDirectoryEdit::StartDirectory(const QString& text, const QString& lastChosen) {
    const QString start = text.isEmpty() ? lastChosen : text;
    // A text naming no existing directory falls back to the root, not to lastChosen, which is used
    // only for an empty box. A lastChosen that has since vanished also gives the root.
    return !start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::rootPath();
}

void TDirectoryEdit::ButtonClick() {
    const QString chosen = SelectDirectory(this, StartDirectory(text(), FLastChosen));
    if (!chosen.isEmpty()) {
        // The box shows native separators, while FLastChosen keeps the dialog's own form of the
        // path.
        setText(QDir::toNativeSeparators(chosen));
        FLastChosen = chosen;
    }
    // Returns focus even on Cancel, since the dialog had taken it.
    setFocus();
}

void TDirectoryEdit::keyPressEvent(QKeyEvent* event) {
    // Alt alone: Alt+Shift+Down falls through to QLineEdit.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        ButtonClick();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace varn
