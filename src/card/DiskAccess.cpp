#include "card/DiskAccess.h"

#include "card/DiskService.h"
#include "core/DebugLog.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kx {

namespace {

std::mutex& OpenMutex() {
    static std::mutex m;
    return m;
}
std::function<int(const std::string&, int)>& OpenOverride() {
    static std::function<int(const std::string&, int)> open;
    return open;
}

int OpenNode(const std::string& path, int flags) {
    {
        const std::lock_guard lock(OpenMutex());
        if (const auto& open = OpenOverride()) return open(path, flags);
    }
    return ::open(path.c_str(), flags);
}

}  // namespace

void SetDiskOpenForTests(std::function<int(const std::string& path, int flags)> open) {
    const std::lock_guard lock(OpenMutex());
    OpenOverride() = std::move(open);
}

DiskOpen OpenDisk(const std::string& path, bool write) {
    DiskOpen result;
    result.fd = OpenNode(path, (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (result.fd >= 0) return result;
    result.error = errno;
    if ((result.error != EACCES && result.error != EPERM) || path.rfind("/dev/", 0) != 0) return result;
    ServiceOpen service = OpenThroughDiskService(path, write);
    if (service.fd >= 0) {
        result.fd = service.fd;
        result.error = 0;
        return result;
    }
    result.serviceError = std::move(service.error);
    DebugLog("disk service: %s: %s", path.c_str(), result.serviceError.c_str());
    return result;
}

}  // namespace kx
