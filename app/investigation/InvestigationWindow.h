#pragma once
// "Investigation — Varn Worker": a resizable window of its own for a case. The form on top,
// the records as a table with a filter and the selected record's evidence beside it, a
// summary of the partners with a chart, export, and a status line. Several may be open;
// closing one stops its search and removes its files. Its size, place, splitters, columns
// and form are kept in a section of their own of the settings file.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "HistoryWindows.h"
#include "InvestigationForm.h"
#include "PartnerSummary.h"
#include "RecordExport.h"
#include "RecordStore.h"
#include "RecordTableModel.h"
#include "SearchWorker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QSplitter;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace varn {

class TPartnersChart;

class TInvestigationWindow : public QWidget {
    Q_OBJECT
public:
    // Restores the form from the settings file, then takes `values` over it when given.
    explicit TInvestigationWindow(const TFormValues* values = nullptr, const TSearchTuning& tuning = {});
    ~TInvestigationWindow() override;

    bool SearchRunning() const { return FWorker != nullptr; }
    // The partners are being summed up for the summary tab.
    bool SummaryPending() const { return FSummaryThread.joinable(); }
    const TRecordStore& Store() const { return *FStore; }
    TRecordTableModel& Model() { return FModel; }
    void Start();
    void Stop();
    // Exports to path at once (the dialog's work without the dialog); the error as the status
    // line shows it, or empty.
    QString ExportTo(TExportFormat format, const QString& path);

    TInvestigationForm* Form = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QTabWidget* Tabs = nullptr;
    QLineEdit* FilterText = nullptr;
    QCheckBox* WarningsOnly = nullptr;
    QComboBox* KindFilter = nullptr;
    QTableView* Table = nullptr;
    QSplitter* RecordsSplitter = nullptr;   // the table | the evidence
    QSplitter* SummarySplitter = nullptr;   // the partners | the chart
    QLabel* EvidenceFile = nullptr;         // "FILE, line N"
    QPlainTextEdit* EvidenceColumns = nullptr;
    QPlainTextEdit* EvidenceContext = nullptr;
    QLabel* DropFile = nullptr;
    QPlainTextEdit* DropLine = nullptr;
    QPushButton* HistoryButton = nullptr;
    QPushButton* DuplicatesButton = nullptr;  // "Duplicates in this folder" of the row's file
    QLabel* SummaryNote = nullptr;  // why there is no summary, when there is none
    QTableWidget* PartnersTable = nullptr;
    TPartnersChart* Chart = nullptr;
    QLabel* StatusLine = nullptr;

    // The history and duplicates windows opened from the evidence pane, closed with this one.
    THistoryWindows& HistoryWindows() { return FHistoryWindows; }

signals:
    // A watch brought warnings while the window was not the active one: the desktop
    // notification's text (shown by the system tray where there is one).
    void WarningsNotified(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* MakeRecordsTab();
    QWidget* MakeSummaryTab();
    void ApplyFilter();
    void ShowEvidence();
    void ShowDropPlace(const QString& text);  // the drop line's file and line, or why there is none
    void ShowSummary(const TPartnerSummary* summary);
    void ShowSummaryWhenSeen();  // the summary tab is the current one: its table is filled
    void ShowSummaryNote(bool summed);  // why there is no summary, when there is none
    void NotifyWarnings(qint64 warnings);
    void UpdateStatus();
    void ShowNewRecords();  // the records taken since the last time become rows
    void FitColumnsToRowsInSight();  // the columns as wide as the rows in view need
    void SearchFinished(const TSearchEnd& end);
    void Export(TExportFormat format);
    void CopyRows();
    void ColumnMenu(const QPoint& at);
    void RestoreSettings();
    void SaveSettings();

    TSearchTuning FTuning;
    std::unique_ptr<TRecordStore> FStore;
    TRecordTableModel FModel;
    std::unique_ptr<TSearchWorker> FWorker;
    TRecordExport FExport;
    QElapsedTimer FElapsed;
    QTimer FShowTimer;  // while a search runs
    qint64 FElapsedMs = 0;
    QString FEnd;            // how the last search ended, for the status line
    std::optional<std::string> FPartnersOf;  // the names the search shown sums partners of
    bool FSummaryWanted = false;  // that search has ended: its summary is to be shown
    std::shared_ptr<const TPartnerSummary> FSummary;  // of the last search, or none yet
    bool FSummaryShown = true;  // in the summary tab
    std::jthread FSummaryThread;  // sums the partners up
    unsigned FSummaryGeneration = 0;  // of the search it sums up
    TFormValues FSearched;   // the form as the search shown was started
    bool FSettingsSaved = false;
    bool FColumnsRestored = false;  // the widths the user left: kept, not fitted to the rows
    bool FColumnsSetByUser = false;  // a column resized by hand in this window: the same
    bool FFittingColumns = false;    // the columns' widths are being set by the fit
    int FRowsFitted = 0;             // the rows of this search the columns were fitted to
    bool FWatching = false;  // the search shown goes on watching its logs
    TSearchTuning FHistoryTuning;
    THistoryWindows FHistoryWindows{FHistoryTuning};
    QSystemTrayIcon* FTray = nullptr;  // made for the first notification
};

// The form values of a search shown in the main window, for "Investigate…".
TFormValues FormValuesOf(const QString& dir, const QString& nickName, const QString& itemTypes,
                         const TReportOptions& report);

}  // namespace varn
