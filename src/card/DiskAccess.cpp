#include "card/DiskAccess.h"

#include "card/DiskService.h"
#include "core/DebugLog.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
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

// The service's last refusals: one look at the drives opens a disk more than once, and the
// desktop must not ask the user again for what was just refused.
constexpr auto kRefusalKept = std::chrono::seconds(10);
struct Refusal {
    std::chrono::steady_clock::time_point when;
    std::string error;
};
std::map<std::string, Refusal>& Refusals() {
    static std::map<std::string, Refusal> refusals;
    return refusals;
}

ServiceOpen AskDiskService(const std::string& path, bool write) {
    const std::string key = path + (write ? ":rw" : ":r");
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(OpenMutex());
        if (auto it = Refusals().find(key); it != Refusals().end() && now - it->second.when < kRefusalKept)
            return {-1, it->second.error};
    }
    ServiceOpen service = OpenThroughDiskService(path, write);
    const std::lock_guard lock(OpenMutex());
    if (service.fd >= 0) Refusals().erase(key);
    else Refusals()[key] = {now, service.error};
    return service;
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
    Refusals().clear();
}

DiskOpen OpenDisk(const std::string& path, bool write) {
    DiskOpen result;
    result.fd = OpenNode(path, (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (result.fd >= 0) return result;
    result.error = errno;
    if ((result.error != EACCES && result.error != EPERM) || path.rfind("/dev/", 0) != 0) return result;
    ServiceOpen service = AskDiskService(path, write);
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
