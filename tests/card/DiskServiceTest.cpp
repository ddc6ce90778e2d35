// Reading a card whose device node the user may not open: the desktop's disk service (UDisks2)
// opens it. A stand-in service on a private bus (fake-udisks2.py) hands out a card image for a
// device node; opening the node itself is refused here as for an ordinary user.

#include "card/DiskAccess.h"
#include "card/DriveDiscovery.h"
#include "card/VorkApi.h"

#include "CardImage.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kx::test {
namespace {

constexpr const char* kCardNode = "/dev/kx480-test-card";
constexpr const char* kRefusedNode = "/dev/kx480-test-refused";

// A child process whose stdout is read line by line; its stdin stays open while the child is
// wanted, so a child that waits for its end also ends when this test process dies.
struct Child {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string buffered;

    bool Start(const std::vector<std::string>& argv) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        return spawned == 0;
    }
    // The next line, or empty after `timeoutMs` without one.
    std::string Line(int timeoutMs = 10000) {
        for (;;) {
            if (const auto nl = buffered.find('\n'); nl != std::string::npos) {
                std::string line = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return line;
            }
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return {};
            std::array<char, 512> chunk{};
            const ssize_t n = ::read(out, chunk.data(), chunk.size());
            if (n <= 0) return {};
            buffered.append(chunk.data(), static_cast<std::size_t>(n));
        }
    }
    void Stop() {
        if (in >= 0) ::close(in);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        if (out >= 0) ::close(out);
        pid = in = out = -1;
    }
};

class DiskServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        KX_Vork_Start();
        image_ = dir_ / "card.img";
        WriteFileBytes(image_, "");
        MakeCard(image_);
        void* block = nullptr;
        std::array<std::uint8_t, kVorkBlockBytes> device{};
        block = device.data();
        ASSERT_EQ(KX_Vork_Device_Open(image_.c_str(), 2, block), 0);
        const int h = KX_Vork_File_Create(block, "NORMAL", "REC_20240307_090500_2.avi");
        ASSERT_GT(h, 0);
        ASSERT_EQ(KX_Vork_File_Write(block, "RIFF", 4, h), 4);
        KX_Vork_File_Close(block, h);
        KX_Vork_Device_Close(block);

        // The stand-in service on a private bus of its own, named as the system bus.
        ASSERT_TRUE(service_.Start({"/usr/bin/python3", std::string(KX_SOURCE_DIR) + "/tests/card/fake-udisks2.py",
                                    std::string(kCardNode) + "=" + image_, "--refuse", kRefusedNode}));
        const std::string address = service_.Line();
        ASSERT_EQ(address.rfind("address unix:", 0), 0u) << address;
        ASSERT_EQ(service_.Line(), "ready");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.substr(8).c_str(), 1);
        // The device nodes refuse this user, as /dev/sdX refuses one outside the "disk" group.
        SetDiskOpenForTests([](const std::string& path, int flags) {
            if (path.rfind("/dev/kx480-test-", 0) == 0) {
                errno = EACCES;
                return -1;
            }
            return ::open(path.c_str(), flags);
        });
    }
    void TearDown() override {
        SetDiskOpenForTests(nullptr);
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        service_.Stop();
        KX_Vork_Stop();
    }

    TempDir dir_;
    std::string image_;
    Child service_;
};

TEST_F(DiskServiceTest, ACardTheUserMayNotOpenIsReadThroughTheDiskService) {
    EXPECT_NE(KX_Vork_Check_Vork_partition(kCardNode), 0);
    EXPECT_EQ(service_.Line(), std::string("open ") + kCardNode + " r");

    std::array<std::uint8_t, kVorkBlockBytes> device{};
    ASSERT_EQ(KX_Vork_Device_Open(kCardNode, 1, device.data()), 0);
    std::array<std::uint8_t, kVorkListBytes> list{};
    const std::int32_t capacity = kVorkListCapacity;
    std::memcpy(list.data(), &capacity, 4);
    int next = 1;
    ASSERT_EQ(KX_Vork_Get_FileList(device.data(), "NORMAL", &next, list.data(), 0), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(list.data() + 4), "REC_20240307_090500_2.avi");
    KX_Vork_Device_Close(device.data());
}

TEST_F(DiskServiceTest, ARefusalNamesTheDeviceThePermissionAndTheServicesAnswer) {
    const DiskOpen open = OpenDisk(kRefusedNode, false);
    EXPECT_EQ(open.fd, -1);
    EXPECT_EQ(open.error, EACCES);
    EXPECT_NE(open.serviceError.find("Not authorized"), std::string::npos) << open.serviceError;
    EXPECT_EQ(service_.Line(), std::string("open ") + kRefusedNode + " r");
    // A second look soon after gets the same answer without asking the user again.
    EXPECT_EQ(KX_Vork_Check_Vork_partition(kRefusedNode), 0);
    const DiskOpen again = OpenDisk(kRefusedNode, false);
    EXPECT_EQ(again.serviceError, open.serviceError);
    EXPECT_EQ(service_.Line(300), "") << "the service was asked again";

    const std::string note = DiskAccessNote(kRefusedNode, "/media/user/CARD", open.error, open.serviceError);
    for (const char* part : {kRefusedNode, "/media/user/CARD", "Permission denied", "UDisks2", "Not authorized"})
        EXPECT_NE(note.find(part), std::string::npos) << part << " missing in: " << note;
}

TEST_F(DiskServiceTest, WithoutTheServiceTheRefusalStillNamesTheDevice) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus")).c_str(), 1);
    const DiskOpen open = OpenDisk(kCardNode, false);
    EXPECT_EQ(open.fd, -1);
    EXPECT_EQ(open.error, EACCES);
    EXPECT_FALSE(open.serviceError.empty());
    const std::string note = DiskAccessNote(kCardNode, "/media/user/CARD", open.error, open.serviceError);
    EXPECT_NE(note.find(std::string(kCardNode) + " (the disk of /media/user/CARD) cannot be opened for reading: Permission denied"),
              std::string::npos) << note;
    // Paths outside /dev (card images) are never sent to the service.
    const DiskOpen missing = OpenDisk((dir_ / "missing.img"), false);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_TRUE(missing.serviceError.empty());
}

}  // namespace
}  // namespace kx::test
