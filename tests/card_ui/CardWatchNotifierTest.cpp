// The card watcher on the Qt event loop: a notification reaches the signals by itself, with no
// timer and no call from the owner.

#include "card/ui/CardWatchNotifier.h"

#include "TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>

namespace kx::test {
namespace {

namespace fs = std::filesystem;

CardWatchSources StandInTable(const std::string& path) {
    WriteFileBytes(path, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    CardWatchSources sources;
    sources.mountInfo = path;
    sources.deviceEvents = false;
    return sources;
}

TEST(CardWatchNotifier, ACardImageDeletedIsSignalledFromTheEventLoop) {
    TempDir dir;
    const std::string image = dir / "card.img";
    WriteFileBytes(image, "card");
    CardWatchNotifier notifier(nullptr, StandInTable(dir / "mountinfo"));
    notifier.WatchFile(image);
    QSignalSpy removed(&notifier, &CardWatchNotifier::volumeRemoved);
    QSignalSpy changed(&notifier, &CardWatchNotifier::cardsChanged);

    fs::remove(image);
    ASSERT_TRUE(removed.wait(3000));
    EXPECT_EQ(removed.takeFirst().at(0).toString().toStdString(), image);
    EXPECT_EQ(changed.count(), 1);
}

// The system's mount table is always readable: only its POLLPRI may wake the loop, or the
// watcher would spin.
TEST(CardWatchNotifier, WatchingTheSystemsMountTableLeavesTheLoopIdle) {
    CardWatchSources sources;
    sources.deviceEvents = false;
    CardWatchNotifier notifier(nullptr, sources);
    QSignalSpy changed(&notifier, &CardWatchNotifier::cardsChanged);
    const std::clock_t before = std::clock();
    QTest::qWait(500);
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 100.0);
    EXPECT_EQ(changed.count(), 0);
}

// A mount in a private mount namespace, seen through the kernel's POLLPRI on the mount table
// (needs the right to make the namespace: root, or user namespaces).
TEST(CardWatchNotifier, AMountAndItsUnmountAreSignalledFromTheEventLoop) {
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no private mount namespace here: " << std::strerror(errno);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    TempDir dir;
    const std::string point = dir / "share";
    fs::create_directory(point);
    CardWatchSources sources;
    sources.deviceEvents = false;
    CardWatchNotifier notifier(nullptr, sources);
    QSignalSpy arrived(&notifier, &CardWatchNotifier::cardArrived);
    QSignalSpy removed(&notifier, &CardWatchNotifier::volumeRemoved);

    ASSERT_EQ(::mount("kx480-test", point.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    ASSERT_TRUE(arrived.wait(3000));
    EXPECT_EQ(arrived.takeFirst().at(0).toString().toStdString(), point);
    ASSERT_EQ(::umount(point.c_str()), 0);
    ASSERT_TRUE(removed.wait(3000));
    EXPECT_EQ(removed.takeFirst().at(0).toString().toStdString(), point);
}

}  // namespace
}  // namespace kx::test
