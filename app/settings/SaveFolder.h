#pragma once
// Where the save dialogs start. The folder the last save went to is kept in the settings
// file, in a section of its own: [TForm1] holds only the window's own keys.
#include <QString>

namespace varn {

// The folder the last save went to, while it exists; else the user's documents folder, or
// the home folder where there is none. Never the folder the program was started in.
QString SaveDialogFolder();

// Keeps folder for the next save dialog, of any window, in this run and the next. A settings
// file that cannot be written keeps nothing: the window tells of that file when it closes.
void RememberSaveFolder(const QString& folder);

}  // namespace varn
