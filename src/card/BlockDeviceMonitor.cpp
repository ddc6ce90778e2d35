#include "card/BlockDeviceMonitor.h"

#include <libudev.h>

#include <cstring>

namespace kx {

bool BlockDeviceActionOf(const std::string& name, BlockDeviceEvent::Action& action) {
    if (name == "add") action = BlockDeviceEvent::Action::Added;
    else if (name == "remove") action = BlockDeviceEvent::Action::Removed;
    // A card reader reports a card put in or taken out as a change of its disk (media change).
    else if (name == "change") action = BlockDeviceEvent::Action::Changed;
    else return false;
    return true;
}

BlockDeviceMonitor::BlockDeviceMonitor() {
    udev_ = udev_new();
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        if (monitor_) udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

BlockDeviceMonitor::~BlockDeviceMonitor() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

int BlockDeviceMonitor::Fd() const { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

std::vector<BlockDeviceEvent> BlockDeviceMonitor::Receive() {
    std::vector<BlockDeviceEvent> events;
    if (!monitor_) return events;
    // The socket is non-blocking: receive_device gives null once it is drained.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        BlockDeviceEvent event;
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        const char* type = udev_device_get_devtype(device);
        if (action && node && BlockDeviceActionOf(action, event.action)) {
            event.deviceNode = node;
            event.partition = type && std::strcmp(type, "partition") == 0;
            events.push_back(std::move(event));
        }
        udev_device_unref(device);
    }
    return events;
}

}  // namespace kx
