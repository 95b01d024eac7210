#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QSignalBlocker>

#include "CodePage.h"
#include "Dialogs.h"
#include "LogFiles.h"
#include "ResultBox.h"

namespace varn {

namespace {

constexpr int kLogParserPage = 5;
constexpr QPoint kDesignedPlace(299, 280);  // the form's designed place (uic sets no position)

// Box texts reach the parser in the log's code page.
std::string ToCodePage(const QString& text) {
    return LogCodePage().FromUtf8(text.toUtf8().toStdString());
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    // The form is laid out for a narrow 8-point sans font; where the designed one is
    // missing, take one of like width.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("Nimbus Sans")});
    setupUi(this);
    setFixedSize(size());
    CountLinesOfNewBlocks(*LogResult);
    move(kDesignedPlace);  // until the settings restore another place
    const auto report = [this](const QString& text, const QString& detail) {
        ShowMessageBox(this, text, detail, QMessageBox::Critical);
    };
    FormPlacement1 = std::make_unique<TFormPlacement>(*this, report);
    FormStorage1 = std::make_unique<TFormStorage>(*this, *LogOpenDir, report);
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->text().isEmpty()) label->adjustSize();  // labels size to their captions
}

TForm1::~TForm1() {
    FSearch.reset();  // stops the search and waits for its thread
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FSearch) FSearch->RequestStop();  // the program ends without waiting for the run
    QWidget::closeEvent(event);
}

void TForm1::Button5Click() {
    const std::string dir = ToFileSystemText(LogOpenDir->text());
    if (!DirectoryExists(dir)) {
        ShowMessageBox(this, QStringLiteral("Enter the directory with Cached *.log files"));
        return;
    }
    auto parser = std::make_unique<TLogParser>(LogCodePage());
    parser->FDropGet = LogChk1->isChecked();
    parser->FDeletedDeposit = LogChk2->isChecked();
    parser->FBuySell = LogChk3->isChecked();
    parser->FTradeStore = LogChk4->isChecked();
    parser->FRelated = LogChk5->isChecked();
    parser->FGetAdena = LogChk6->isChecked();

    // One search at a time: Start comes back when this one ends, however it ends. A
    // disabled Start hands its focus on (to a check box, which a Space would untick); it
    // gets it back at the end unless the user has moved it meanwhile.
    const bool startHadFocus = Button5->hasFocus();
    Button5->setEnabled(false);
    FFocusAfterStart = startHadFocus ? QApplication::focusWidget() : nullptr;
    FSearch = std::make_unique<TSearchWorker>(
        std::move(parser),
        TSearchRequest{dir, ToCodePage(LogCharName->text()), ToCodePage(LogItemType->text())},
        SearchTuning, this);
    connect(FSearch.get(), &TSearchWorker::LinesReady, this, &TForm1::AppendLines);
    connect(FSearch.get(), &TSearchWorker::RangeChanged, this, [this](int total) {
        // Qt shows a range of 0 to 0 as "busy"; an empty bar is what no files means.
        ProgressBar->setValue(0);
        ProgressBar->setRange(0, total > 0 ? total : 1);
    });
    connect(FSearch.get(), &TSearchWorker::PositionChanged, ProgressBar, &QProgressBar::setValue);
    connect(FSearch.get(), &TSearchWorker::Finished, this, &TForm1::SearchFinished);
}

void TForm1::AppendLines(const QString& lines) { LogResult->appendPlainText(lines); }

void TForm1::SearchFinished(const QString& message, const QString& detail) {
    FSearch.release()->deleteLater();  // we are inside its signal
    Button5->setEnabled(true);
    if (FFocusAfterStart && QApplication::focusWidget() == FFocusAfterStart) Button5->setFocus();
    FFocusAfterStart = nullptr;
    if (!message.isEmpty()) ShowMessageBox(this, message, detail, QMessageBox::Critical);
}

void TForm1::Button6Click() { LogResult->clear(); }

void TForm1::Button4Click() {
    const QString file = GetOpenFileName(this, property("AIOBJOpenDlgTitle").toString(),
                                         property("AIOBJOpenDlgFilter").toString());
    if (!file.isEmpty()) AIOBJFile->setText(file);
}

void TForm1::PageControl1Change() {
    const QSignalBlocker noChangeEvent(PageControl1);
    PageControl1->setCurrentIndex(kLogParserPage);
}

}  // namespace varn
