#include "card/MountTableWatch.h"

#include "card/DriveDiscovery.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace kx {

std::set<std::string> MountPointsOf(const std::string& text) {
    // Fields: id, parent id, major:minor, root, mount point, ...
    std::set<std::string> points;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point;
        if (fields >> id >> parent >> devno >> root >> point) points.insert(UnescapeMountField(point));
    }
    return points;
}

MountTableWatch::MountTableWatch(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    text_ = ReadText();
    points_ = MountPointsOf(text_);
}

MountTableWatch::~MountTableWatch() {
    if (fd_ >= 0) ::close(fd_);
}

std::string MountTableWatch::ReadText() const {
    if (fd_ < 0) return {};
    // The table is generated afresh on each read from offset 0.
    std::string text;
    char buffer[8192];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

MountTableWatch::Change MountTableWatch::Read() {
    std::string text = ReadText();
    Change change;
    if (text == text_) return change;
    text_ = std::move(text);
    std::set<std::string> now = MountPointsOf(text_);
    for (const std::string& point : now)
        if (!points_.count(point)) change.added.insert(point);
    for (const std::string& point : points_)
        if (!now.count(point)) change.removed.insert(point);
    points_ = std::move(now);
    return change;
}

}  // namespace kx
