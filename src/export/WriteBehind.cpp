#include "export/WriteBehind.h"

#include <fcntl.h>
#include <unistd.h>

namespace kx::clip {

namespace {
// Writes start in steps of this much: large enough to keep the calls few, small enough that
// little is left for the end.
constexpr std::int64_t kStep = 4 << 20;
}  // namespace

WriteBehind::WriteBehind(int fd, std::int64_t from) : fd_(fd), done_(from), target_(from) {
    if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

void WriteBehind::Written(std::int64_t end) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (end - target_ < kStep) return;
    target_ = end;
    changed_.notify_all();
}

void WriteBehind::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || target_ > done_; });
        if (stop_) return;
        const std::int64_t from = done_;
        const std::int64_t to = target_;
        lock.unlock();
        // Starts the writes of the dirty pages in the range without waiting for them; a
        // filesystem that does not take the hint loses nothing.
        ::sync_file_range(fd_, from, to - from, SYNC_FILE_RANGE_WRITE);
        lock.lock();
        done_ = to;
    }
}

}  // namespace kx::clip
