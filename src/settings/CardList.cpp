/*
 * Builds the list of cards the settings dialog offers. The mount table's entries are grouped by
 * their parent disk, and each disk becomes an entry only when no system folder is mounted from it,
 * it is a card reader disk, its partition 1 is mounted at exactly one place, that partition is
 * under 100 GiB, and the whole disk opens for reading and writing. The images from `images` that
 * open for writing are then appended. Mounted cards take their label and serial from udev's
 * by-label and by-uuid links, while images take them from the boot sector of their FAT partition
 * 1. Each entry's driveNumber is its index in the returned list.
 */
#include "settings/CardList.h"

#include "card/CardDisk.h"
#include "card/VorkApi.h"
#include "settings/CardRootFolder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kx::settings {

namespace {

using Mount = MountedDevice;

// Mount points that belong to the computer itself; a disk with any of them mounted is never
// listed.
bool IsSystemFolder(const std::string& mountPoint) {
    for (const char* system : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home"})
        if (mountPoint == system) return true;
    return false;
}

// "\x20" escapes of the udev link names undone.
std::string UnescapeUdevName(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only a backslash followed by 'x' and two hex digits is replaced, so "My\x20Card" becomes
        // "My Card". A lone backslash, or one too near the end, is kept as it is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            // Skips the 'x' and the two digits; the loop's ++i then moves past the last one.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The name of the link in <dev>/disk/<kind> that points at `device`, or "".
std::string UdevLinkFor(const DriveDiscoveryRoots& roots, const char* kind, const std::string& device) {
    std::error_code ec;
    // A missing folder sets ec, so the loop never runs and "" is returned.
    fs::directory_iterator it(fs::path(roots.dev) / "disk" / kind, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        // Only the last component of the link target is compared, so "../../sdb1" matches device
        // "sdb1". The first matching link in directory order wins.
        if (!linkError && target.filename() == device) return UnescapeUdevName(it->path().filename().string());
    }
    return {};
}

// A FAT volume serial "ABCD-1234"; 0 for anything else.
std::uint32_t ParseFatSerial(const std::string& uuid) {
    if (uuid.size() != 9 || uuid[4] != '-') return 0;
    // "ABCD-1234" becomes "ABCD1234" and then 0xABCD1234; a longer uuid, such as one of another
    // file system, fails the size check and gives 0.
    const std::string hex = uuid.substr(0, 4) + uuid.substr(5);
    if (!std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) return 0;
    return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
}

// Label and serial number from the boot sector of a FAT partition 1.
void ReadFatVolumeId(const std::string& disk, CardListEntry& entry) {
    const auto partition = ReadFirstPartition(disk);
    const auto card = partition ? card::CardDisk::Open(disk, false) : nullptr;
    std::array<char, 512> boot{};
    // Reads the 512-byte boot sector at the first sector of partition 1. Any failure leaves the
    // entry's label and serial as they were.
    if (!card || !card->ReadAt(partition->firstSector * card::kSectorBytes, boot.data(), boot.size())) return;
    std::size_t serialAt = 0;
    // The FAT32 type string at offset 82 puts the serial at 67 and the label at 71. A "FAT1"
    // string (FAT12/FAT16) at 54 puts them at 39 and 43. Any other boot sector leaves the entry
    // unchanged.
    if (std::memcmp(boot.data() + 82, "FAT32", 5) == 0) serialAt = 67;
    else if (std::memcmp(boot.data() + 54, "FAT1", 4) == 0) serialAt = 39;
    else return;
    // The four bytes are copied as stored on disk, in host byte order.
    std::memcpy(&entry.volumeSerial, boot.data() + serialAt, 4);
    std::string label(boot.data() + serialAt + 4, 11);
    while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
    // The 11-byte label, with trailing spaces and NULs trimmed; "NO NAME" is taken as no label.
    entry.volumeLabel = label == "NO NAME" ? std::string() : label;
}

bool OpensForWriting(const std::string& path) {
    // Opened only to test whether it can be written to, then closed at once.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool ReadableVolume(const std::string& folder) {
    struct statvfs st {};
    // A volume that reports a block size of zero counts as unreadable.
    return ::statvfs(folder.c_str(), &st) == 0 && st.f_bsize != 0;
}

}  // namespace

std::vector<CardListEntry> FillCardList(const DriveDiscoveryRoots& roots,
                                        const std::vector<CardImageOption>& images) {
    const std::vector<Mount> mounts = ReadMountedDevices(roots.mountInfo);
    // Every mount of every disk, in mount table order of the disks.
    std::vector<std::string> diskOrder;
    std::map<std::string, std::vector<Mount>> mountsOfDisk;
    for (const Mount& m : mounts) {
        const std::string disk = ParentDisk(roots, m.device);
        // diskOrder keeps each disk at its first appearance in the mount table, while the map
        // collects all of that disk's mounts.
        if (mountsOfDisk.count(disk) == 0) diskOrder.push_back(disk);
        mountsOfDisk[disk].push_back(m);
    }

    std::vector<CardListEntry> entries;
    for (const std::string& disk : diskOrder) {
        const std::vector<Mount>& diskMounts = mountsOfDisk[disk];
        if (std::any_of(diskMounts.begin(), diskMounts.end(), [](const Mount& m) { return IsSystemFolder(m.mountPoint); }))
            continue;
        if (!IsCardReaderDisk(disk, ReadFirstLine((fs::path(roots.sysBlock) / disk / "removable").string()))) continue;
        // Looks for the first mount, in table order, of a partition device (not the whole disk)
        // whose sysfs "partition" file reads "1".
        const auto first = std::find_if(diskMounts.begin(), diskMounts.end(), [&](const Mount& m) {
            return m.device != disk && ReadFirstLine((fs::path(roots.sysBlock) / m.device / "partition").string()) == "1";
        });
        // A disk with nothing mounted from partition 1 is left out.
        if (first == diskMounts.end()) continue;
        // Anything else of this disk mounted elsewhere: the disk is in use for more than the card.
        if (std::any_of(diskMounts.begin(), diskMounts.end(), [&](const Mount& m) { return m.mountPoint != first->mountPoint; }))
            continue;
        const std::string sizeText = ReadFirstLine((fs::path(roots.sysBlock) / first->device / "size").string());
        // The sysfs size counts 512-byte sectors. Only digits and at most 18 of them are accepted,
        // so stoull does not throw.
        if (sizeText.empty() || !std::all_of(sizeText.begin(), sizeText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            sizeText.size() > 18)
            continue;
        const std::uint64_t bytes = std::stoull(sizeText) * 512;
        // For example, 31,116,288 sectors make 15,931,539,456 bytes, and shifting by 30 gives 14,
        // so the card is kept. Partitions of 100 GiB or more are skipped.
        if ((bytes >> 30) >= 100) continue;

        CardListEntry e;
        e.rootFolder = first->mountPoint;
        e.physicalDrivePath = roots.dev + "/" + disk;
        e.partitionDevice = roots.dev + "/" + first->device;
        // A card whose whole disk cannot be opened read-write is left out.
        if (!OpensForWriting(e.physicalDrivePath)) continue;
        // When the card library's check returns 0 for the disk, the mounted folder must also
        // answer statvfs, or the card is skipped.
        if (KX_Vork_Check_Vork_partition(e.physicalDrivePath.c_str()) == 0 && !ReadableVolume(e.rootFolder)) continue;
        e.volumeLabel = UdevLinkFor(roots, "by-label", first->device);
        e.volumeSerial = ParseFatSerial(UdevLinkFor(roots, "by-uuid", first->device));
        // driveNumber is the entry's position in the list, across both cards and images.
        e.driveNumber = static_cast<int>(entries.size());
        entries.push_back(e);
    }
    for (const CardImageOption& image : images) {
        if (!OpensForWriting(image.image)) continue;
        CardListEntry e;
        e.isImage = true;
        e.physicalDrivePath = image.image;
        e.imageRootFolder = image.root;
        // Without a ROOT, the image path itself stands as rootFolder, and imageRootFolder stays
        // empty.
        e.rootFolder = image.root.empty() ? image.image : image.root;
        ReadFatVolumeId(image.image, e);
        e.driveNumber = static_cast<int>(entries.size());
        entries.push_back(e);
    }
    return entries;
}

// For example, label "CAM" and root "/media/u/CAM" give "CAM(/media/u/CAM)"; with no label the
// text starts with "(".
std::string CardListText(const CardListEntry& entry) { return entry.volumeLabel + "(" + entry.rootFolder + ")"; }

}  // namespace kx::settings
