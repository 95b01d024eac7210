/*
 * Keeps the history and duplicates windows opened from one owner, reusing an open window for the
 * same item and directory. Both public openers hand a factory to OpenWindow, which searches Open()
 * first. A new window's own requests are connected back here, so windows it opens join the same
 * list. FWindows holds QPointers, so a window deleted on close reads as null and Open() skips it.
 */
#include "HistoryWindows.h"

#include "ItemHistoryWindow.h"

namespace varn {

TItemHistoryWindow* THistoryWindows::OpenItemHistory(const std::string& dir, qint32 itemId) {
    return OpenWindow(dir, itemId, [&] { return new TItemHistoryWindow(dir, itemId, FTuning); });
}

TItemHistoryWindow* THistoryWindows::OpenDuplicates(const std::string& dir) {
    // Item id 0 is what ItemId() gives in a duplicates window, so the lookup finds an open
    // duplicates window over dir.
    return OpenWindow(dir, 0, [&] { return TItemHistoryWindow::Duplicates(dir, FTuning); });
}

TItemHistoryWindow* THistoryWindows::OpenWindow(const std::string& dir, qint32 itemId,
                                                const std::function<TItemHistoryWindow*()>& make) {
    // The same window over the same directory is open already: it comes to the front.
    for (TItemHistoryWindow* open : Open())
        if (open->ItemId() == itemId && open->Directory() == dir) {
            open->raise();
            open->activateWindow();
            return open;
        }
    // The factory runs only when no window matches, so nothing is built just to be thrown away.
    TItemHistoryWindow* window = make();
    FWindows.append(window);
    connect(window, &TItemHistoryWindow::ItemHistoryRequested, this, &THistoryWindows::OpenItemHistory);
    connect(window, &TItemHistoryWindow::DuplicatesRequested, this, &THistoryWindows::OpenDuplicates);
    window->show();
    return window;
}

QList<TItemHistoryWindow*> THistoryWindows::Open() const {
    QList<TItemHistoryWindow*> open;
    for (const QPointer<TItemHistoryWindow>& window : FWindows)
        if (window) open.append(window);
    return open;
}

void THistoryWindows::CloseAll() {
    for (TItemHistoryWindow* window : Open()) window->close();
}

}  // namespace varn
