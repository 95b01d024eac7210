#include "FormStorage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "IniFile.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

// The settings file's one section. It is part of the file's format, not taken from the
// window's class, so that renaming the class never loses what users have saved.
constexpr std::string_view kSection = "TForm1";

// The states in which the window is not at its normal place and size.
constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The settings file holds texts in UTF-8, as file names are on this system.
std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Screens' usable areas, the primary one first.
QList<QRect> AvailableScreens() {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.append(screen->availableGeometry());
    return areas;
}

}  // namespace

TScreenMetrics CurrentScreenMetrics() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return {screen->size().width(), screen->size().height(), qRound(screen->logicalDotsPerInch())};
}

TFormPlacement::TFormPlacement(QWidget& form, TSettingsErrorHandler onError)
    : FForm(&form), FOnError(std::move(onError)) {
    form.installEventFilter(this);
}

TFormPlacement::~TFormPlacement() {
    if (!FForm) return;
    FForm->removeEventFilter(this);
    try {
        if (FRestored && !FSaved) Save(true);
    } catch (...) {
        // nothing may leave a destructor; Save reports its own failures
    }
}

void TFormPlacement::AddStoredText(std::string key, QLineEdit& edit) {
    FStoredTexts.push_back({std::move(key), &edit});
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FForm) {
        switch (event->type()) {
            case QEvent::Show:
                // A spontaneous show is the window coming back from the task bar.
                if (!event->spontaneous()) RestoreFormPlacement();
                break;
            case QEvent::Close:
                SaveFormPlacement();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                RememberFrameMargins();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFormPlacement::RememberFrameMargins() {
    if (FForm->windowState() & kNotNormal) return;
    const QRect frame = FForm->frameGeometry();
    const QRect client = FForm->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // No frame on a window not mapped yet may only mean that none has been put round it.
    const QWindow* window = FForm->windowHandle();
    if (margins.isNull() && !(window && window->isVisible())) return;
    FFrameMargins = margins;
}

QRect TFormPlacement::NormalFrame() const {
    // pos() is the frame's place; frameGeometry() has it wrong while the window is being shown.
    if (!(FForm->windowState() & kNotNormal))
        return QRect(FForm->pos(), FForm->frameGeometry().size());
    const QRect normalClient = FForm->normalGeometry().isValid() ? FForm->normalGeometry() : FForm->geometry();
    if (FFrameMargins) return normalClient.marginsAdded(*FFrameMargins);
    // Never seen framed in the normal state (opened maximised or minimised): the frame's
    // size is unknown. While the normal place is the one restored, so is the rectangle.
    if (FRestoredFrame.isValid() && normalClient.topLeft() == FRestoredFrame.topLeft()) return FRestoredFrame;
    return normalClient;
}

TWindowPlacement TFormPlacement::CurrentPlacement() const {
    TWindowPlacement placement;
    const Qt::WindowStates state = FForm->windowState();
    placement.ShowCmd = (state & Qt::WindowMinimized)                               ? 2
                        : (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? 3
                                                                                   : 1;
    const QRect frame = NormalFrame();
    placement.NormPos = {frame.left(), frame.top(), frame.left() + frame.width(),
                         frame.top() + frame.height()};
    return placement;
}

void TFormPlacement::ApplyState(TShowState state) {
    const Qt::WindowStates others = FForm->windowState() & ~kNotNormal;
    switch (state) {
        case TShowState::Normal: FForm->setWindowState(others); break;
        case TShowState::Maximised: FForm->setWindowState(others | Qt::WindowMaximized); break;
        // The window is the application's only one: minimising it sends the application
        // to the task bar.
        case TShowState::Minimised: FForm->setWindowState(others | Qt::WindowMinimized); break;
    }
}

void TFormPlacement::PlaceFrame(QPoint topLeft) {
    FForm->move(topLeft);
    // Until the window manager has framed the window, its frame margins are unknown and
    // move() puts the client area at topLeft, the frame above and left of it. The window
    // system places the frame itself when told so before the window is mapped.
    QWindow* window = FForm->windowHandle();
    if (window && !window->isVisible()) window->setFramePosition(topLeft);
}

void TFormPlacement::RestoreFormPlacement() {
    const TIniFile ini(DefaultIniFilePath());
    const QSize frameSize = FForm->frameGeometry().size();
    const auto restored =
        ReadPlacement(ini, kSection, CurrentPlacement(), frameSize, CurrentScreenMetrics());
    if (restored) {
        if (restored->TopLeft) {
            const QPoint topLeft = KeepOnScreen(*restored->TopLeft, frameSize, AvailableScreens());
            PlaceFrame(topLeft);
            FRestoredFrame = QRect(topLeft, restored->StoredFrameSize);
        }
        ApplyState(restored->State);
        for (const TStoredText& stored : FStoredTexts) {
            if (!stored.Edit) continue;
            const std::string text = ini.ReadString(kSection, stored.Key, Utf8(stored.Edit->text()));
            const std::string_view trimmed = Trim(text);
            stored.Edit->setText(QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size())));
        }
    }
    FRestored = true;
    FSaved = false;
}

void TFormPlacement::Save(bool visible) {
    if (!FRestored || !FForm) return;
    try {
        TIniFile ini(DefaultIniFilePath());
        WritePlacement(ini, kSection, CurrentPlacement(), CurrentScreenMetrics(), visible);
        for (const TStoredText& stored : FStoredTexts) {
            if (!stored.Edit) continue;
            const std::string text = Utf8(stored.Edit->text());
            ini.WriteString(kSection, stored.Key, Trim(text));
        }
        ini.UpdateFile();
        FSaved = true;
    } catch (const ELogError& error) {
        if (FOnError) FOnError(error);
    }
}

TFormStorage::TFormStorage(QWidget& form, QLineEdit& logOpenDir, TSettingsErrorHandler onError)
    : TFormPlacement(form, std::move(onError)) {
    // The key is the stored component's name, "_" and the stored property's name.
    AddStoredText("LogOpenDir_Text", logOpenDir);
}

}  // namespace varn
