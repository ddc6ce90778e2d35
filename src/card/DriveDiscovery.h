#pragma once
// Finding the removable drives a camera card may be on: mounted partitions of removable disks,
// from the mount table and sysfs. The disk that holds the system ("/" or "/boot") is never
// listed. Card images named on the command line stand for cards of their own.

#include "card/RecordingInfo.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kx {

struct CardImageOption {
    std::string image;  // the card image file
    std::string root;   // a folder standing for its mounted first partition, or empty
};

// Reads "--card IMAGE[:ROOT]".
CardImageOption ParseCardImageOption(const std::string& value);

struct DriveDiscoveryRoots {
    DriveDiscoveryRoots() = default;
    DriveDiscoveryRoots(std::string mountInfoFile, std::string sysBlockFolder, std::string devFolder)
        : mountInfo(std::move(mountInfoFile)), sysBlock(std::move(sysBlockFolder)), dev(std::move(devFolder)) {}

    std::string mountInfo = "/proc/self/mountinfo";
    std::string sysBlock = "/sys/class/block";
    std::string dev = "/dev";  // where the disks' device nodes are
    // Opens a disk for reading and gives 0 or the errno of the failure; null for the real
    // opening (the node, then the disk service). Tests stand in a refusal here, since root
    // opens every device.
    std::function<int(const std::string&)> openError;
};

// Built-in SD slots (mmcblk*) report removable 0, yet they hold cards.
bool IsCardReaderDisk(const std::string& disk, const std::string& removableFlag);

// The note for a disk that cannot be opened with `error` (an errno); empty for errors that are
// not about permission (a missing or busy device says nothing useful to the user).
// `serviceError` says why the desktop's disk service did not open it either, when it was asked.
std::string DiskAccessNote(const std::string& devicePath, const std::string& mountPoint, int error,
                           const std::string& serviceError = {});

// The removable drives, then the card images, in that order (the computer entry is added by
// the recording source). `roots` lets tests point discovery at a fixture tree.
std::vector<SourceDrive> DiscoverRemovableDrives(const DriveDiscoveryRoots& roots,
                                                 const std::vector<CardImageOption>& images);

// A mounted block device: its name under /dev ("sdb1") and where it is mounted.
struct MountedDevice {
    std::string device;
    std::string mountPoint;
};
// The block devices of a mount table file (mountinfo format), in table order.
std::vector<MountedDevice> ReadMountedDevices(const std::string& mountInfo);
// The same from the table's text.
std::vector<MountedDevice> MountedDevicesOf(const std::string& mountInfoText);
// The whole disk a partition belongs to ("sdb" for "sdb1"), from sysfs; the name itself for a
// whole disk.
std::string ParentDisk(const DriveDiscoveryRoots& roots, const std::string& device);
// The first line of a (sysfs) file; empty when it cannot be read.
std::string ReadFirstLine(const std::string& path);

// The mount table's own escapes (\040 for a space, ...) undone.
std::string UnescapeMountField(const std::string& field);

}  // namespace kx
