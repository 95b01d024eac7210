#pragma once
// The window is laid out in pixels for a narrow 8-point sans. Where the system's sans is
// wider (DejaVu Sans, the one every Debian system has), captions would be cut at the designed
// sizes, so the form takes the largest size of its font at which every caption fits.
#include <QFont>
#include <QList>

class QWidget;

namespace varn {

// The room a control gives its caption, in pixels across: a check box's width less its
// indicator, a button's less its frame, a label's up to the next control on its row (the
// label being rowHeight high) or the edge of its parent. Zero for other controls.
int CaptionRoom(const QWidget& control, int rowHeight);

// designed itself when every caption of the controls fits in it (across, and in height
// within its control; a label's line above the control below it), else the same family at
// the largest smaller size at which they do, in steps of a quarter point down to 6 points.
QFont FittingFont(const QFont& designed, const QList<QWidget*>& controls);

// The face the main form is designed in, and the faces of like width that stand in for it
// where it is missing (set once, before a window is made).
inline constexpr char kFormFace[] = "MS Sans Serif";
void SubstituteFormFace();

// Every window, menu and dialog in the face form is drawn in, at the system's size: also
// where the investigation window is opened alone, without the main form.
void UseFaceOfForm(const QFont& form);

// applicationFont in the face form is drawn in: for the menus, dialogs and other windows, so
// that every window shows one face. The system's dialog font may name a face the font engine
// does not know (under wine, FreeType falls back to a serif face for "MS Shell Dlg 2").
QFont InFaceOf(const QFont& form, QFont applicationFont);

}  // namespace varn
