#pragma once
// A one-line directory box with a folder button at its right end (Alt+Down does the
// same) that opens the "Select Directory" dialog. A folder dropped on it (from a file
// manager) takes the place of its text; nothing else can be dropped.
#include <QLineEdit>

class QMimeData;

namespace varn {

class TDirectoryEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDirectoryEdit(QWidget* parent = nullptr);

    // Where the dialog starts for the box's text: that directory when it exists; for an
    // empty box the directory last chosen in this box, else the root.
    static QString StartDirectory(const QString& text, const QString& lastChosen);
    // The folder a drop carries: one local directory, else an empty text.
    static QString DroppedFolder(const QMimeData* data);

public slots:
    // Shows the dialog; OK replaces the text. Either way the box takes the focus.
    void ButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString FLastChosen;  // the directory last chosen with the dialog during this run
};

}  // namespace varn
