/*
 * Runs a log search from the form on a worker and shows its records in a table, with the selected
 * record's log lines beside it, and sums up partners in a second tab only when that tab is looked
 * at. Start checks the form, replaces the record store and connects the worker: each batch goes
 * into the store, and a timer turns new records into rows. Finished freezes the elapsed time,
 * writes the end text and arms the summary, which is summed on its own thread. A generation
 * counter keeps a summary from an earlier search from being shown. The form, splitters, columns
 * and geometry are saved to the ini file on close and restored on construction.
 */
#include "InvestigationWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "ErrorMessage.h"
#include "Evidence.h"
#include "IniFile.h"
#include "ItemHistoryWindow.h"
#include "PackedRecord.h"
#include "PartnersChart.h"
#include "RecordTableView.h"

namespace varn {

namespace {

// Every key read and written by RestoreSettings and SaveSettings lives in this ini section.
constexpr std::string_view kSection = "Investigation";
// Lines shown above and below a record's own line, so the context box is sized for 2 × 3 + 1 = 7
// lines.
constexpr int kContextLines = 3;
// Must match the order of the addTab calls in the constructor: ShowSummaryWhenSeen compares the
// current tab index with it.
constexpr int kSummaryTab = 1;  // the tabs: the records, the summary
// How often the records a search brings become rows while it runs: each time repaints the
// table, which on a search of many records cost more than taking them.
constexpr int kShowIntervalMs = 250;

// The summary's columns: the engine's partner fields (PartnerSummary.h), captioned.
constexpr const char* kSummaryCaptions[] = {"Partner",   "Trades to", "Trades from", "Store sold to",
                                            "Store bought from", "Picked up", "Warnings", "Adena to",
                                            "Adena from", "First", "Last"};
// ShowSummary fills the name into column 0, eight counts into columns 1–8 and First and Last into
// the last two, so 1 + 8 + 2 = 11 columns.
constexpr int kSummaryColumns = static_cast<int>(std::size(kSummaryCaptions));
// Keeps the captions in step with the engine's field list; a field added on one side only stops
// the build.
static_assert(std::size(kSummaryCaptions) == std::size(kPartnerFields));

// What the chart draws of a partner: items (lines) and adena each way.
TPartnerTotals ChartTotals(const TPartnerRow& row) {
    // Trades to 2, store sold to 3 and picked up 1 give ItemsTo 6; trades from 4 and store bought
    // from 0 give ItemsFrom 4, so Lines is 10.
    TPartnerTotals totals;
    totals.ItemsTo = row.TradesTo + row.StoreSoldTo + row.PickedUp;
    totals.ItemsFrom = row.TradesFrom + row.StoreBoughtFrom;
    totals.AdenaTo = row.AdenaTo;
    totals.AdenaFrom = row.AdenaFrom;
    totals.Lines = totals.ItemsTo + totals.ItemsFrom;
    return totals;
}

// The folder a record's history or duplicates window searches: its search's, or with several
// folders or sub-folders, the folder of its file.
std::optional<std::string> RecordFolder(const TRecordStore& store, qint64 record) {
    // The request that found the record; with none known, neither window can be opened.
    const TSearchRequest* search = store.Parameters(record);
    if (!search) return std::nullopt;
    // One folder searched without sub-folders: that folder is the record's. Otherwise the record's
    // file decides: with Recursive on, a record from "logs/2/a.log" gives the absolute path of
    // "logs/2".
    if (search->MoreDirs.empty() && !search->Recursive) return search->Dir;
    const auto origin = store.Origin(record);
    if (!origin) return std::nullopt;
    return ToFileSystemText(QFileInfo(FromFileSystemText(origin->Path)).absolutePath());
}

// 1 gives "Directory" and 2 gives "Directory2", so the first key has no number.
std::string DirectoryKey(int i) { return i == 1 ? std::string("Directory") : "Directory" + std::to_string(i); }

// An error as the status line shows it: the message, then why and where, on one line, each
// set apart ("Unable to write to PATH — Permission denied").
QString OneLine(const TErrorMessage& error) {
    const QString apart = QStringLiteral(" — ");
    // The detail's own line breaks become the same separator, so a two-line detail gives "Text —
    // first — second".
    return error.Detail.isEmpty() ? error.Text : error.Text + apart + QString(error.Detail).replace(u'\n', apart);
}

// Milliseconds as seconds with one decimal: 1234 gives "1.2 s".
QString Elapsed(qint64 ms) { return QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1); }

// A number the table sorts as a number.
QTableWidgetItem* NumberItem(qint64 value) {
    // Stored as a number rather than text, so 10 sorts after 9 and not before it.
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A cell shown as its text and sorted by a key of its own: a name where varn-logsearch lists
// it (a text comparison differs between platforms), a date and time in time order (its
// text is day first).
class TKeyedItem : public QTableWidgetItem {
public:
    // The sort key is kept in the user role, apart from the displayed text.
    static constexpr int kSortKeyRole = Qt::UserRole;
    TKeyedItem(const QString& text, const QVariant& key) : QTableWidgetItem(text) { setData(kSortKeyRole, key); }
    bool operator<(const QTableWidgetItem& other) const override {
        // Rows compare by their keys only; the displayed text plays no part in sorting.
        return QVariant::compare(data(kSortKeyRole), other.data(kSortKeyRole)) == QPartialOrdering::Less;
    }
};

// "DD/MM/YYYY HH:MM:SS" as "YYYY/MM/DD HH:MM:SS", which sorts as text in time order.
QTableWidgetItem* DateTimeItem(const std::string& dateTime) {
    const QString text = QString::fromStdString(dateTime);
    // The year (characters 6–9), month (3–4) and day (0–1) are put first, and the rest from index
    // 10 on is kept. A text shorter than 10 characters is its own key.
    const QString key = text.size() >= 10 ? text.mid(6, 4) + u'/' + text.mid(3, 2) + u'/' + text.left(2) + text.mid(10) : text;
    return new TKeyedItem(text, key);
}

QPlainTextEdit* ReadOnlyText(QWidget* parent, int lines) {
    // Used for the evidence boxes: read-only and unwrapped, so a log line stays one line and
    // scrolls sideways.
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines, and the scroll bar a long log line brings.
    edit->setMinimumHeight(edit->fontMetrics().lineSpacing() * lines + 12 + edit->horizontalScrollBar()->sizeHint().height());
    return edit;
}

}  // namespace

// An empty folder gives an empty list, not a list holding one blank entry.
TFormValues FormValuesOf(const QString& dir, const QString& nickName, const QString& itemTypes,
                         const TReportOptions& report) {
    return {.Directories = dir.isEmpty() ? QStringList() : QStringList{dir}, .NickName = nickName, .ItemTypes = itemTypes,
            .Report = report};
}

// FTuning and FHistoryTuning start as copies of the same tuning and then differ only in Records.
TInvestigationWindow::TInvestigationWindow(const TFormValues* values, const TSearchTuning& tuning)
    : FTuning(tuning), FStore(std::make_unique<TRecordStore>()), FHistoryTuning(tuning) {
    // The window's own searches deliver records, which the store and table need.
    FTuning.Records = true;
    FHistoryTuning.Records = false;
    // Closing deletes the window, so the destructor runs right after closeEvent; FSettingsSaved
    // keeps it from saving twice.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Investigation \u2014 Varn Worker"));
    auto* layout = new QVBoxLayout(this);

    Form = new TInvestigationForm(this);
    auto* buttons = new QHBoxLayout;
    StartButton = new QPushButton(QStringLiteral("&Start"), this);
    // Enter in the window presses Start.
    StartButton->setDefault(true);
    StopButton = new QPushButton(QStringLiteral("S&top"), this);
    // Enabled only while a search runs; Start and SearchFinished switch the two buttons over.
    StopButton->setEnabled(false);
    ExportButton = new QPushButton(QStringLiteral("&Export"), this);
    auto* exportMenu = new QMenu(ExportButton);
    exportMenu->addAction(QStringLiteral("Records as &TSV\u2026"), this, [this] { Export(TExportFormat::Tsv); });
    exportMenu->addAction(QStringLiteral("Records as &JSON Lines\u2026"), this, [this] { Export(TExportFormat::JsonLines); });
    exportMenu->addAction(QStringLiteral("The &report text\u2026"), this, [this] { Export(TExportFormat::Report); });
    ExportButton->setMenu(exportMenu);
    buttons->addWidget(StartButton);
    buttons->addWidget(StopButton);
    buttons->addStretch();
    buttons->addWidget(ExportButton);
    layout->addWidget(Form);
    layout->addLayout(buttons);

    Tabs = new QTabWidget(this);
    Tabs->addTab(MakeRecordsTab(), QStringLiteral("&Records"));
    Tabs->addTab(MakeSummaryTab(), QStringLiteral("S&ummary"));
    // The summary is only built when its tab becomes current.
    connect(Tabs, &QTabWidget::currentChanged, this, &TInvestigationWindow::ShowSummaryWhenSeen);
    layout->addWidget(Tabs, 1);
    StatusLine = new QLabel(this);
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(StatusLine);

    connect(StartButton, &QPushButton::clicked, this, &TInvestigationWindow::Start);
    connect(StopButton, &QPushButton::clicked, this, &TInvestigationWindow::Stop);
    connect(Form, &TInvestigationForm::StartRequested, this, &TInvestigationWindow::Start);
    // The export runs in the background; its end, success or error, is reported on the status
    // line.
    connect(&FExport, &TRecordExport::Finished, this, [this](const QString& path, const TErrorMessage& error) {
        StatusLine->setText(error.Text.isEmpty() ? QStringLiteral("Exported to %1").arg(QDir::toNativeSeparators(path))
                                                 : OneLine(error));
    });
    // A filter may finish later than it is set, so the status line is refreshed again when the
    // model reports it applied.
    connect(&FModel, &TRecordTableModel::FilterApplied, this, &TInvestigationWindow::UpdateStatus);
    FShowTimer.setInterval(kShowIntervalMs);
    connect(&FShowTimer, &QTimer::timeout, this, &TInvestigationWindow::ShowNewRecords);
    // The model starts on an empty store, so the table and status line work before any search.
    FModel.SetStore(FStore.get());
    resize(1100, 760);
    // Saved settings come first; values passed by the opener then override the form.
    RestoreSettings();
    if (values) Form->SetValues(*values);
    // With the empty store this shows "0 records, 0 warnings".
    UpdateStatus();
}

TInvestigationWindow::~TInvestigationWindow() {
    // closeEvent usually saved already; this covers a window destroyed without being closed.
    if (!FSettingsSaved) SaveSettings();
    FWorker.reset();  // stops the search and waits for its thread
    // Assigning an empty jthread asks the summary thread to stop and waits for it.
    FSummaryThread = {};
    // The model lets go of the store before the store is destroyed, so it never reads a deleted
    // store.
    FModel.SetStore(nullptr);
    FStore.reset();  // removes the spool files
}

// Builds the filters, the records table and the evidence pane beside it, in a splitter.
QWidget* TInvestigationWindow::MakeRecordsTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    auto* filters = new QHBoxLayout;
    FilterText = new QLineEdit(tab);
    FilterText->setPlaceholderText(QStringLiteral("Filter: text in any column"));
    FilterText->setClearButtonEnabled(true);
    WarningsOnly = new QCheckBox(QStringLiteral("&Warnings only"), tab);
    KindFilter = new QComboBox(tab);
    KindFilter->addItem(QStringLiteral("Every action"));
    // Index 0 is "Every action" and index k + 1 is kind k; ApplyFilter subtracts one to get the
    // kind back.
    for (int kind = 0; kind < kActionKinds; ++kind) KindFilter->addItem(ActionKindName(static_cast<TActionKind>(kind)));
    filters->addWidget(FilterText, 1);
    filters->addWidget(WarningsOnly);
    filters->addWidget(KindFilter);
    layout->addLayout(filters);
    // The text filter runs on Enter, or when the box is cleared, not on every keystroke.
    connect(FilterText, &QLineEdit::returnPressed, this, &TInvestigationWindow::ApplyFilter);
    connect(FilterText, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) ApplyFilter();
    });
    connect(WarningsOnly, &QCheckBox::toggled, this, &TInvestigationWindow::ApplyFilter);
    connect(KindFilter, &QComboBox::currentIndexChanged, this, &TInvestigationWindow::ApplyFilter);

    RecordsSplitter = new QSplitter(Qt::Horizontal, tab);
    Table = new TRecordTableView(RecordsSplitter);
    FModel.ShowIn(*Table);
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);
    Table->horizontalHeader()->setSectionsMovable(true);
    // A column dragged wider or narrower, or fitted by a double click on its edge, keeps the
    // width the user gave it: the rows that come are not fitted to any more.
    connect(Table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // sectionResized also fires when code fits or restores columns; only a resize with a mouse
        // button down, outside FitColumnsToRowsInSight, counts as the user's.
        if (!FFittingColumns && QGuiApplication::mouseButtons() != Qt::NoButton) FColumnsSetByUser = true;
    });
    connect(Table->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            [this] { FColumnsSetByUser = true; });
    Table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Table->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, &TInvestigationWindow::ColumnMenu);
    auto* copy = new QAction(QStringLiteral("&Copy Rows as TSV"), Table);
    copy->setShortcut(QKeySequence::Copy);
    // Copy answers only while the table has focus, so Ctrl+C in the filter box still copies its
    // text.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TInvestigationWindow::CopyRows);
    Table->addAction(copy);
    // Moving the current row, by mouse or keys, refreshes the evidence pane.
    connect(Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TInvestigationWindow::ShowEvidence);

    auto* evidence = new QWidget(RecordsSplitter);
    auto* evidenceLayout = new QVBoxLayout(evidence);
    evidenceLayout->setContentsMargins(0, 0, 0, 0);
    EvidenceFile = new QLabel(QStringLiteral("Select a row to see its log line."), evidence);
    EvidenceFile->setWordWrap(true);
    EvidenceFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Four lines in view; a record with more columns scrolls.
    EvidenceColumns = ReadOnlyText(evidence, 4);  // scrolls to the rest
    EvidenceContext = ReadOnlyText(evidence, 2 * kContextLines + 1);
    // The drop's place and line keep their room for every row, warning or not: shown only
    // for a warning, they grew the window under the user's hand. The place is one line,
    // whole in its tooltip.
    DropFile = new QLabel(evidence);
    DropFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An ignored horizontal policy lets a long path be cut off instead of widening the pane.
    DropFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    DropFile->setMinimumHeight(DropFile->fontMetrics().height());
    DropLine = ReadOnlyText(evidence, 2);
    // Fixed at its two-line minimum, so the box never grows with the window.
    DropLine->setMaximumHeight(DropLine->minimumHeight());
    HistoryButton = new QPushButton(QStringLiteral("&History of item"), evidence);
    HistoryButton->setEnabled(false);
    DuplicatesButton = new QPushButton(QStringLiteral("&Duplicates in this folder"), evidence);
    DuplicatesButton->setEnabled(false);
    evidenceLayout->addWidget(EvidenceFile);
    evidenceLayout->addWidget(new QLabel(QStringLiteral("Its columns:"), evidence));
    evidenceLayout->addWidget(EvidenceColumns, 2);
    evidenceLayout->addWidget(new QLabel(QStringLiteral("In its file:"), evidence));
    evidenceLayout->addWidget(EvidenceContext, 1);
    evidenceLayout->addWidget(DropFile);
    evidenceLayout->addWidget(DropLine);
    auto* windowButtons = new QHBoxLayout;
    windowButtons->addWidget(HistoryButton);
    windowButtons->addWidget(DuplicatesButton);
    evidenceLayout->addLayout(windowButtons);
    // The windows open over the folder of the row's file, as from the result box's menu.
    const auto currentRecord = [this]() -> std::optional<qint64> {
        const QModelIndex current = Table->currentIndex();
        if (!current.isValid()) return std::nullopt;
        return FModel.RecordOfRow(current.row());
    };
    connect(HistoryButton, &QPushButton::clicked, this, [this, currentRecord] {
        const auto record = currentRecord();
        // The item id is parsed with atoi, so a non-numeric field gives 0; ShowEvidence enables
        // History only for an id above 0.
        if (const auto folder = record ? RecordFolder(*FStore, *record) : std::nullopt)
            FHistoryWindows.OpenItemHistory(*folder, std::atoi(FStore->Fields(*record)[field::ItemId].c_str()));
    });
    connect(DuplicatesButton, &QPushButton::clicked, this, [this, currentRecord] {
        const auto record = currentRecord();
        if (const auto folder = record ? RecordFolder(*FStore, *record) : std::nullopt)
            FHistoryWindows.OpenDuplicates(*folder);
    });
    // The table takes three parts of extra width to the evidence pane's two; RestoreSettings may
    // later replace these sizes.
    RecordsSplitter->setStretchFactor(0, 3);
    RecordsSplitter->setStretchFactor(1, 2);
    RecordsSplitter->setSizes({600, 400});
    layout->addWidget(RecordsSplitter, 1);
    return tab;
}

