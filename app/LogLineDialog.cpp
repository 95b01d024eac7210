/*
 * Shows, in a non-modal dialog, the log line that a result line came from, next to that result
 * line and the line's file path and line number. Show fills the read-only boxes, then reads up to
 * kMaxShownBytes of the line again from its file at the stored offset and converts it from the
 * log's code page to UTF-8. It keeps the text in FLine, which CopyText and LogLineText both return
 * from. A read error leaves FLine empty and shows the error's message in the note label instead.
 */
#include "LogLineDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CodePage.h"
#include "Errors.h"
#include "RawLine.h"
#include "SearchWorker.h"

namespace varn {

TLogLineDialog::TLogLineDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LogLineDialog"));
    setWindowTitle(QStringLiteral("Log Line \u2014 Varn Worker"));
    setModal(false);
    ResultBox = new QLineEdit(this);
    FileBox = new QLineEdit(this);
    LineNumberBox = new QLineEdit(this);
    // Read-only boxes still let the user select and copy their text.
    for (QLineEdit* box : {ResultBox, FileBox, LineNumberBox}) box->setReadOnly(true);
    LineBox = new QPlainTextEdit(this);
    LineBox->setReadOnly(true);
    // Columns run on without blanks; a line break anywhere keeps the rows full.
    LineBox->setWordWrapMode(QTextOption::WrapAnywhere);
    NoteLabel = new QLabel(this);
    NoteLabel->setWordWrap(true);
    NoteLabel->setTextFormat(Qt::PlainText);
    // Stays hidden until Show has a note to give.
    NoteLabel->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    CopyButton = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    CopyButton->setToolTip(QStringLiteral("Copies \"PATH:LINE\" and the log line"));
    // As the default button, Copy is what Enter presses.
    CopyButton->setDefault(true);
    connect(CopyButton, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(CopyText()); });
    // Close and Escape close the dialog, so the same dialog can be shown again for another line.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Result:"), ResultBox);
    fields->addRow(QStringLiteral("&File:"), FileBox);
    fields->addRow(QStringLiteral("Line &number:"), LineNumberBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(LineBox, 1);
    layout->addWidget(NoteLabel);
    layout->addWidget(buttons);
    resize(720, 240);
}

void TLogLineDialog::Show(const TStoredOrigin& origin, const QString& resultLine) {
    ResultBox->setText(resultLine);
    // Puts the cursor at the start, so a long text shows its beginning rather than its end.
    ResultBox->setCursorPosition(0);
    FileBox->setText(FromFileSystemText(origin.Path));
    FileBox->setCursorPosition(0);
    LineNumberBox->setText(QString::number(origin.LineNumber));
    QString note;
    try {
        // The read starts at the line's stored offset and stops after kMaxShownBytes; raw.Whole is
        // false when the line went on past that.
        const TRawLine raw = ReadRawLine(origin.Path, origin.Offset, kMaxShownBytes);
        FLine = QString::fromStdString(LogCodePage().ToUtf8(raw.Bytes));
        // With kMaxShownBytes at 64 * 1024, the note says 64 KiB.
        if (!raw.Whole) note = QStringLiteral("The line is longer: its first %1 KiB are shown.").arg(kMaxShownBytes / 1024);
    } catch (const ELogError& e) {
        // An empty FLine makes Copy give only "PATH:LINE" and makes LogLineText return empty.
        FLine.clear();
        note = QString::fromStdString(DescribeError(e, LogCodePage()).Message);
    }
    LineBox->setPlainText(FLine);
    NoteLabel->setText(note);
    NoteLabel->setVisible(!note.isEmpty());
    // Raising and activating the window brings it to the front even when it was already open
    // behind another window.
    show();
    raise();
    activateWindow();
    CopyButton->setFocus();
}

QString TLogLineDialog::CopyText() const {
    const QString place = FileBox->text() + u':' + LineNumberBox->text();
    return FLine.isEmpty() ? place : place + u'\n' + FLine;
}

QString TLogLineDialog::LogLineText() const { return FLine; }

}  // namespace varn
