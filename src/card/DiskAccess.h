#pragma once
// Opening a card's disk: the device node itself, and where the user may not open it, the
// desktop's disk service (UDisks2) in the user's name.

#include <functional>
#include <string>

namespace kx {

struct DiskOpen {
    int fd = -1;              // an open descriptor on success, owned by the caller
    int error = 0;            // otherwise the errno of opening the node
    std::string serviceError;  // and why the disk service did not open it, when it was asked
};

// open(2) of `path`; when that is refused (EACCES, EPERM) for a device node under /dev, the disk
// service is asked. A refusal of the service is remembered for a few seconds, so that the user
// is not asked again for each look at the same disk.
DiskOpen OpenDisk(const std::string& path, bool write);

// Stands in for open(2) of a disk in this process (null: the real call), and forgets the
// service's refusals. Root opens every device, so tests stand in a refusal here to reach the
// disk service.
void SetDiskOpenForTests(std::function<int(const std::string& path, int flags)> open);

}  // namespace kx
