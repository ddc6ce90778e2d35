#pragma once
// The card watcher on the Qt event loop: the watcher's descriptors become socket notifiers, and
// what it collects becomes signals. The main window and the settings dialog each own one.

#include "card/CardWatcher.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace kx {

class CardWatchNotifier : public QObject {
    Q_OBJECT
public:
    explicit CardWatchNotifier(QObject* parent = nullptr, CardWatchSources sources = {});
    ~CardWatchNotifier() override;

    void WatchFile(const std::string& path) { watcher_.WatchFile(path); }
    // Collects now, as a notification would (tests drive a fixture mount table with it).
    void Collect();

signals:
    void cardArrived(const QString& root);
    void volumeRemoved(const QString& root);
    // Anything arrived or went.
    void cardsChanged();

private:
    CardWatcher watcher_;
    std::vector<QSocketNotifier*> notifiers_;
};

}  // namespace kx