QWidget* TInvestigationWindow::MakeSummaryTab() {
    // The partners table and the chart share a splitter, whose state is saved as
    // "SummarySplitter".
    SummarySplitter = new QSplitter(Qt::Horizontal, this);
    auto* partners = new QWidget(SummarySplitter);
    auto* partnersLayout = new QVBoxLayout(partners);
    partnersLayout->setContentsMargins(0, 0, 0, 0);
    SummaryNote = new QLabel(partners);
    SummaryNote->setWordWrap(true);
    PartnersTable = new QTableWidget(0, kSummaryColumns, partners);
    QStringList headers;
    for (const char* caption : kSummaryCaptions) headers.append(QString::fromLatin1(caption));
    PartnersTable->setHorizontalHeaderLabels(headers);
    partnersLayout->addWidget(SummaryNote);
    partnersLayout->addWidget(PartnersTable, 1);
    PartnersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TRecordTableModel::UseOneLineRows(*PartnersTable);
    // The header sort uses TKeyedItem keys, which ShowSummary sets to each partner's position in
    // the summary's own order.
    PartnersTable->setSortingEnabled(true);
    PartnersTable->sortByColumn(0, Qt::AscendingOrder);  // by name, as varn-logsearch lists them
    Chart = new TPartnersChart(SummarySplitter);
    SummarySplitter->setSizes({640, 460});
    return SummarySplitter;
}

