#include "InvestigationWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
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
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "ErrorMessage.h"
#include "Evidence.h"
#include "IniFile.h"
#include "ItemHistoryWindow.h"
#include "PartnersChart.h"

namespace varn {

namespace {

constexpr std::string_view kSection = "Investigation";
constexpr int kContextLines = 3;

QString Elapsed(qint64 ms) { return QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1); }

// A number the table sorts as a number.
QTableWidgetItem* NumberItem(qint64 value) {
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QPlainTextEdit* ReadOnlyText(QWidget* parent, int lines) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines, and the scroll bar a long log line brings.
    edit->setMinimumHeight(edit->fontMetrics().lineSpacing() * lines + 12 + edit->horizontalScrollBar()->sizeHint().height());
    return edit;
}

}  // namespace

TFormValues FormValuesOf(const QString& dir, const QString& nickName, const QString& itemTypes,
                         const TReportOptions& report) {
    return {dir, nickName, {}, itemTypes, {}, {}, report};
}

TInvestigationWindow::TInvestigationWindow(const TFormValues* values, const TSearchTuning& tuning)
    : FTuning(tuning), FStore(std::make_unique<TRecordStore>()) {
    FTuning.Records = true;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Investigation \u2014 Varn Worker"));
    auto* layout = new QVBoxLayout(this);

    Form = new TInvestigationForm(this);
    auto* buttons = new QHBoxLayout;
    StartButton = new QPushButton(QStringLiteral("&Start"), this);
    StartButton->setDefault(true);
    StopButton = new QPushButton(QStringLiteral("S&top"), this);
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
    layout->addWidget(Tabs, 1);
    StatusLine = new QLabel(this);
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(StatusLine);

    connect(StartButton, &QPushButton::clicked, this, &TInvestigationWindow::Start);
    connect(StopButton, &QPushButton::clicked, this, &TInvestigationWindow::Stop);
    connect(Form, &TInvestigationForm::StartRequested, this, &TInvestigationWindow::Start);
    connect(&FExport, &TRecordExport::Finished, this, [this](const QString& path, const QString& error) {
        StatusLine->setText(error.isEmpty() ? QStringLiteral("Exported to %1").arg(QDir::toNativeSeparators(path)) : error);
    });
    connect(&FModel, &TRecordTableModel::FilterApplied, this, &TInvestigationWindow::UpdateStatus);
    FModel.SetStore(FStore.get());
    resize(1100, 760);
    RestoreSettings();
    if (values) Form->SetValues(*values);
    UpdateStatus();
}

