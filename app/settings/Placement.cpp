#include "Placement.h"

#include <algorithm>
#include <limits>

#include "IniFile.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

constexpr std::string_view kFormVersion = "FormVersion";
constexpr std::string_view kFlags = "Flags";
constexpr std::string_view kShowCmd = "ShowCmd";
constexpr std::string_view kPixelsPerInch = "PixelsPerInch";
constexpr std::string_view kMinMaxPos = "MinMaxPos";
constexpr std::string_view kNormPos = "NormPos";
constexpr std::string_view kVisible = "Visible";
constexpr std::int32_t kVersion = 0;

std::string FourIntsText(const TFourInts& v) {
    return IntToStr(v[0]) + ',' + IntToStr(v[1]) + ',' + IntToStr(v[2]) + ',' + IntToStr(v[3]);
}

// "NormPos(1024x768)": the key for the current screen size.
std::string ScreenKey(std::string_view key, const TScreenMetrics& screen) {
    return std::string(key) + '(' + IntToStr(screen.Width) + 'x' + IntToStr(screen.Height) + ')';
}

// 1, 5, 9 and unknown values: normal; 2, 6, 7: minimised; 3: maximised.
TShowState ShowStateOf(std::int32_t showCmd) {
    switch (showCmd) {
        case 2: case 6: case 7: return TShowState::Minimised;
        case 3: return TShowState::Maximised;
        default: return TShowState::Normal;
    }
}

// Up to four integers separated by commas or blanks; a missing or bad one takes its default.
TFourInts ParseFourInts(std::string_view text, const TFourInts& defaults) {
    TFourInts result = defaults;
    const auto isDelimiter = [](char c) { return c == ',' || c == ' '; };
    std::size_t pos = 0;
    for (std::int32_t& number : result) {
        while (pos < text.size() && isDelimiter(text[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !isDelimiter(text[pos])) ++pos;
        if (pos == start) break;
        number = StrToIntDef(text.substr(start, pos - start), number);
    }
    return result;
}

// The size of left, top, right, bottom; an invalid size when it is none or out of range.
QSize SizeBetween(const TFourInts& rect) {
    const std::int64_t width = std::int64_t{rect[2]} - rect[0];
    const std::int64_t height = std::int64_t{rect[3]} - rect[1];
    const auto fits = [](std::int64_t side) { return side > 0 && side <= std::numeric_limits<int>::max(); };
    return fits(width) && fits(height) ? QSize(int(width), int(height)) : QSize();
}

// The key for this screen size, or the plain key when that gives no value.
std::string ReadPos(const TIniFile& ini, std::string_view section, std::string_view key,
                    const TScreenMetrics& screen) {
    std::string value = ini.ReadString(section, ScreenKey(key, screen), "");
    return value.empty() ? ini.ReadString(section, key, "") : value;
}

}  // namespace

void WritePlacement(TIniFile& ini, std::string_view section, const TWindowPlacement& placement,
                    const TScreenMetrics& screen, bool visible) {
    ini.WriteInteger(section, kFormVersion, kVersion);
    ini.WriteInteger(section, kFlags, placement.Flags);
    ini.WriteInteger(section, kShowCmd, placement.ShowCmd);
    ini.WriteInteger(section, kPixelsPerInch, screen.PixelsPerInch);
    for (const auto& [key, value] : {std::pair{kMinMaxPos, placement.MinMaxPos},
                                     std::pair{kNormPos, placement.NormPos}}) {
        ini.WriteString(section, ScreenKey(key, screen), FourIntsText(value));
        ini.WriteString(section, key, FourIntsText(value));
    }
    ini.WriteString(section, kVisible, visible ? "1" : "0");
}

std::optional<TRestoredPlacement> ReadPlacement(const TIniFile& ini, std::string_view section,
                                                const TWindowPlacement& current, QSize frameSize,
                                                const TScreenMetrics& screen) {
    if (ini.ReadInteger(section, kFormVersion, kVersion) < kVersion) return std::nullopt;

    TRestoredPlacement restored;
    const std::string minMax = ReadPos(ini, section, kMinMaxPos, screen);
    const std::string norm = ReadPos(ini, section, kNormPos, screen);
    const bool sameDensity =
        ini.ReadInteger(section, kPixelsPerInch, screen.PixelsPerInch) == screen.PixelsPerInch;
    if ((!minMax.empty() || !norm.empty()) && sameDensity) {
        // Flags and MinMaxPos have nothing to act on here; the frame keeps its own size.
        const TFourInts rect = norm.empty() ? current.NormPos : ParseFourInts(norm, current.NormPos);
        // The right edge is reckoned in 32 bits as the system does: one that wraps round
        // does not lie to the right of the left edge, and the window stays where it is.
        const auto right = static_cast<std::int32_t>(static_cast<std::uint32_t>(rect[0]) +
                                                     static_cast<std::uint32_t>(frameSize.width()));
        if (right > rect[0]) {
            restored.TopLeft = QPoint(rect[0], rect[1]);
            restored.StoredFrameSize = SizeBetween(rect);
        }
    }
    restored.State = ShowStateOf(ini.ReadInteger(section, kShowCmd, 0));
    return restored;
}

namespace {

// Spans [start, start + length) against [lo, lo + span), in 64 bits because a stored
// position may lie anywhere in the 32-bit range.
bool Overlaps(std::int64_t start, std::int64_t length, std::int64_t lo, std::int64_t span) {
    return start < lo + span && start + length > lo;
}

std::int64_t MovedInto(std::int64_t start, std::int64_t length, std::int64_t lo, std::int64_t span) {
    return std::max(lo, std::min(start, lo + span - length));
}

}  // namespace

QPoint KeepOnScreen(QPoint topLeft, QSize size, const QList<QRect>& screens) {
    const auto onScreen = [&](const QRect& s) {
        return Overlaps(topLeft.x(), size.width(), s.x(), s.width()) &&
               Overlaps(topLeft.y(), size.height(), s.y(), s.height());
    };
    if (screens.isEmpty() || std::ranges::any_of(screens, onScreen)) return topLeft;
    const QRect& primary = screens.front();
    return QPoint(static_cast<int>(MovedInto(topLeft.x(), size.width(), primary.x(), primary.width())),
                  static_cast<int>(MovedInto(topLeft.y(), size.height(), primary.y(), primary.height())));
}

}  // namespace varn