// Starts a new search, discarding the records, summary and worker of the one before.
void TInvestigationWindow::Start() {
    const std::optional<TSearchRequest> request = Form->Request();
    // Request has already put each problem beside its field.
    if (!request) {
        StatusLine->setText(QStringLiteral("Put right what the form says before Start."));
        return;
    }
    // Destroying the old worker stops it and waits, so no batch of the old search can reach the
    // new store.
    FWorker.reset();
    // A snapshot of what was searched: export file names and the summary note use it even if the
    // form is edited later.
    FSearched = Form->Values();
    // The model is detached while the store is replaced and attached to the new one afterwards.
    FModel.SetStore(nullptr);
    // With nothing fitted yet, the new search's rows fit the columns again.
    FRowsFitted = 0;
    FStore = std::make_unique<TRecordStore>();
    FStore->BeginSearch(*request);
    FModel.SetStore(FStore.get());
    // A queued summary from the old search carries the old generation and is dropped when it
    // arrives.
    ++FSummaryGeneration;
    FSummaryThread = {};
    FSummary.reset();
    // The names to sum partners for, kept only when the request asks for a summary.
    FPartnersOf = request->Summary ? std::optional(request->Options.NickName) : std::nullopt;
    FSummaryWanted = false;
    // Clears the table and chart and marks them shown, so ShowSummaryWhenSeen does nothing until
    // SearchFinished re-arms it.
    ShowSummary(nullptr);
    // Watch mode changes how warnings are reported while the search runs and how its end is
    // worded.
    FWatching = request->Watch;
    FEnd.clear();
    FElapsedMs = 0;
    FElapsed.start();
    FWorker = std::make_unique<TSearchWorker>(*request, FTuning);
    connect(FWorker.get(), &TSearchWorker::RecordsReady, this, [this](const TRecordBatch& batch) {
        const qint64 first = FStore->Count();
        const qint64 warnings = FStore->Warnings();
        // A batch the store cannot take stops the search; SearchFinished reports the store's
        // failure first.
        if (!FStore->Append(batch)) FWorker->RequestStop();
        FModel.RecordsAppended(first, batch.Records);
        // Only the warnings this batch added are counted: 5 before and 8 after notify of 3.
        if (FWatching && FStore->Warnings() > warnings) NotifyWarnings(FStore->Warnings() - warnings);
        // An empty table shows its first records at once; later batches wait for the timer.
        if (first == 0) ShowNewRecords();  // the first ones at once; the others with the timer
    });
    // Finished ends the search, whether it completed, was stopped or failed.
    connect(FWorker.get(), &TSearchWorker::Finished, this, &TInvestigationWindow::SearchFinished);
    FShowTimer.start();
    StartButton->setEnabled(false);
    StopButton->setEnabled(true);
    UpdateStatus();
}

