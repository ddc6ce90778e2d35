// Cards arriving and going as the system reports them: mount table changes (from a stand-in
// table, and from the kernel's own notification in a private mount namespace), card image files
// deleted while open, and device removals mapped to the volumes they held.

#include "card/CardWatcher.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using Kind = CardChange::Kind;
using Changes = std::vector<CardChange>;

constexpr const char* kSystem = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
constexpr const char* kCard = "40 22 8:17 / /media/user/CARD\\040ONE rw - vfat /dev/sdb1 rw\n";
constexpr const char* kShare = "41 22 0:50 / /mnt/share rw - cifs //server/share rw\n";

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

CardWatchSources Table(const std::string& path) {
    CardWatchSources sources;
    sources.mountInfo = path;
    sources.deviceEvents = false;
    return sources;
}

TEST(CardWatcher, MountsAndUnmountsAreReportedOnceWhateverTheSource) {
    TempDir dir;
    const std::string table = dir / "mountinfo";
    Write(table, std::string(kSystem) + kCard);
    CardWatcher watcher(Table(table));
    EXPECT_EQ(watcher.Collect(), Changes{}) << "what is mounted at the start is no change";

    struct Step {
        std::string table;
        Changes expected;
    } steps[] = {
        {std::string(kSystem) + kCard + kShare, {{Kind::Arrived, "/mnt/share"}}},
        {std::string(kSystem) + kCard + kShare, {}},
        {std::string(kSystem) + kShare, {{Kind::Removed, "/media/user/CARD ONE"}}},
        {kSystem, {{Kind::Removed, "/mnt/share"}}},
        {std::string(kSystem) + kCard, {{Kind::Arrived, "/media/user/CARD ONE"}}},
    };
    for (const Step& step : steps) {
        Write(table, step.table);
        EXPECT_EQ(watcher.Collect(), step.expected) << step.table;
    }
}

TEST(CardWatcher, ADeviceTakenOutReportsItsVolumesBeforeTheUnmountAndOnlyOnce) {
    TempDir dir;
    const std::string table = dir / "mountinfo";
    Write(table, std::string(kSystem) + kCard +
                     "42 22 8:18 / /media/user/CAMERA rw - vfat /dev/sdb2 rw\n");
    CardWatchSources sources = Table(table);
    // sdb1 and sdb2 are partitions of sdb, as sysfs links them.
    sources.sysBlock = dir / "sys";
    for (const char* part : {"sdb1", "sdb2"}) {
        fs::create_directories(dir / ("sys/devices/sdb/" + std::string(part)));
        WriteFileBytes(dir / ("sys/devices/sdb/" + std::string(part) + "/partition"), "1");
        fs::create_directory_symlink(dir / ("sys/devices/sdb/" + std::string(part)), dir / ("sys/" + std::string(part)));
    }
    CardWatcher watcher(sources);

    EXPECT_EQ(watcher.Apply({BlockDeviceEvent::Action::Added, "/dev/sdc", false}),
              (Changes{{Kind::Arrived, "/dev/sdc"}}));
    EXPECT_EQ(watcher.Apply({BlockDeviceEvent::Action::Removed, "/dev/sdb1", true}),
              (Changes{{Kind::Removed, "/media/user/CARD ONE"}}));
    EXPECT_EQ(watcher.Apply({BlockDeviceEvent::Action::Removed, "/dev/sdb", false}),
              (Changes{{Kind::Removed, "/media/user/CAMERA"}})) << "the whole disk: the volumes not yet reported";
    EXPECT_EQ(watcher.Apply({BlockDeviceEvent::Action::Removed, "/dev/sdd1", true}),
              (Changes{{Kind::Removed, "/dev/sdd1"}})) << "a device with no volume is named itself";

    Write(table, kSystem);
    EXPECT_EQ(watcher.Collect(), Changes{}) << "the unmounts that follow were reported with the device";
    Write(table, std::string(kSystem) + kCard);
    EXPECT_EQ(watcher.Collect(), (Changes{{Kind::Arrived, "/media/user/CARD ONE"}}));
}

TEST(CardWatcher, ACardImageDeletedWhileOpenIsReportedAtOnce) {
    TempDir dir;
    const std::string table = dir / "mountinfo";
    Write(table, kSystem);
    const std::string image = dir / "card.img";
    WriteFileBytes(image, "card");
    CardWatcher watcher(Table(table));
    watcher.WatchFile(image);
    watcher.WatchFile(dir / "missing.img");
    // The player holds the image open: the inode outlives the name.
    const int held = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_EQ(watcher.Wait(0), Changes{});

    fs::remove(image);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(watcher.Wait(5000), (Changes{{Kind::Removed, image}}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "inotify, not the timeout";
    EXPECT_EQ(watcher.Collect(), Changes{}) << "reported once";
    ::close(held);
}

// The kernel's notification on /proc/self/mountinfo, with a real mount in a mount namespace of
// this test's own (needs the right to make one: root, or user namespaces).
TEST(CardWatcher, TheKernelReportsAMountWithNoDeviceEvent) {
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no private mount namespace here: " << std::strerror(errno);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    TempDir dir;
    const std::string point = dir / "share";
    fs::create_directory(point);
    CardWatchSources sources;
    sources.deviceEvents = false;
    CardWatcher watcher(sources);

    ASSERT_EQ(::mount("kx480-test", point.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    std::vector<pollfd> fds;
    for (const auto& d : watcher.Descriptors()) fds.push_back({d.fd, d.events, 0});
    ASSERT_EQ(::poll(fds.data(), fds.size(), 5000), 1) << "the mount table signals the mount";
    EXPECT_EQ(watcher.Collect(), (Changes{{Kind::Arrived, point}}));
    EXPECT_EQ(::poll(fds.data(), fds.size(), 0), 0) << "and is quiet until the next one";

    ASSERT_EQ(::umount(point.c_str()), 0);
    EXPECT_EQ(watcher.Wait(5000), (Changes{{Kind::Removed, point}}));
}

}  // namespace
}  // namespace kx::test
