// The player's parse stage on any bytes: loading (an AVI's header list, indexes and chunk walk,
// or another container through libavformat), every packet of every pin, seeks, and the
// telemetry packets must end cleanly, read only inside the file and never loop without end.
#include "avi/ByteSource.h"
#include "playback/RecordingBytes.h"
#include "playback/StreamParseFilter.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/log.h>
}

#include <cstdlib>
#include <vector>

namespace {

// The bytes of the current input, handed to the parse stage as a card file would be.
const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;

constexpr std::size_t kMaxPackets = 200000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);  // libavformat's complaints about broken files
    kx::SetCardFileOpener([](std::uintptr_t, std::int32_t) -> std::unique_ptr<kx::ByteSource> {
        return std::make_unique<kx::MemoryByteSource>(g_data, g_size);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    g_data = data;
    g_size = size;
    kx::StreamParseFilter parse;
    if (parse.SetSource(1, 1) != kx::kSOk) std::abort();
    if (parse.Load("fuzz.avi") != kx::kSOk) return 0;

    kx::PacketSource& demux = parse.Packets();
    for (std::size_t p = 0; p < parse.Pins().size(); ++p) demux.SetWanted(p, true);
    AVPacket* packet = av_packet_alloc();
    for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{1500}, std::int64_t{-5}, std::int64_t{1} << 40}) {
        demux.Seek(ms);
        std::size_t pin = 0, count = 0;
        while (demux.Next(pin, *packet)) {
            if (pin >= parse.Pins().size() || packet->size < 0 || static_cast<std::size_t>(packet->size) > size) std::abort();
            if (++count > kMaxPackets) std::abort();  // more packets than the file can hold
        }
    }
    av_packet_free(&packet);
    (void)parse.VideoDuration();

    std::vector<std::uint8_t> text(4096);
    for (std::size_t n = 0;; ++n) {
        std::uint32_t length = static_cast<std::uint32_t>(text.size()), time = 0;
        if (parse.NextTextPacket(text.data(), length, time) != kx::kTextPacketDelivered) break;
        if (length > text.size() || n > kMaxPackets) std::abort();
    }
    return 0;
}