// Run every 250 ms by the timer while searching, and once more at the end.
void TInvestigationWindow::ShowNewRecords() {
    FModel.ShowNewRows();
    FitColumnsToRowsInSight();
    UpdateStatus();
}

// The columns are fitted to the rows in sight until the rows fill the view: a search's first
// batch may hold a single record, whose texts say little of the widths the next ones need.
// Widths the user set, now or in an earlier session, are kept.
void TInvestigationWindow::FitColumnsToRowsInSight() {
    // A 500-pixel viewport with 24-pixel rows gives 500 / 24 = 20, plus 1 for a partly shown row:
    // 21. The max(1) avoids dividing by zero.
    const int rowsInSight = Table->viewport()->height() / std::max(1, Table->verticalHeader()->defaultSectionSize()) + 1;
    const int rows = std::min(FModel.rowCount(), rowsInSight);
    // Fitting stops for good once the rows fill the view, and never runs over widths restored or
    // set by the user.
    if (FColumnsRestored || FColumnsSetByUser || rows <= FRowsFitted) return;
    FRowsFitted = rows;
    // Qt measures 1,000 rows a column by default: with the first batch of a busy search that
    // is 13,000 texts laid out on the window's thread while the search needs the processor.
    // A column the user fits later (a double click on its edge) is measured as Qt does.
    QHeaderView* header = Table->horizontalHeader();
    // Qt's precision is put back afterwards, so only this fitting is cut short.
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(rowsInSight);
    // Marks the resizes this causes as not the user's.
    FFittingColumns = true;
    Table->resizeColumnsToContents();
    FFittingColumns = false;
    header->setResizeContentsPrecision(precision);
}

