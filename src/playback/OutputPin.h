#pragma once
// An output pin of the parse stage: one stream of the recording as the graph's stages see it.
// Pins are told apart by name: a name containing "Video" is a camera channel (one per
// channel, in channel order), "Audio" the sound, "Text" the telemetry packets.

#include "avi/RiffBytes.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace kx {

enum class PinMedia { Video, Audio, Text };

struct OutputPin {
    std::string name;
    PinMedia media = PinMedia::Text;
    int stream = 0;  // the stream's number in the file
    // Time units of the stream: one video frame, or one block of sound, lasts scale / rate s.
    std::uint32_t scale = 1;
    std::uint32_t rate = 0;
    std::uint32_t sampleSize = 0;  // bytes per block of constant-rate sound; 0: one block per chunk
    std::uint64_t chunks = 0;      // chunks found in the movi list (frames of a video pin)
    // The packets' pts are presentation times (containers other than AVI); false: AVI chunks,
    // numbered in decoding order.
    bool presentationTimes = false;

    // The decoder the stream needs (from its codec tag), and a name for it in messages.
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::string codecText;
    // The codec's configuration bytes after the BITMAPINFOHEADER or the WAVEFORMATEX.
    std::vector<std::uint8_t> codecConfig;

    // Video: the BITMAPINFOHEADER's compression, size and bits per pixel; the stream
    // header's handler.
    FourCC compression = 0;
    FourCC handler = 0;
    int width = 0;
    int height = 0;
    int bitCount = 0;

    // Sound: the WAVEFORMATEX fields.
    std::uint16_t formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    // The first media type the pin offers has the PCM subtype.
    bool pcm = false;

    double UnitSeconds() const { return rate ? static_cast<double>(scale) / rate : 0.0; }
    // The time unit that holds `ms`: floor(ms x rate / (1000 x scale)).
    // A moment too far away for the product to fit stays at the farthest unit.
    std::int64_t UnitAt(std::int64_t ms) const {
        if (!rate || !scale) return 0;
        const auto r = static_cast<std::int64_t>(rate);
        const std::int64_t d = 1000 * static_cast<std::int64_t>(scale);
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
        constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
        if (ms > kMax / r) return kMax / d;
        if (ms < kMin / r) return kMin / d;
        return ms * r / d;
    }
};

}  // namespace kx
