#pragma once
// The two components that keep the main window between runs, in the one section of the
// settings file, whose name the format fixes. TFormPlacement keeps the window's position and
// state; TFormStorage keeps the same and, in addition, the text of the directory box.
//
// Each watches its window: it restores when the window is shown (before it reaches the
// screen), saves when the window is closed (Visible "0") and, when it has not saved since it
// restored, saves once more as it is destroyed (Visible "1"). Keep the components as members
// of the window, so that they are destroyed while the window and its boxes still exist.
// A settings file that cannot be written goes to the error handler; the window closes anyway.
#include <QLineEdit>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "Placement.h"

namespace varn {

// Told of a settings file that cannot be written: a write error of the file (ELogError).
using TSettingsErrorHandler = std::function<void(const ELogError& error)>;

class TFormPlacement : public QObject {
    Q_OBJECT
public:
    TFormPlacement(QWidget& form, TSettingsErrorHandler onError);
    ~TFormPlacement() override;

    void RestoreFormPlacement();
    // The save at closing; reports a failure and leaves the save at destruction to retry.
    void SaveFormPlacement() { Save(false); }

protected:
    void AddStoredText(std::string key, QLineEdit& edit);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TStoredText {
        std::string Key;
        QPointer<QLineEdit> Edit;
    };

    void Save(bool visible);
    TWindowPlacement CurrentPlacement() const;
    QRect NormalFrame() const;
    void PlaceFrame(QPoint topLeft);
    void ApplyState(TShowState state);
    void RememberFrameMargins();

    QPointer<QWidget> FForm;
    TSettingsErrorHandler FOnError;
    std::vector<TStoredText> FStoredTexts;
    // The frame round the client area, once seen in the normal state.
    std::optional<QMargins> FFrameMargins;
    // The frame the restore placed, as the settings file gave it; invalid when none.
    QRect FRestoredFrame;
    bool FRestored = false;
    bool FSaved = false;
};

class TFormStorage : public TFormPlacement {
    Q_OBJECT
public:
    TFormStorage(QWidget& form, QLineEdit& logOpenDir, TSettingsErrorHandler onError);
};

// The primary screen's size and logical pixels per inch.
TScreenMetrics CurrentScreenMetrics();

}  // namespace varn