TInvestigationWindow::~TInvestigationWindow() {
    if (!FSettingsSaved) SaveSettings();
    FWorker.reset();  // stops the search and waits for its thread
    FModel.SetStore(nullptr);
    FStore.reset();  // removes the spool files
}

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
    for (int kind = 0; kind < kActionKinds; ++kind) KindFilter->addItem(ActionKindName(static_cast<TActionKind>(kind)));
    filters->addWidget(FilterText, 1);
    filters->addWidget(WarningsOnly);
    filters->addWidget(KindFilter);
    layout->addLayout(filters);
    connect(FilterText, &QLineEdit::returnPressed, this, &TInvestigationWindow::ApplyFilter);
    connect(FilterText, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) ApplyFilter();
    });
    connect(WarningsOnly, &QCheckBox::toggled, this, &TInvestigationWindow::ApplyFilter);
    connect(KindFilter, &QComboBox::currentIndexChanged, this, &TInvestigationWindow::ApplyFilter);

    RecordsSplitter = new QSplitter(Qt::Horizontal, tab);
    Table = new QTableView(RecordsSplitter);
    FModel.ShowIn(*Table);
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);
    Table->horizontalHeader()->setSectionsMovable(true);
    Table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Table->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, &TInvestigationWindow::ColumnMenu);
    auto* copy = new QAction(QStringLiteral("&Copy Rows as TSV"), Table);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TInvestigationWindow::CopyRows);
    Table->addAction(copy);
    connect(Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TInvestigationWindow::ShowEvidence);

    auto* evidence = new QWidget(RecordsSplitter);
    auto* evidenceLayout = new QVBoxLayout(evidence);
    evidenceLayout->setContentsMargins(0, 0, 0, 0);
    EvidenceFile = new QLabel(QStringLiteral("Select a row to see its log line."), evidence);
    EvidenceFile->setWordWrap(true);
    EvidenceFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    EvidenceColumns = ReadOnlyText(evidence, 8);
    EvidenceContext = ReadOnlyText(evidence, 2 * kContextLines + 1);
    DropFile = new QLabel(evidence);
    DropFile->setWordWrap(true);
    DropFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DropLine = ReadOnlyText(evidence, 2);
    DropLine->setMaximumHeight(DropLine->minimumHeight());
    HistoryButton = new QPushButton(QStringLiteral("&History of item"), evidence);
    HistoryButton->setEnabled(false);
    evidenceLayout->addWidget(EvidenceFile);
    evidenceLayout->addWidget(new QLabel(QStringLiteral("Its columns:"), evidence));
    evidenceLayout->addWidget(EvidenceColumns, 2);
    evidenceLayout->addWidget(new QLabel(QStringLiteral("In its file:"), evidence));
    evidenceLayout->addWidget(EvidenceContext, 1);
    evidenceLayout->addWidget(DropFile);
    evidenceLayout->addWidget(DropLine);
    evidenceLayout->addWidget(HistoryButton);
    DropLine->hide();
    connect(HistoryButton, &QPushButton::clicked, this, [this] {
        const QModelIndex current = Table->currentIndex();
        if (!current.isValid()) return;
        const qint64 record = FModel.RecordOfRow(current.row());
        const auto fields = FStore->Fields(record);
        if (const TSearchRequest* search = FStore->Parameters(record))
            OpenItemHistory(search->Dir, std::atoi(fields[field::ItemId].c_str()));
    });
    RecordsSplitter->setStretchFactor(0, 3);
    RecordsSplitter->setStretchFactor(1, 2);
    RecordsSplitter->setSizes({600, 400});
    layout->addWidget(RecordsSplitter, 1);
    return tab;
}

QWidget* TInvestigationWindow::MakeSummaryTab() {
    SummarySplitter = new QSplitter(Qt::Horizontal, this);
    PartnersTable = new QTableWidget(0, 6, SummarySplitter);
    PartnersTable->setHorizontalHeaderLabels({QStringLiteral("Partner"), QStringLiteral("Lines"),
                                              QStringLiteral("Items to"), QStringLiteral("Items from"),
                                              QStringLiteral("Adena to"), QStringLiteral("Adena from")});
    PartnersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PartnersTable->verticalHeader()->hide();
    PartnersTable->setSortingEnabled(true);
    Chart = new TPartnersChart(SummarySplitter);
    return SummarySplitter;
}

void TInvestigationWindow::Start() {
    const std::optional<TSearchRequest> request = Form->Request();
    if (!request) {
        StatusLine->setText(QStringLiteral("Put right what the form says before Start."));
        return;
    }
    FWorker.reset();
    FSearched = Form->Values();
    FModel.SetStore(nullptr);
    FStore = std::make_unique<TRecordStore>(FSearched.NickName);
    FStore->BeginSearch(*request);
    FModel.SetStore(FStore.get());
    ShowSummary();
    FEnd.clear();
    FElapsedMs = 0;
    FElapsed.start();
    FWorker = std::make_unique<TSearchWorker>(*request, FTuning);
    connect(FWorker.get(), &TSearchWorker::LinesReady, this, [this](const TLineBatch& batch) {
        if (!FStore->AppendReport(batch)) FWorker->RequestStop();
    });
    connect(FWorker.get(), &TSearchWorker::RecordsReady, this, [this](const TLineBatch& batch) {
        const qint64 first = FStore->Count();
        if (!FStore->AppendRecords(batch)) FWorker->RequestStop();
        FModel.RecordsAppended(first, batch.Lines);
        if (first == 0 && !FColumnsRestored) Table->resizeColumnsToContents();  // to the first rows
        UpdateStatus();
    });
    connect(FWorker.get(), &TSearchWorker::Finished, this, &TInvestigationWindow::SearchFinished);
    StartButton->setEnabled(false);
    StopButton->setEnabled(true);
    UpdateStatus();
}

void TInvestigationWindow::Stop() {
    if (FWorker) FWorker->RequestStop();
}

