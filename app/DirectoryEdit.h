#pragma once
// A one-line directory box with a folder button at its right end (Alt+Down does the
// same) that opens the "Select Directory" dialog.
#include <QLineEdit>

namespace varn {

class TDirectoryEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDirectoryEdit(QWidget* parent = nullptr);

    // Where the dialog starts for the box's text: that directory when it exists; for an
    // empty box the directory last chosen in this box, else the root.
    static QString StartDirectory(const QString& text, const QString& lastChosen);

public slots:
    // Shows the dialog; OK replaces the text. Either way the box takes the focus.
    void ButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString FLastChosen;  // the directory last chosen with the dialog during this run
};

}  // namespace varn
