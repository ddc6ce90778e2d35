#pragma once
// Cards arriving and going, from the system's notifications: udev's block device events (a card
// put into a reader or taken out), the kernel's mount table notification (mounts and unmounts
// with no device event: a card image, a network share) and inotify for card image files named
// on the command line. Nothing here reads on a timer: a caller polls the descriptors (the UI's
// event loop does, through the Qt adapter) and collects the changes when one is ready.

#include "card/BlockDeviceMonitor.h"
#include "card/MountTableWatch.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kx {

struct CardChange {
    enum class Kind { Arrived, Removed };
    Kind kind = Kind::Arrived;
    // A mount point, a card image file, or the device node of a device with no mount point.
    std::string root;
    bool operator==(const CardChange&) const = default;
};

struct CardWatchSources {
    std::string mountInfo = "/proc/self/mountinfo";
    std::string sysBlock = "/sys/class/block";  // which disk a partition belongs to
    bool deviceEvents = true;  // udev's block device events; tests leave them out
};

class CardWatcher {
public:
    explicit CardWatcher(CardWatchSources sources = {});
    ~CardWatcher();
    CardWatcher(const CardWatcher&) = delete;
    CardWatcher& operator=(const CardWatcher&) = delete;

    // A descriptor to wait on and the poll events that mean "collect now".
    struct Descriptor {
        int fd;
        short events;
    };
    std::vector<Descriptor> Descriptors() const;

    // A card image file: its deletion or move is a removal of that root.
    void WatchFile(const std::string& path);

    // What changed since the last call, read from every source without blocking.
    std::vector<CardChange> Collect();
    // Waits up to `timeoutMs` for a notification, then collects (for callers without an event
    // loop).
    std::vector<CardChange> Wait(int timeoutMs);

    // What a device event means: a device that came or changed (a card put into a reader) is an
    // arrival of its node; a device that went is the removal of the volumes it held, or of its
    // node when it held none.
    std::vector<CardChange> Apply(const BlockDeviceEvent& event);

private:
    void CollectDevices(std::vector<CardChange>& out);
    void CollectMounts(std::vector<CardChange>& out);
    void CollectFiles(std::vector<CardChange>& out);

    std::string sysBlock_;
    MountTableWatch mounts_;
    std::unique_ptr<BlockDeviceMonitor> devices_;
    int inotify_ = -1;
    std::map<int, std::string> fileWatches_;  // inotify watch -> file
    std::set<std::string> files_;
    // Mount points already reported gone with their device, not to be reported again when the
    // unmount follows.
    std::set<std::string> reportedGone_;
};

}  // namespace kx
