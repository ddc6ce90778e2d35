#pragma once
// Block devices coming and going, as udev announces them (through libudev's monitor): a card
// put into a reader or taken out, a reader plugged in. The events arrive on a netlink socket
// after udev has processed them, so the device node exists when "add" is seen.

#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace kx {

struct BlockDeviceEvent {
    enum class Action { Added, Removed, Changed };
    Action action = Action::Changed;
    std::string deviceNode;  // "/dev/sdb1"
    bool partition = false;  // a partition rather than a whole disk
};

// The action of a udev event name ("add", "remove", "change", ...); false for actions that say
// nothing about a card (bind, unbind, move, online, offline).
bool BlockDeviceActionOf(const std::string& name, BlockDeviceEvent::Action& action);

class BlockDeviceMonitor {
public:
    BlockDeviceMonitor();
    ~BlockDeviceMonitor();
    BlockDeviceMonitor(const BlockDeviceMonitor&) = delete;
    BlockDeviceMonitor& operator=(const BlockDeviceMonitor&) = delete;

    // The socket to poll for reading; -1 when udev's monitor could not be made (no netlink in
    // a sandbox), in which case only the mount table is watched.
    int Fd() const;
    // The events waiting on the socket, without blocking.
    std::vector<BlockDeviceEvent> Receive();

private:
    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
};

}  // namespace kx
