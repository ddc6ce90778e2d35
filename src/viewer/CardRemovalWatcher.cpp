#include "viewer/CardRemovalWatcher.h"

#include "card/ui/CardWatchNotifier.h"

namespace kx {

namespace {
constexpr const char* kSystemMountTable = "/proc/self/mountinfo";
}

CardRemovalWatcher::CardRemovalWatcher(QObject* parent, std::string mountInfo) : QObject(parent) {
    CardWatchSources sources;
    sources.deviceEvents = mountInfo == kSystemMountTable;
    sources.mountInfo = std::move(mountInfo);
    notifier_ = new CardWatchNotifier(this, std::move(sources));
    connect(notifier_, &CardWatchNotifier::volumeRemoved, this, &CardRemovalWatcher::volumeRemoved);
}

void CardRemovalWatcher::WatchFile(const std::string& path) { notifier_->WatchFile(path); }

void CardRemovalWatcher::Check() { notifier_->Collect(); }

}  // namespace kx
