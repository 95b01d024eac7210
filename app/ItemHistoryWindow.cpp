/*
 * Builds a window that runs one search over a directory and shows its results: either every line
 * of one item id, or the duplicates search. Each public entry point fills a TWhat with a title,
 * heading, request and file-name maker and passes it to the private constructor. That constructor
 * lays out the widgets, builds a TSearchResults over them, forwards its requests and starts the
 * search at once. The window deletes itself when closed.
 */
#include "ItemHistoryWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "FindBar.h"
#include "ResultView.h"
#include "SearchResults.h"

namespace varn {

namespace {

// The request is limited to the one id and decodes logs in LogCodePage(). Item 42 gives ItemIds
// {42}.
TSearchRequest HistoryRequest(const std::string& dir, qint32 itemId) {
    TSearchOptions options;
    options.CodePage = LogCodePage();
    options.ItemIds = {itemId};
    return {dir, std::move(options)};
}

}  // namespace

// The lambda copies itemId because it is called later, at save time, so the date in the suggested
// name is the day of the save, not of the opening.
TItemHistoryWindow::TItemHistoryWindow(std::string dir, qint32 itemId, const TSearchTuning& tuning)
    : TItemHistoryWindow(dir, itemId,
                         {QStringLiteral("Item %1 \u2014 Varn Worker").arg(itemId),
                          QStringLiteral("Every line of item %1 in %2, by any character:")
                              .arg(itemId)
                              .arg(FromFileSystemText(dir)),
                          HistoryRequest(dir, itemId),
                          [itemId] { return SuggestedFileName(itemId, QDate::currentDate()); }},
                         tuning) {}

TItemHistoryWindow* TItemHistoryWindow::Duplicates(std::string dir, const TSearchTuning& tuning) {
    // Apart from the code page, the options are left at their defaults: no ItemIds are set, and
    // the request's third field is true.
    TSearchRequest request{dir, {}, true};
    request.Options.CodePage = LogCodePage();
    const QString heading =
        QStringLiteral("Items in %1 that were somewhere they could not be (a sign to look at, not a proof): "
                       "each item's line before and the conflicting line:")
            .arg(FromFileSystemText(dir));
    // Item id 0 marks this window as the duplicates window, for ItemId(), IsDuplicates() and the
    // object name.
    return new TItemHistoryWindow(dir, 0,
                                  {QStringLiteral("Duplicates \u2014 Varn Worker"), heading, std::move(request),
                                   [] { return SuggestedDuplicatesFileName(QDate::currentDate()); }},
                                  tuning);
}

TItemHistoryWindow::TItemHistoryWindow(std::string dir, qint32 itemId, TWhat what, const TSearchTuning& tuning)
    : QWidget(nullptr, Qt::Window), FDir(std::move(dir)), FItemId(itemId) {
    setObjectName(itemId ? QStringLiteral("ItemHistoryWindow") : QStringLiteral("DuplicatesWindow"));
    // The window deletes itself when closed. That nulls the owner's QPointer, and the destructor
    // then releases FResults.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(what.Title);
    Heading = new QLabel(what.Heading, this);
    Heading->setTextFormat(Qt::PlainText);
    Heading->setWordWrap(true);
    LogResult = new TResultView(this);
    LogResult->setObjectName(QStringLiteral("LogResult"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMaximumWidth(150);
    SearchState = new QLabel(this);
    SearchState->setObjectName(QStringLiteral("SearchState"));
    StopButton = new QPushButton(QStringLiteral("S&top"), this);
    SaveButton = new QPushButton(QStringLiteral("&Save\u2026"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar);
    bottom->addWidget(SearchState, 1);
    bottom->addWidget(StopButton);
    bottom->addWidget(SaveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addWidget(LogResult, 1);
    layout->addLayout(bottom);
    resize(720, 420);

    // FResults is built only after every widget exists, because it keeps references to the view,
    // the bar and the label.
    FResults = std::make_unique<TSearchResults>(*this, *LogResult, *ProgressBar, *SearchState);
    FindBar = FResults->FindBar;
    FResults->SuggestedFileName = std::move(what.SuggestedFileName);
    connect(FResults.get(), &TSearchResults::ItemHistoryRequested, this, &TItemHistoryWindow::ItemHistoryRequested);
    connect(FResults.get(), &TSearchResults::DuplicatesRequested, this, &TItemHistoryWindow::DuplicatesRequested);
    // StopButton is the context object, so this connection goes away with the button.
    connect(FResults.get(), &TSearchResults::Finished, StopButton, [this] { StopButton->setEnabled(false); });
    connect(StopButton, &QPushButton::clicked, FResults.get(), &TSearchResults::Stop);
    connect(SaveButton, &QPushButton::clicked, FResults.get(), &TSearchResults::Save);

    // The search starts inside the constructor, before the caller shows the window. The view then
    // takes focus for keyboard use.
    FResults->Start(std::move(what.Request), tuning);
    LogResult->setFocus();
}

// The destructor is defined here, where TSearchResults is a complete type, as unique_ptr needs.
TItemHistoryWindow::~TItemHistoryWindow() = default;

bool TItemHistoryWindow::SearchRunning() const { return FResults->Running(); }

// Item 42 passes "item_42" and the date to SafeFileName.
QString TItemHistoryWindow::SuggestedFileName(qint32 itemId, QDate date) {
    return SafeFileName(QStringLiteral("item_%1").arg(itemId), date);
}

QString TItemHistoryWindow::SuggestedDuplicatesFileName(QDate date) {
    return SafeFileName(QStringLiteral("duplicates"), date);
}

}  // namespace varn
