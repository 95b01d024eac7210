#pragma once
// "Show Log Line": the log line behind a result line, as the server wrote it (converted to
// UTF-8), with its file and line number, the evidence an investigator cites. Not modal;
// a result box keeps one and shows each line asked for in it.
#include <QDialog>

#include "LineStore.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace varn {

class TLogLineDialog : public QDialog {
    Q_OBJECT
public:
    // A line longer than this shows its first part (the dialog says so).
    static constexpr std::size_t kMaxShownBytes = 64 * 1024;

    explicit TLogLineDialog(QWidget* parent);

    // Reads the line from its file now, shows it below the result line it is behind, and
    // brings the dialog up.
    void Show(const TStoredOrigin& origin, const QString& resultLine);
    // What Copy puts on the clipboard: "PATH:LINE", a line break and the log line.
    QString CopyText() const;
    QString LogLineText() const;  // the log line as shown; empty when it cannot be read

    QLineEdit* ResultBox = nullptr;
    QLineEdit* FileBox = nullptr;
    QLineEdit* LineNumberBox = nullptr;
    QPlainTextEdit* LineBox = nullptr;
    QLabel* NoteLabel = nullptr;  // a line shown in part, or why it cannot be read
    QPushButton* CopyButton = nullptr;

private:
    QString FLine;  // empty when it could not be read
};

}  // namespace varn
