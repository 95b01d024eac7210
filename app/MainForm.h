#pragma once
// The "Varn Worker" window. Its layout, captions, defaults and handler bindings come from
// MainForm.ui; this class adds the four handlers and runs the search off the window's thread.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "FormStorage.h"
#include "SearchWorker.h"
#include "ui_MainForm.h"

namespace varn {

class TForm1 : public QWidget, public Ui_TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    bool SearchRunning() const { return FSearch != nullptr; }
    // Pacing of the result lines; tests make batches small.
    TSearchTuning SearchTuning;

public slots:
    void Button5Click();        // Start: checks the directory and runs one search
    void Button6Click();        // Clear: empties the result box
    void Button4Click();        // the AI.OBJ file picker of the disabled page
    void PageControl1Change();  // keeps the window on the log search page

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AppendLines(const QString& lines);
    void SearchFinished(const QString& message, const QString& detail);

    std::unique_ptr<TSearchWorker> FSearch;
    // Where the focus went when Start was disabled under it; Start takes it back at the end.
    QPointer<QWidget> FFocusAfterStart;
    // The settings file: restored when the window is shown, saved when it is closed or, when
    // the close did not save, destroyed. Last, so that they go while the rest still lives.
    std::unique_ptr<TFormPlacement> FormPlacement1;
    std::unique_ptr<TFormStorage> FormStorage1;
};

}  // namespace varn