void TInvestigationWindow::Stop() {
    // Only asks; the worker's Finished signal then tidies up as for any other end.
    if (FWorker) FWorker->RequestStop();
}

void TInvestigationWindow::SearchFinished(const TSearchEnd& end) {
    // The elapsed time is frozen here; UpdateStatus reads it once FWorker is empty.
    FElapsedMs = FElapsed.elapsed();
    // Deleted once the signal has returned: it is emitted from the worker.
    FWorker.release()->deleteLater();
    FShowTimer.stop();
    FModel.ShowNewRows();
    FitColumnsToRowsInSight();
    StartButton->setEnabled(true);
    StopButton->setEnabled(false);
    // The store's write failure first: the search stopped for it.
    if (const ELogError* failure = FStore->Failure())
        FEnd = QStringLiteral("ended by an error: ") + OneLine(ErrorMessage(*failure, LogCodePage()));
    else if (!end.Message.isEmpty()) FEnd = QStringLiteral("ended by an error: ") + OneLine({end.Message, end.Detail});
    else if (FWatching) FEnd = QStringLiteral("watched until stopped");
    else if (end.Stopped) FEnd = QStringLiteral("stopped");
    else if (!end.NoLogFiles.isEmpty())
        FEnd = QStringLiteral("complete: ") + QString(end.NoLogFiles).replace(u'\n', u' ');
    else FEnd = QStringLiteral("complete");
    FWatching = false;
    // The partners are summed up from the records, and thousands of them take a while to
    // list: not before the tab is looked at.
    FSummaryWanted = FPartnersOf.has_value();
    FSummaryShown = false;
    ShowSummaryNote(FSummaryWanted);
    // When the summary tab is already current, summing starts at once.
    ShowSummaryWhenSeen();
    UpdateStatus();
}

void TInvestigationWindow::UpdateStatus() {
    // Live time while searching, the frozen time afterwards.
    const qint64 ms = FWorker ? FElapsed.elapsed() : FElapsedMs;
    const auto counted = [](qint64 n, const QString& one, const QString& many) {
        // Grouped as the locale does: 12345 gives "12,345 records" in English, and 1 gives the
        // singular.
        return QStringLiteral("%L1 ").arg(n) + (n == 1 ? one : many);
    };
    QString text = counted(FStore->Count(), QStringLiteral("record"), QStringLiteral("records")) + QStringLiteral(", ") +
                   counted(FStore->Warnings(), QStringLiteral("warning"), QStringLiteral("warnings"));
    // With a filter on: "1,204 records, 3 warnings; 17 shown", or "filtering…" while the model
    // works.
    if (FModel.Filter().Active())
        text += FModel.Filtering() ? QStringLiteral("; filtering\u2026")
                                   : QStringLiteral("; %L1 shown").arg(FModel.rowCount());
    if (FWorker) text += QStringLiteral("; searching, %1").arg(Elapsed(ms));
    else if (!FEnd.isEmpty()) text += QStringLiteral("; %1 in %2").arg(FEnd, Elapsed(ms));
    StatusLine->setText(text);
}

void TInvestigationWindow::ApplyFilter() {
    TRecordFilter filter;
    filter.Text = FilterText->text();
    filter.WarningsOnly = WarningsOnly->isChecked();
    // "Every action" sets no kind, so no record is filtered out by kind.
    if (KindFilter->currentIndex() > 0) filter.Kind = static_cast<TActionKind>(KindFilter->currentIndex() - 1);
    FModel.SetFilter(filter);
    UpdateStatus();
}