void TInvestigationWindow::SearchFinished(const TSearchEnd& end) {
    FElapsedMs = FElapsed.elapsed();
    // Deleted once the signal has returned: it is emitted from the worker.
    FWorker.release()->deleteLater();
    StartButton->setEnabled(true);
    StopButton->setEnabled(false);
    const QString storeError = FStore->ErrorString();
    if (!storeError.isEmpty()) FEnd = QStringLiteral("ended by an error: ") + storeError;
    else if (!end.Message.isEmpty())
        FEnd = QStringLiteral("ended by an error: %1 %2").arg(end.Message, QString(end.Detail).replace(u'\n', u' '));
    else if (end.Stopped) FEnd = QStringLiteral("stopped");
    else if (!end.NoLogFiles.isEmpty())
        FEnd = QStringLiteral("complete: ") + QString(end.NoLogFiles).replace(u'\n', u' ');
    else FEnd = QStringLiteral("complete");
    ShowSummary();
    UpdateStatus();
}

void TInvestigationWindow::UpdateStatus() {
    const qint64 ms = FWorker ? FElapsed.elapsed() : FElapsedMs;
    QString text = QStringLiteral("%L1 records, %L2 warnings").arg(FStore->Count()).arg(FStore->Warnings());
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
    if (KindFilter->currentIndex() > 0) filter.Kind = static_cast<TActionKind>(KindFilter->currentIndex() - 1);
    FModel.SetFilter(filter);
    UpdateStatus();
}

void TInvestigationWindow::ShowEvidence() {
    const QModelIndex current = Table->currentIndex();
    DropFile->clear();
    DropLine->hide();
    HistoryButton->setEnabled(false);
    HistoryButton->setText(QStringLiteral("&History of item"));
    if (!current.isValid()) return;
    const qint64 record = FModel.RecordOfRow(current.row());
    const auto origin = FStore->Origin(record);
    if (!origin) return;
    const QString file = FromFileSystemText(origin->Path);
    EvidenceFile->setText(QStringLiteral("%1, line %2").arg(QDir::toNativeSeparators(file)).arg(origin->LineNumber));
    const std::vector<TContextLine> context = ReadContext(origin->Path, origin->Offset, origin->LineNumber, kContextLines);
    QString around;
    for (const TContextLine& line : context) {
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
    if (const int id = std::atoi(fields[field::ItemId].c_str()); id > 0) {
        HistoryButton->setText(QStringLiteral("&History of item %1").arg(id));
        HistoryButton->setEnabled(true);
    }
    if (!TRecordFlags::Warning(FStore->Flags(record))) return;
    const std::optional<qint64> drop = DropOfWarning(*FStore, record);
    const auto dropOrigin = drop ? FStore->Origin(*drop) : std::nullopt;
    if (!dropOrigin) {
        DropFile->setText(QStringLiteral("The drop this warning refers to is not among these records."));
        return;
    }
    DropFile->setText(QStringLiteral("The drop it refers to: %1, line %2")
                          .arg(QDir::toNativeSeparators(FromFileSystemText(dropOrigin->Path)))
                          .arg(dropOrigin->LineNumber));
    const auto dropLines = ReadContext(dropOrigin->Path, dropOrigin->Offset, dropOrigin->LineNumber, 0);
    DropLine->setPlainText(dropLines.empty() ? QStringLiteral("The file cannot be read.") : dropLines.front().Text);
    DropLine->show();
}

void TInvestigationWindow::ShowSummary() {
    const auto& partners = FStore->Partners();
    PartnersTable->setSortingEnabled(false);
    PartnersTable->setRowCount(static_cast<int>(partners.size()));
    int row = 0;
    for (const auto& [name, totals] : partners) {
        PartnersTable->setItem(row, 0, new QTableWidgetItem(name));
        PartnersTable->setItem(row, 1, NumberItem(totals.Lines));
        PartnersTable->setItem(row, 2, NumberItem(totals.ItemsTo));
        PartnersTable->setItem(row, 3, NumberItem(totals.ItemsFrom));
        PartnersTable->setItem(row, 4, NumberItem(totals.AdenaTo));
        PartnersTable->setItem(row, 5, NumberItem(totals.AdenaFrom));
        ++row;
    }
    PartnersTable->setSortingEnabled(true);
    Chart->SetPartners(partners);
}

void TInvestigationWindow::CopyRows() {
    QList<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedRows()) rows.append(index.row());
    if (!rows.isEmpty()) QApplication::clipboard()->setText(QString::fromUtf8(FModel.RowsAsTsv(rows)));
}

