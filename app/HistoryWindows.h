#pragma once
// The history and duplicates windows one window opens: one per item (or duplicates search)
// and folder, brought to the front when asked for again, each able to open more.
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "SearchWorker.h"

namespace varn {

class TItemHistoryWindow;

class THistoryWindows : public QObject {
    Q_OBJECT
public:
    // tuning: read as each window opens (the owner may change it meanwhile).
    explicit THistoryWindows(const TSearchTuning& tuning, QObject* parent = nullptr)
        : QObject(parent), FTuning(tuning) {}

    TItemHistoryWindow* OpenItemHistory(const std::string& dir, qint32 itemId);
    TItemHistoryWindow* OpenDuplicates(const std::string& dir);
    QList<TItemHistoryWindow*> Open() const;  // in the order they were opened
    void CloseAll();

private:
    TItemHistoryWindow* OpenWindow(const std::string& dir, qint32 itemId,
                                   const std::function<TItemHistoryWindow*()>& make);

    const TSearchTuning& FTuning;
    QList<QPointer<TItemHistoryWindow>> FWindows;
};

}  // namespace varn
