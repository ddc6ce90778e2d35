#include "playback/CodecChoice.h"

#include "avi/AviFormat.h"
#include "core/DebugLog.h"
#include "playback/OutputPin.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kx {

namespace {

constexpr std::size_t kExtensibleSubFormat = 6;  // in the bytes after WAVEFORMATEX
constexpr std::size_t kExtensibleBytes = 22;

AVCodecID FromTable(const AVCodecTag* table, unsigned tag) {
    const AVCodecTag* const tables[] = {table, nullptr};
    return av_codec_get_id(tables, tag);
}

}  // namespace

AVCodecID VideoCodecFor(FourCC compression, FourCC handler) {
    AVCodecID id = FromTable(avformat_get_riff_video_tags(), compression);
    if (id == AV_CODEC_ID_NONE && handler != 0) id = FromTable(avformat_get_riff_video_tags(), handler);
    return id;
}

AVCodecID AudioCodecFor(std::uint16_t formatTag, int bitsPerSample, const std::vector<std::uint8_t>& extra) {
    std::uint16_t tag = formatTag;
    if (tag == kWaveFormatExtensible && extra.size() >= kExtensibleBytes)
        tag = ReadLE16(extra.data() + kExtensibleSubFormat);
    const AVCodecID id = FromTable(avformat_get_riff_audio_tags(), tag);
    // The tables give one PCM codec per tag; the sample size picks the real one.
    if (id == AV_CODEC_ID_PCM_S16LE) {
        switch (bitsPerSample) {
        case 8: return AV_CODEC_ID_PCM_U8;
        case 24: return AV_CODEC_ID_PCM_S24LE;
        case 32: return AV_CODEC_ID_PCM_S32LE;
        default: return id;
        }
    }
    if (id == AV_CODEC_ID_PCM_F32LE && bitsPerSample == 64) return AV_CODEC_ID_PCM_F64LE;
    return id;
}

bool IntraOnlyCodec(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
}

std::string VideoCodecText(AVCodecID id, FourCC compression) {
    std::string tag;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>((compression >> (8 * i)) & 0xFF);
        tag += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (id == AV_CODEC_ID_NONE) return "'" + tag + "'";
    return std::string(avcodec_get_name(id)) + " ('" + tag + "')";
}

std::string AudioCodecText(AVCodecID id, std::uint16_t formatTag) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%04X", formatTag);
    if (id == AV_CODEC_ID_NONE) return std::string("format ") + tag;
    return std::string(avcodec_get_name(id)) + " (" + tag + ")";
}

bool HaveDecoder(AVCodecID id) { return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr; }

bool PinDecodable(const OutputPin& pin) {
    if (pin.media == PinMedia::Audio && pin.formatTag == kWaveFormatPcm && (pin.bitsPerSample == 8 || pin.bitsPerSample == 16))
        return true;
    return HaveDecoder(pin.codec);
}

bool OpenPinDecoder(AVCodecContext& context, const AVCodec& codec, const OutputPin& pin) {
    if (!pin.codecConfig.empty()) {
        // libavcodec reads the extra data with padding after it, and frees it with the context.
        context.extradata = static_cast<std::uint8_t*>(av_mallocz(pin.codecConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context.extradata) return false;
        std::memcpy(context.extradata, pin.codecConfig.data(), pin.codecConfig.size());
        context.extradata_size = static_cast<int>(pin.codecConfig.size());
    }
    if (avcodec_open2(&context, &codec, nullptr) < 0) {
        DebugLog("%s: the %s decoder does not open", pin.name.c_str(), pin.codecText.c_str());
        return false;
    }
    return true;
}

}  // namespace kx
