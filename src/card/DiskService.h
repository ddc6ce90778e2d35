#pragma once
// The desktop's disk service (UDisks2 on the system bus): it opens a block device for a user who
// may not open the device node, when the desktop's policy (polkit) allows it; an ordinary user
// in a desktop session normally is. The system bus is the one DBUS_SYSTEM_BUS_ADDRESS names when
// set, as for any D-Bus client.

#include <string>

namespace kx {

struct ServiceOpen {
    int fd = -1;        // an open descriptor on success, owned by the caller
    std::string error;  // otherwise why the service did not open it
};

// Opens `deviceNode` ("/dev/sdb") through the disk service's Block.OpenDevice, read-only or for
// reading and writing.
ServiceOpen OpenThroughDiskService(const std::string& deviceNode, bool write);

}  // namespace kx
