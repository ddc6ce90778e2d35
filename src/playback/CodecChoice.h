#pragma once
// Which libavcodec decoder a stream of an AVI recording needs, found from the stream's codec
// tag (the BITMAPINFOHEADER compression of a video stream, the WAVEFORMATEX format tag of a
// sound stream) through libavformat's RIFF tag tables, as FFmpeg's own AVI reader finds it.

#include "avi/RiffBytes.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVCodec;
struct AVCodecContext;

namespace kx {

inline constexpr std::uint16_t kWaveFormatFloat = 0x0003;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// AV_CODEC_ID_NONE when the tag is in no table. `handler` (the stream header's handler) is
// tried when the compression is unknown.
AVCodecID VideoCodecFor(FourCC compression, FourCC handler = 0);

// `extra`: the bytes after the 18-byte WAVEFORMATEX; for WAVE_FORMAT_EXTENSIBLE the sub-format
// names the codec. PCM tags give the PCM codec of `bitsPerSample`.
AVCodecID AudioCodecFor(std::uint16_t formatTag, int bitsPerSample, const std::vector<std::uint8_t>& extra = {});

// Every picture of the codec is a key frame (MJPEG and the like).
bool IntraOnlyCodec(AVCodecID id);

// A name for messages: FFmpeg's name of the codec, or the tag itself when FFmpeg knows none.
std::string VideoCodecText(AVCodecID id, FourCC compression);
std::string AudioCodecText(AVCodecID id, std::uint16_t formatTag);

// A decoder for the codec exists in the FFmpeg the program runs with.
bool HaveDecoder(AVCodecID id);

struct OutputPin;
// The pin's stream can be played here: 8- or 16-bit PCM, or a codec with a decoder.
bool PinDecodable(const OutputPin& pin);
// Gives `context` the pin's codec configuration bytes (parameter sets, an avcC record, the
// sound decoder's setup) and opens `codec` on it; false, logged, when it does not open.
bool OpenPinDecoder(AVCodecContext& context, const AVCodec& codec, const OutputPin& pin);

}  // namespace kx
