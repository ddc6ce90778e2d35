#include "card/DiskService.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <memory>

namespace kx {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kManagerPath = "/org/freedesktop/UDisks2/Manager";
constexpr const char* kManager = "org.freedesktop.UDisks2.Manager";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageDeleter {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

// An sd_bus_error that frees itself; its text for the user.
struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&error); }
    std::string Text(int result) const {
        if (error.message) return error.message;
        if (error.name) return error.name;
        return std::string("error ") + std::to_string(-result);
    }
};

// The service's object for a device node: ResolveDevice knows every name of a device (links
// under /dev/disk too); older services lack it, and name their objects after the kernel's name.
std::string BlockObject(sd_bus* bus, const std::string& deviceNode, std::string& error) {
    BusError e;
    sd_bus_message* raw = nullptr;
    const int r = sd_bus_call_method(bus, kService, kManagerPath, kManager, "ResolveDevice", &e.error, &raw,
                                     "a{sv}a{sv}", 1, "path", "s", deviceNode.c_str(), 0);
    Message reply(raw);
    if (r < 0) {
        if (!sd_bus_error_has_name(&e.error, SD_BUS_ERROR_UNKNOWN_METHOD)) {
            error = e.Text(r);
            return {};
        }
        const auto slash = deviceNode.rfind('/');
        return "/org/freedesktop/UDisks2/block_devices/" + deviceNode.substr(slash + 1);
    }
    const char* object = nullptr;
    if (sd_bus_message_enter_container(reply.get(), 'a', "o") < 0 || sd_bus_message_read(reply.get(), "o", &object) <= 0 ||
        !object) {
        error = "the disk service does not know " + deviceNode;
        return {};
    }
    return object;
}

}  // namespace

ServiceOpen OpenThroughDiskService(const std::string& deviceNode, bool write) {
    ServiceOpen result;
    sd_bus* raw = nullptr;
    if (const int r = sd_bus_open_system(&raw); r < 0) {
        result.error = "the system bus cannot be reached (error " + std::to_string(-r) + ")";
        return result;
    }
    const Bus bus(raw);
    const std::string object = BlockObject(bus.get(), deviceNode, result.error);
    if (object.empty()) return result;

    BusError e;
    sd_bus_message* replyRaw = nullptr;
    // The desktop's policy may ask the user to confirm; the call waits for that answer.
    const int r = sd_bus_call_method(bus.get(), kService, object.c_str(), kBlock, "OpenDevice", &e.error, &replyRaw,
                                     "sa{sv}", write ? "rw" : "r", 0);
    const Message reply(replyRaw);
    if (r < 0) {
        result.error = e.Text(r);
        return result;
    }
    int fd = -1;
    if (sd_bus_message_read(reply.get(), "h", &fd) <= 0 || fd < 0) {
        result.error = "the disk service gave no descriptor";
        return result;
    }
    // The descriptor belongs to the reply; keep a copy of our own.
    result.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (result.fd < 0) result.error = "the descriptor could not be kept";
    return result;
}

}  // namespace kx
