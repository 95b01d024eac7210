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

TItemHistoryWindow::TItemHistoryWindow(std::string dir, qint32 itemId, const TSearchTuning& tuning)
    : QWidget(nullptr, Qt::Window), FDir(std::move(dir)), FItemId(itemId) {
    setObjectName(QStringLiteral("ItemHistoryWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Item %1 \u2014 Varn Worker").arg(itemId));
    Heading = new QLabel(QStringLiteral("Every line of item %1 in %2, by any character:")
                             .arg(itemId)
                             .arg(FromFileSystemText(FDir)),
                         this);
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

    FResults = std::make_unique<TSearchResults>(*this, *LogResult, *ProgressBar, *SearchState);
    FindBar = FResults->FindBar;
    FResults->SuggestedFileName = [itemId] { return SuggestedFileName(itemId, QDate::currentDate()); };
    connect(FResults.get(), &TSearchResults::ItemHistoryRequested, this, &TItemHistoryWindow::ItemHistoryRequested);
    connect(FResults.get(), &TSearchResults::Finished, StopButton, [this] { StopButton->setEnabled(false); });
    connect(StopButton, &QPushButton::clicked, FResults.get(), &TSearchResults::Stop);
    connect(SaveButton, &QPushButton::clicked, FResults.get(), &TSearchResults::Save);

    TSearchOptions options;
    options.CodePage = LogCodePage();
    options.ItemIds = {itemId};
    FResults->Start({FDir, std::move(options)}, tuning);
    LogResult->setFocus();
}

TItemHistoryWindow::~TItemHistoryWindow() = default;

bool TItemHistoryWindow::SearchRunning() const { return FResults->Running(); }

QString TItemHistoryWindow::SuggestedFileName(qint32 itemId, QDate date) {
    return SafeFileName(QStringLiteral("item_%1").arg(itemId), date);
}

}  // namespace varn
