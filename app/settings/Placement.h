#pragma once
// The window placement as the settings file keeps it, and the rules for writing it and for
// reading it back. No widgets here: the window side lives in FormStorage.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace varn {

class TIniFile;

using TFourInts = std::array<std::int32_t, 4>;

struct TWindowPlacement {
    std::int32_t Flags = 0;
    std::int32_t ShowCmd = 1;                // 1 normal, 2 minimised, 3 maximised
    TFourInts MinMaxPos{-1, -1, -1, -1};     // minimised x, y, maximised x, y
    TFourInts NormPos{0, 0, 0, 0};           // normal frame: left, top, right, bottom
};

struct TScreenMetrics {
    int Width = 0;
    int Height = 0;
    int PixelsPerInch = 96;
};

enum class TShowState { Normal, Minimised, Maximised };

struct TRestoredPlacement {
    std::optional<QPoint> TopLeft;  // where the frame goes; none keeps it where it is
    // The frame size NormPos gave, when it is one (positive, in range). It does not size
    // the window; it is written back for a window never seen framed in its normal state.
    QSize StoredFrameSize;
    TShowState State = TShowState::Normal;
};

// FormVersion, Flags, ShowCmd, PixelsPerInch, MinMaxPos and NormPos (each for this screen
// size, then plain) and Visible, in this order.
void WritePlacement(TIniFile& ini, std::string_view section, const TWindowPlacement& placement,
                    const TScreenMetrics& screen, bool visible);

// nullopt when FormVersion is below 0: then nothing at all is restored. `current` gives the
// defaults for missing keys and numbers; the window keeps its own frame size.
std::optional<TRestoredPlacement> ReadPlacement(const TIniFile& ini, std::string_view section,
                                                const TWindowPlacement& current, QSize frameSize,
                                                const TScreenMetrics& screen);

// Where a frame at topLeft goes: it stays when it shows on some screen at all, and is moved
// onto the first (primary) one when it would lie off every screen.
QPoint KeepOnScreen(QPoint topLeft, QSize size, const QList<QRect>& screens);

}  // namespace varn
