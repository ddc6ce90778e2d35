#pragma once
// The mount table of this process, watched through the kernel's own notification: poll() on an
// open /proc/self/mountinfo reports POLLPRI (with POLLERR) after every mount and unmount in the
// namespace, whether a device event came with it or not (a loop-mounted card image, a network
// share, a bind mount).

#include <set>
#include <string>

namespace kx {

// Mount points of a mount table text (mountinfo format), with the table's escapes undone.
std::set<std::string> MountPointsOf(const std::string& mountInfoText);

class MountTableWatch {
public:
    explicit MountTableWatch(std::string path = "/proc/self/mountinfo");
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;

    // The descriptor to poll for POLLPRI; -1 when the table could not be opened. A regular file
    // standing in for the table (tests) never signals: its changes are seen by Read().
    int Fd() const { return fd_; }

    struct Change {
        std::set<std::string> added;
        std::set<std::string> removed;
        bool empty() const { return added.empty() && removed.empty(); }
    };
    // Reads the table again and gives the mount points that came and went since the last read.
    Change Read();
    // The table's text as last read.
    const std::string& Text() const { return text_; }

private:
    std::string ReadText() const;

    std::string path_;
    int fd_ = -1;
    std::string text_;
    std::set<std::string> points_;
};

}  // namespace kx