void TInvestigationWindow::ShowEvidence() {
    const QModelIndex current = Table->currentIndex();
    // The drop place, drop line and buttons are reset first, so a row without them shows nothing
    // left from the row before.
    ShowDropPlace(QString());
    DropLine->clear();
    HistoryButton->setEnabled(false);
    HistoryButton->setText(QStringLiteral("&History of item"));
    DuplicatesButton->setEnabled(false);
    if (!current.isValid()) return;
    const qint64 record = FModel.RecordOfRow(current.row());
    const auto origin = FStore->Origin(record);
    // A record with no stored origin leaves both buttons disabled.
    if (!origin) return;
    // Only needs the record's file, so it is enabled even for a record without an item id.
    DuplicatesButton->setEnabled(true);
    const QString file = FromFileSystemText(origin->Path);
    EvidenceFile->setText(QStringLiteral("%1, line %2").arg(QDir::toNativeSeparators(file)).arg(origin->LineNumber));
    // Up to three lines on each side of the record's line, read from its file at the stored
    // offset; empty when the file cannot be read.
    const std::vector<TContextLine> context = ReadContext(origin->Path, origin->Offset, origin->LineNumber, kContextLines);
    QString around;
    for (const TContextLine& line : context) {
        // The record's own line is marked with a triangle, and its columns fill the box above.
        // Numbers are right-aligned in eight places.
        const QString mark = line.Number == origin->LineNumber ? QStringLiteral("\u25b6") : QStringLiteral(" ");
        around += QStringLiteral("%1 %2  %3\n").arg(mark).arg(line.Number, 8).arg(line.Text);
        if (line.Number == origin->LineNumber) EvidenceColumns->setPlainText(NamedColumns(line.Text).join(u'\n'));
    }
    if (context.empty()) {
        around = QStringLiteral("The file cannot be read.");
        EvidenceColumns->clear();
    }
    EvidenceContext->setPlainText(around);
    const std::vector<std::string> fields = FStore->Fields(record);
    // An id of 0, or one atoi cannot read, leaves History disabled with its plain caption.
    if (const int id = std::atoi(fields[field::ItemId].c_str()); id > 0) {
        HistoryButton->setText(QStringLiteral("&History of item %1").arg(id));
        HistoryButton->setEnabled(true);
    }
    // Only warnings go on to show the drop they refer to.
    if (!TRecordFlags::Warning(FStore->Flags(record))) return;
    // As the search found it; a search that gave none is looked for among the records.
    std::optional<TStoredOrigin> dropOrigin = FStore->DropOrigin(record);
    if (!dropOrigin)
        if (const std::optional<qint64> drop = DropOfWarning(*FStore, record)) dropOrigin = FStore->Origin(*drop);
    if (!dropOrigin) {
        ShowDropPlace(QStringLiteral("The drop this warning refers to is not among these records."));
        return;
    }
    ShowDropPlace(QStringLiteral("The drop it refers to: %1, line %2")
                      .arg(QDir::toNativeSeparators(FromFileSystemText(dropOrigin->Path)))
                      .arg(dropOrigin->LineNumber));
    // Zero context lines gives just the drop's own line.
    const auto dropLines = ReadContext(dropOrigin->Path, dropOrigin->Offset, dropOrigin->LineNumber, 0);
    DropLine->setPlainText(dropLines.empty() ? QStringLiteral("The file cannot be read.") : dropLines.front().Text);
}

void TInvestigationWindow::ShowDropPlace(const QString& text) {
    DropFile->setText(text);
    DropFile->setToolTip(text);
}

void TInvestigationWindow::ShowSummary(const TPartnerSummary* summary) {
    // With sorting on, setItem would move rows as they were filled and later cells would land in
    // the wrong row.
    PartnersTable->setSortingEnabled(false);
    // Clears the previous partners; a null summary leaves the table and chart empty.
    PartnersTable->setRowCount(0);
    std::map<QString, TPartnerTotals> chart;
    if (summary) {
        const TCodePage& codePage = LogCodePage();
        const std::vector<const TPartnerRow*> rows = summary->Rows();
        PartnersTable->setRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            const TPartnerRow& partner = *rows[static_cast<std::size_t>(row)];
            // Names are kept in the log's code page and converted for display.
            const QString name = QString::fromStdString(codePage.ToUtf8(partner.Name));
            // Same order as the captions from "Trades to" to "Adena from", so column 1 + i holds
            // counts[i].
            const qint64 counts[] = {partner.TradesTo,  partner.TradesFrom, partner.StoreSoldTo, partner.StoreBoughtFrom,
                                     partner.PickedUp,  partner.Warnings,   partner.AdenaTo,     partner.AdenaFrom};
            // The key is the row's position in the summary's order, so sorting by name gives the
            // summary's order back.
            PartnersTable->setItem(row, 0, new TKeyedItem(name, row));  // the summary lists them by name
            for (int i = 0; i < static_cast<int>(std::size(counts)); ++i) PartnersTable->setItem(row, 1 + i, NumberItem(counts[i]));
            PartnersTable->setItem(row, kSummaryColumns - 2, DateTimeItem(partner.First));
            PartnersTable->setItem(row, kSummaryColumns - 1, DateTimeItem(partner.Last));
            // The chart gets the same partners by name, with their totals folded as ChartTotals
            // does.
            chart[name] = ChartTotals(partner);
        }
    }
    PartnersTable->setSortingEnabled(true);
    PartnersTable->resizeColumnsToContents();
    ShowSummaryNote(summary != nullptr);
    Chart->SetPartners(chart);
    // Keeps ShowSummaryWhenSeen from rebuilding the table each time the tab is shown.
    FSummaryShown = true;
}

