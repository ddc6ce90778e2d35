#pragma once
// Starts the disk writes of a file being written, a few megabytes behind its writer, on a
// thread of its own, without waiting for them. Otherwise a clip's data stays in memory until
// the kernel's writeback gets to it: a long clip piles up dirty pages until the kernel stalls
// the writer, and when the finished file replaces an older one of its name on ext4, the rename
// itself starts the writes of all of it and waits for the disk's queue to take them, at the
// end of an export that is otherwise done.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kx::clip {

class WriteBehind {
public:
    // Takes over `fd`, a descriptor of the file (closed with this object). Bytes before `from`
    // are left alone (space the writer will come back to).
    WriteBehind(int fd, std::int64_t from);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The writer has handed the kernel every byte before `end`.
    void Written(std::int64_t end);

private:
    void Run();

    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t done_ = 0;     // writes started for the bytes before this
    std::int64_t target_ = 0;   // bytes the writer has handed over
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kx::clip
