#pragma once
// Tells the main window when a volume goes away: a card taken out of its reader (udev's device
// event), a mount point that leaves the mount table (the kernel's notification), or a card
// image file that is deleted or moved (inotify).

#include <QObject>

#include <string>

namespace kx {

class CardWatchNotifier;

class CardRemovalWatcher : public QObject {
    Q_OBJECT
public:
    // Device events are watched with the system's own mount table; a stand-in table (tests)
    // is watched alone.
    explicit CardRemovalWatcher(QObject* parent = nullptr, std::string mountInfo = "/proc/self/mountinfo");
    // A card image to watch besides the mount table.
    void WatchFile(const std::string& path);
    // Looks at every source now, reporting what went away since the last look.
    void Check();

signals:
    void volumeRemoved(const QString& root);

private:
    CardWatchNotifier* notifier_;
};

}  // namespace kx