void TInvestigationWindow::ShowSummaryWhenSeen() {
    // Runs when the tab is changed and when a search or summing ends; it acts only while the
    // summary tab is current.
    if (FSummaryShown || Tabs->currentIndex() != kSummaryTab) return;
    // Nothing was asked for, or the summing is done: the table shows what there is, and a null
    // summary leaves it empty with the note.
    if (!FSummaryWanted || FSummary) return ShowSummary(FSummary.get());
    // Nothing new starts while SummaryPending() holds; the running thread's queued result calls
    // back here.
    if (SummaryPending()) return;
    SummaryNote->setText(QStringLiteral("Summing up the partners\u2026"));
    SummaryNote->setVisible(true);
    // On a thread of its own, from the store's records as they are now (the search is over).
    FSummaryThread = std::jthread([this, generation = FSummaryGeneration, source = TExportSource::Of(*FStore),
                                   names = *FPartnersOf](std::stop_token stop) {
        auto summary = std::make_shared<TPartnerSummary>(names, source.Context.CodePage);
        QString error;
        // Each packed record is unpacked and added; returning true goes on to the next.
        if (source.Spool && !ForEachPackedRecord(*source.Spool, source.Bytes, [&](std::string_view packed) {
                summary->Add(UnpackRecord(packed));
                return true;
            }, error, stop))
            return;  // stopped: a new search or the window's end
        // Queued to the window's thread, where the summary is stored and shown.
        QMetaObject::invokeMethod(this, [this, generation, summary = std::move(summary)]() mutable {
            // A result from before the last Start is dropped, since Start moved the generation on.
            if (generation != FSummaryGeneration) return;  // a new search's
            // The thread has done its work once it posts this, so the join waits only for it to
            // return.
            FSummaryThread.join();
            FSummary = std::move(summary);
            // FSummary is now set, so this call shows it if the tab is still current.
            ShowSummaryWhenSeen();
        }, Qt::QueuedConnection);
    });
}

void TInvestigationWindow::ShowSummaryNote(bool summed) {
    // The engine sums the partners of named characters only, as varn-logsearch --summary does.
    const bool named = !FSearched.NickName.trimmed().isEmpty() && FSearched.ItemIds.trimmed().isEmpty();
    // The note shows only when there is no summary and the search was not by names alone.
    SummaryNote->setText(summed || named ? QString()
                                         : QStringLiteral("The summary is of the partners of the characters searched: "
                                                          "give their nicknames (not item ids)."));
    SummaryNote->setVisible(!SummaryNote->text().isEmpty());
}

void TInvestigationWindow::NotifyWarnings(qint64 warnings) {
    // A window in use needs no notice.
    if (isActiveWindow()) return;
    const QString text = warnings == 1 ? QStringLiteral("A new warning in the watched logs")
                                       : QStringLiteral("%L1 new warnings in the watched logs").arg(warnings);
    // The signal goes out even where no tray exists.
    emit WarningsNotified(text);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    // The tray icon is made on the first notice and kept for later ones; clicking its message
    // brings the window forward.
    if (!FTray) {
        FTray = new QSystemTrayIcon(windowIcon(), this);
        connect(FTray, &QSystemTrayIcon::messageClicked, this, [this] {
            raise();
            activateWindow();
        });
    }
    FTray->show();
    FTray->showMessage(windowTitle(), text, QSystemTrayIcon::Warning);
}

void TInvestigationWindow::CopyRows() {
    QList<int> rows;
    // Copies every selected row, in the order the selection model lists them.
    for (const QModelIndex& index : Table->selectionModel()->selectedRows()) rows.append(index.row());
    // Nothing is selected, nothing is copied; the model's TSV bytes are UTF-8.
    if (!rows.isEmpty()) QApplication::clipboard()->setText(QString::fromUtf8(FModel.RowsAsTsv(rows)));
}

