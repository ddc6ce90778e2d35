#include "card/CardWatcher.h"

#include "card/DriveDiscovery.h"

#include <cerrno>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace kx {

namespace {

// The mount points a device held: the partition itself, or every partition of a whole disk.
std::vector<std::string> MountPointsOfDevice(const std::string& mountTable, const std::string& sysBlock,
                                             const std::string& deviceNode) {
    std::vector<std::string> points;
    const std::string name = deviceNode.rfind("/dev/", 0) == 0 ? deviceNode.substr(5) : deviceNode;
    DriveDiscoveryRoots roots;
    roots.sysBlock = sysBlock;
    for (const MountedDevice& m : MountedDevicesOf(mountTable))
        if (m.device == name || ParentDisk(roots, m.device) == name) points.push_back(m.mountPoint);
    return points;
}

}  // namespace

CardWatcher::CardWatcher(CardWatchSources sources)
    : sysBlock_(std::move(sources.sysBlock)), mounts_(std::move(sources.mountInfo)) {
    if (sources.deviceEvents) {
        devices_ = std::make_unique<BlockDeviceMonitor>();
        if (devices_->Fd() < 0) devices_.reset();
    }
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

CardWatcher::~CardWatcher() {
    if (inotify_ >= 0) ::close(inotify_);
}

std::vector<CardWatcher::Descriptor> CardWatcher::Descriptors() const {
    std::vector<Descriptor> out;
    if (mounts_.Fd() >= 0) out.push_back({mounts_.Fd(), POLLPRI});
    if (devices_) out.push_back({devices_->Fd(), POLLIN});
    if (inotify_ >= 0) out.push_back({inotify_, POLLIN});
    return out;
}

void CardWatcher::WatchFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || !files_.insert(path).second) return;
    // IN_ATTRIB: an unlink lowers the link count at once, while IN_DELETE_SELF waits until
    // nothing (the player itself) holds the file open.
    if (inotify_ < 0) return;
    const int watch = ::inotify_add_watch(inotify_, path.c_str(), IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    if (watch >= 0) fileWatches_[watch] = path;
}

std::vector<CardChange> CardWatcher::Collect() {
    std::vector<CardChange> out;
    CollectDevices(out);
    CollectMounts(out);
    CollectFiles(out);
    return out;
}

std::vector<CardChange> CardWatcher::Wait(int timeoutMs) {
    std::vector<pollfd> fds;
    for (const Descriptor& d : Descriptors()) fds.push_back({d.fd, d.events, 0});
    while (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno == EINTR) {}
    return Collect();
}

void CardWatcher::CollectDevices(std::vector<CardChange>& out) {
    if (!devices_) return;
    for (const BlockDeviceEvent& event : devices_->Receive())
        for (CardChange& change : Apply(event)) out.push_back(std::move(change));
}

std::vector<CardChange> CardWatcher::Apply(const BlockDeviceEvent& event) {
    if (event.action != BlockDeviceEvent::Action::Removed) return {{CardChange::Kind::Arrived, event.deviceNode}};
    // A card pulled out while mounted: its volumes are gone now, before (or without) the
    // unmount that follows.
    std::vector<CardChange> out;
    const std::vector<std::string> points = MountPointsOfDevice(mounts_.Text(), sysBlock_, event.deviceNode);
    for (const std::string& point : points)
        if (reportedGone_.insert(point).second) out.push_back({CardChange::Kind::Removed, point});
    if (points.empty()) out.push_back({CardChange::Kind::Removed, event.deviceNode});
    return out;
}

void CardWatcher::CollectMounts(std::vector<CardChange>& out) {
    const MountTableWatch::Change change = mounts_.Read();
    for (const std::string& point : change.removed)
        if (reportedGone_.erase(point) == 0) out.push_back({CardChange::Kind::Removed, point});
    for (const std::string& point : change.added) {
        reportedGone_.erase(point);
        out.push_back({CardChange::Kind::Arrived, point});
    }
}

void CardWatcher::CollectFiles(std::vector<CardChange>& out) {
    if (inotify_ >= 0) {
        // The events only say "look again"; the files' existence below decides.
        alignas(inotify_event) char buffer[4096];
        while (::read(inotify_, buffer, sizeof buffer) > 0) {}
    }
    for (auto it = files_.begin(); it != files_.end();) {
        std::error_code ec;
        if (std::filesystem::exists(*it, ec)) {
            ++it;
            continue;
        }
        for (auto w = fileWatches_.begin(); w != fileWatches_.end();) {
            if (w->second == *it) {
                ::inotify_rm_watch(inotify_, w->first);
                w = fileWatches_.erase(w);
            } else {
                ++w;
            }
        }
        out.push_back({CardChange::Kind::Removed, *it});
        it = files_.erase(it);
    }
}

}  // namespace kx
