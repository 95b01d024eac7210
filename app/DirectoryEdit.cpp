#include "DirectoryEdit.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

#include "Dialogs.h"

namespace varn {

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* button = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("FolderButton"));
    button->setToolTip(QStringLiteral("Select Directory"));
    connect(button, &QAction::triggered, this, &TDirectoryEdit::ButtonClick);
    setAcceptDrops(false);  // it holds one directory typed or chosen, nothing dropped
}

QString TDirectoryEdit::StartDirectory(const QString& text, const QString& lastChosen) {
    const QString start = text.isEmpty() ? lastChosen : text;
    return !start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::rootPath();
}

void TDirectoryEdit::ButtonClick() {
    const QString chosen = SelectDirectory(this, StartDirectory(text(), FLastChosen));
    if (!chosen.isEmpty()) {
        setText(QDir::toNativeSeparators(chosen));
        FLastChosen = chosen;
    }
    setFocus();
}

void TDirectoryEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        ButtonClick();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace varn