void TInvestigationWindow::ColumnMenu(const QPoint& at) {
    QMenu menu(this);
    QHeaderView* header = Table->horizontalHeader();
    // One checkable entry per model column, checked while it is shown; the choice is kept with the
    // header's saved state.
    for (int column = 0; column < TRecordTableModel::kColumns; ++column) {
        QAction* action = menu.addAction(FModel.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        connect(action, &QAction::toggled, header, [header, column](bool shown) { header->setSectionHidden(column, !shown); });
    }
    // The menu is modal and opens where the header was clicked.
    menu.exec(header->mapToGlobal(at));
}

// Writes at once on this thread and returns the error as one line, or an empty string on success.
QString TInvestigationWindow::ExportTo(TExportFormat format, const QString& path) {
    const std::optional<ELogError> failure = TRecordExport::Write(format, TExportSource::Of(*FStore), path);
    return failure ? OneLine(ErrorMessage(*failure, LogCodePage())) : QString();
}

void TInvestigationWindow::Export(TExportFormat format) {
    // The proposed name comes from what was searched, not from the form as it is now.
    const QString proposed = ExportFileName(FSearched.NickName, FSearched.ItemIds, format, QDate::currentDate());
    static constexpr const char* kFilters[] = {"Report text (*.txt)", "Tab-separated records (*.tsv)",
                                               "JSON Lines records (*.jsonl)"};
    // kFilters is indexed by the format's value, so its order follows TExportFormat.
    const QString path = GetSaveFileName(this, QStringLiteral("Export"), {}, proposed,
                                         QString::fromLatin1(kFilters[static_cast<int>(format)]));
    // A cancelled dialog gives an empty path.
    if (path.isEmpty()) return;
    StatusLine->setText(QStringLiteral("Exporting\u2026"));
    // Runs in the background; the Finished handler in the constructor replaces "Exporting…".
    FExport.Start(format, TExportSource::Of(*FStore), path);
}

void TInvestigationWindow::closeEvent(QCloseEvent* event) {
    // Marks settings saved, so the destructor that follows does not save again.
    SaveSettings();
    // The search and summary threads stop before the history windows close.
    FWorker.reset();
    FSummaryThread = {};
    FHistoryWindows.CloseAll();
    QWidget::closeEvent(event);
}

void TInvestigationWindow::RestoreSettings() {
    const TIniFile ini(DefaultIniFilePath());
    // Byte states are stored as base64 text; a missing key gives an empty array.
    const auto bytes = [&](std::string_view key) {
        return QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString(kSection, key, {})));
    };
    const auto text = [&](std::string_view key) { return QString::fromStdString(ini.ReadString(kSection, key, {})); };
    // Only "1" is on; a missing key reads "0", so off.
    const auto flag = [&](std::string_view key) { return ini.ReadString(kSection, key, "0") == "1"; };
    // An empty geometry is skipped, leaving the default 1100 × 760 size.
    if (const QByteArray geometry = bytes("Geometry"); !geometry.isEmpty()) restoreGeometry(geometry);
    RecordsSplitter->restoreState(bytes("RecordsSplitter"));
    SummarySplitter->restoreState(bytes("SummarySplitter"));
    // True only when a header state was restored; automatic fitting then leaves the widths alone.
    FColumnsRestored = Table->horizontalHeader()->restoreState(bytes("Columns"));
    // The fields in declaration order; the folders and report options are filled below.
    TFormValues values{{}, text("NickName"), text("ItemIds"), text("ItemTypes"), text("From"), text("To"), {},
                       text("AdenaMinutes"), flag("Recursive"), flag("Archives"), flag("SkipBadLines"), flag("Watch")};
    // "Directory", then "Directory2", "Directory3"… up to the first missing.
    for (int i = 1;; ++i) {
        const QString dir = text(DirectoryKey(i));
        if (dir.isEmpty()) break;
        values.Directories.append(dir);
    }
    // One character per report option, in the order of the flags below; with no key all six are
    // on.
    const std::string options = ini.ReadString(kSection, "Options", "111111");
    bool* flags[] = {&values.Report.DropGet, &values.Report.DeletedDeposit, &values.Report.BuySell,
                     &values.Report.TradeStore, &values.Report.Related, &values.Report.GetAdena};
    // Only '0' turns an option off, and missing characters leave it on: "10" turns DeletedDeposit
    // off and every other option on.
    for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = i >= options.size() || options[i] != '0';
    Form->SetValues(values);
}

void TInvestigationWindow::SaveSettings() {
    // Set first, so even a failed save is not tried again by the destructor.
    FSettingsSaved = true;
    try {
        TIniFile ini(DefaultIniFilePath());
        const auto bytes = [&](std::string_view key, const QByteArray& value) {
            ini.WriteString(kSection, key, value.toBase64().toStdString());
        };
        const auto text = [&](std::string_view key, const QString& value) { ini.WriteString(kSection, key, value.toStdString()); };
        bytes("Geometry", saveGeometry());
        bytes("RecordsSplitter", RecordsSplitter->saveState());
        bytes("SummarySplitter", SummarySplitter->saveState());
        bytes("Columns", Table->horizontalHeader()->saveState());
        const TFormValues values = Form->Values();
        // As many keys as folders now; those of a longer list before go.
        for (int i = 1; i <= values.Directories.size() || !ini.ReadString(kSection, DirectoryKey(i), {}).empty(); ++i)
            text(DirectoryKey(i), i <= values.Directories.size() ? values.Directories[i - 1] : QString());
        text("NickName", values.NickName);
        text("ItemIds", values.ItemIds);
        text("ItemTypes", values.ItemTypes);
        text("From", values.From);
        text("To", values.To);
        text("AdenaMinutes", values.AdenaMinutes);
        for (const auto& [key, on] : {std::pair{"Recursive", values.Recursive}, std::pair{"Archives", values.Archives},
                                      std::pair{"SkipBadLines", values.SkipBadLines}, std::pair{"Watch", values.Watch}})
            ini.WriteString(kSection, key, on ? "1" : "0");
        // Same order as RestoreSettings reads the flags, one '1' or '0' each.
        std::string options;
        for (const bool on : {values.Report.DropGet, values.Report.DeletedDeposit, values.Report.BuySell,
                              values.Report.TradeStore, values.Report.Related, values.Report.GetAdena})
            options += on ? '1' : '0';
        ini.WriteString(kSection, "Options", options);
        // The values written above reach the file here.
        ini.UpdateFile();
    } catch (const ELogError& error) {
        // A failed read or write is shown in a message box instead of being thrown out of
        // closeEvent or the destructor.
        const TErrorMessage message = ErrorMessage(error, LogCodePage());
        ShowMessageBox(this, message.Text, message.Detail, QMessageBox::Critical);  // it closes anyway
    }
}

}  // namespace varn