void TInvestigationWindow::ColumnMenu(const QPoint& at) {
    QMenu menu(this);
    QHeaderView* header = Table->horizontalHeader();
    for (int column = 0; column < TRecordTableModel::kColumns; ++column) {
        QAction* action = menu.addAction(FModel.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        connect(action, &QAction::toggled, header, [header, column](bool shown) { header->setSectionHidden(column, !shown); });
    }
    menu.exec(header->mapToGlobal(at));
}

QString TInvestigationWindow::ExportTo(TExportFormat format, const QString& path) {
    const TLineStore& store = format == TExportFormat::Report ? FStore->Report() : FStore->Records();
    return TRecordExport::Write(format, store.Spool().get(), store.ByteSize(), path);
}

void TInvestigationWindow::Export(TExportFormat format) {
    const QString proposed = ExportFileName(FSearched.NickName, FSearched.ItemIds, format, QDate::currentDate());
    static constexpr const char* kFilters[] = {"Report text (*.txt)", "Tab-separated records (*.tsv)",
                                               "JSON Lines records (*.jsonl)"};
    const QString path = GetSaveFileName(this, QStringLiteral("Export"), {}, proposed,
                                         QString::fromLatin1(kFilters[static_cast<int>(format)]));
    if (path.isEmpty()) return;
    const TLineStore& store = format == TExportFormat::Report ? FStore->Report() : FStore->Records();
    StatusLine->setText(QStringLiteral("Exporting\u2026"));
    FExport.Start(format, store.Spool(), store.ByteSize(), path);
}

void TInvestigationWindow::OpenItemHistory(const std::string& dir, qint32 itemId) {
    TSearchTuning tuning = FTuning;
    tuning.Records = false;
    auto* window = new TItemHistoryWindow(dir, itemId, tuning);
    connect(window, &TItemHistoryWindow::ItemHistoryRequested, this, &TInvestigationWindow::OpenItemHistory);
    FHistories.append(window);
    window->show();
}

void TInvestigationWindow::closeEvent(QCloseEvent* event) {
    SaveSettings();
    FWorker.reset();
    for (const QPointer<QWidget>& history : FHistories)
        if (history) history->close();
    QWidget::closeEvent(event);
}

void TInvestigationWindow::RestoreSettings() {
    const TIniFile ini(DefaultIniFilePath());
    const auto bytes = [&](std::string_view key) {
        return QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString(kSection, key, {})));
    };
    const auto text = [&](std::string_view key) { return QString::fromStdString(ini.ReadString(kSection, key, {})); };
    if (const QByteArray geometry = bytes("Geometry"); !geometry.isEmpty()) restoreGeometry(geometry);
    RecordsSplitter->restoreState(bytes("RecordsSplitter"));
    SummarySplitter->restoreState(bytes("SummarySplitter"));
    FColumnsRestored = Table->horizontalHeader()->restoreState(bytes("Columns"));
    TFormValues values{text("Directory"), text("NickName"), text("ItemIds"), text("ItemTypes"), text("From"), text("To"), {}};
    const std::string options = ini.ReadString(kSection, "Options", "111111");
    bool* flags[] = {&values.Report.DropGet, &values.Report.DeletedDeposit, &values.Report.BuySell,
                     &values.Report.TradeStore, &values.Report.Related, &values.Report.GetAdena};
    for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = i >= options.size() || options[i] != '0';
    Form->SetValues(values);
}

void TInvestigationWindow::SaveSettings() {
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
        text("Directory", values.Directory);
        text("NickName", values.NickName);
        text("ItemIds", values.ItemIds);
        text("ItemTypes", values.ItemTypes);
        text("From", values.From);
        text("To", values.To);
        std::string options;
        for (const bool on : {values.Report.DropGet, values.Report.DeletedDeposit, values.Report.BuySell,
                              values.Report.TradeStore, values.Report.Related, values.Report.GetAdena})
            options += on ? '1' : '0';
        ini.WriteString(kSection, "Options", options);
        ini.UpdateFile();
    } catch (const ELogError& error) {
        const TErrorMessage message = ErrorMessage(error, LogCodePage());
        ShowMessageBox(this, message.Text, message.Detail, QMessageBox::Critical);  // it closes anyway
    }
}

}  // namespace varn
