#include "card/DriveDiscovery.h"

#include "card/DiskAccess.h"
#include "card/VorkApi.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace kx {

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// mountinfo: id parent major:minor root mountpoint options ... - fstype source superoptions
std::vector<MountedDevice> ReadMountedDevices(const std::string& mountInfo) {
    std::ifstream in(mountInfo);
    std::stringstream text;
    text << in.rdbuf();
    return MountedDevicesOf(text.str());
}

std::vector<MountedDevice> MountedDevicesOf(const std::string& mountInfoText) {
    std::vector<MountedDevice> mounts;
    std::istringstream in(mountInfoText);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, word;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint)) continue;
        while (fields >> word && word != "-") {}
        std::string type, source;
        if (!(fields >> type >> source) || source.rfind("/dev/", 0) != 0) continue;
        mounts.push_back({source.substr(5), UnescapeMountField(mountPoint)});
    }
    return mounts;
}

std::string ParentDisk(const DriveDiscoveryRoots& roots, const std::string& device) {
    std::error_code ec;
    const fs::path entry = fs::path(roots.sysBlock) / device;
    if (fs::exists(entry / "partition", ec)) {
        const fs::path resolved = fs::canonical(entry, ec);
        if (!ec) return resolved.parent_path().filename().string();
    }
    return device;
}

std::string UnescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

CardImageOption ParseCardImageOption(const std::string& value) {
    const auto colon = value.find(':');
    if (colon == std::string::npos) return {value, {}};
    return {value.substr(0, colon), value.substr(colon + 1)};
}

bool IsCardReaderDisk(const std::string& disk, const std::string& removableFlag) {
    return removableFlag == "1" || disk.rfind("mmcblk", 0) == 0;
}

std::string DiskAccessNote(const std::string& devicePath, const std::string& mountPoint, int error,
                           const std::string& serviceError) {
    if (error != EACCES && error != EPERM) return {};
    std::string groupName;
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) == 0)
        if (const struct group* g = ::getgrgid(st.st_gid)) groupName = g->gr_name;
    std::string note = devicePath + " (the disk of " + mountPoint + ") cannot be opened for reading: " +
                       std::strerror(error) + ". A camera card's recordings are read from the disk itself, so they are not listed.";
    if (!serviceError.empty())
        note += " The desktop's disk service (UDisks2) did not open it either: " + serviceError + ".";
    if (!groupName.empty())
        note += " Add your account to the group \"" + groupName + "\" that may read it (sudo usermod -aG " + groupName +
                " $USER), log in again and reopen the card.";
    else
        note += " Give your account read access to " + devicePath + " and reopen the card.";
    return note;
}

namespace {

struct OpenFailure {
    int error = 0;
    std::string serviceError;
};

OpenFailure TryOpen(const DriveDiscoveryRoots& roots, const std::string& path) {
    if (roots.openError) return {roots.openError(path), {}};
    DiskOpen open = OpenDisk(path, false);
    if (open.fd >= 0) ::close(open.fd);
    return {open.error, std::move(open.serviceError)};
}

}  // namespace

std::vector<SourceDrive> DiscoverRemovableDrives(const DriveDiscoveryRoots& roots,
                                                 const std::vector<CardImageOption>& images) {
    const std::vector<MountedDevice> mounts = ReadMountedDevices(roots.mountInfo);
    std::set<std::string> systemDisks;
    for (const MountedDevice& m : mounts)
        if (m.mountPoint == "/" || m.mountPoint == "/boot" || m.mountPoint == "/boot/efi")
            systemDisks.insert(ParentDisk(roots, m.device));

    std::vector<SourceDrive> drives;
    std::set<std::string> seenRoots;
    for (const MountedDevice& m : mounts) {
        const std::string disk = ParentDisk(roots, m.device);
        if (systemDisks.count(disk) || !seenRoots.insert(m.mountPoint).second) continue;
        if (!IsCardReaderDisk(disk, ReadFirstLine(roots.sysBlock + "/" + disk + "/removable"))) continue;
        SourceDrive d;
        d.index = static_cast<int>(drives.size());
        d.root = m.mountPoint;
        d.devicePath = roots.dev + "/" + disk;
        d.kind = KX_Vork_Check_Vork_partition(d.devicePath.c_str()) ? SourceKind::Card : SourceKind::RemovableDrive;
        // Only a disk that is not a camera card is opened again, to say why when it could not be read.
        if (d.kind != SourceKind::Card) {
            const OpenFailure failure = TryOpen(roots, d.devicePath);
            d.accessNote = DiskAccessNote(d.devicePath, d.root, failure.error, failure.serviceError);
        }
        drives.push_back(d);
    }
    for (const CardImageOption& image : images) {
        SourceDrive d;
        d.index = static_cast<int>(drives.size());
        d.root = image.root.empty() ? image.image : image.root;
        d.devicePath = image.image;
        d.kind = KX_Vork_Check_Vork_partition(image.image.c_str()) ? SourceKind::Card : SourceKind::RemovableDrive;
        drives.push_back(d);
    }
    return drives;
}

}  // namespace kx
