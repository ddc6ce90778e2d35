/*
 * Loads a recording and shows it to the playback graph. Load opens the bytes, then takes one of
 * two paths. Files without a RIFF AVI header go to FormatReader, which supplies the pins and
 * packets. AVI files are parsed here: MoviIndex indexes them, MakePins turns their streams into
 * pins, and a MoviReader and a TextPacketReader read them from the loaded byte source. Packets,
 * ContainerName and VideoDuration each answer according to the path taken. SetSource must come
 * before Load for a card file to be read.
 */
#include "playback/StreamParseFilter.h"

#include "core/DebugLog.h"
#include "playback/CodecChoice.h"
#include "playback/RecordingBytes.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

constexpr std::size_t kWaveFormatBytes = 16;
constexpr std::size_t kWaveFormatExBytes = 18;
// VideoDuration reports in these units.
constexpr std::int64_t kUnitsPerSecond = 10'000'000;  // 100-ns units

// "RIFF", a size, "AVI ": the files the parse stage reads itself.
bool LooksLikeAvi(const ByteSource& source) {
    std::uint8_t head[12] = {};
    return source.ReadExact(0, head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "AVI ", 4) == 0;
}

}  // namespace

// Only stores the pair for Load, so calling it after Load changes nothing.
HResult StreamParseFilter::SetSource(std::uintptr_t context, std::int32_t locator) {
    context_ = context;
    locator_ = locator;
    return kSOk;
}

HResult StreamParseFilter::Load(const std::string& path) {
    // A second Load is refused, so the readers built by the first keep the source_, index_ and
    // pins_ they were given.
    if (source_) return kEFail;
    std::string error;
    auto source = OpenRecordingBytes(path, context_, locator_, error);
    if (!source) {
        DebugLog("parse stage: %s", error.c_str());
        return kEFileNotFound;
    }
    if (!LooksLikeAvi(*source)) {
        auto format = FormatReader::Open(*source, error);
        if (!format) {
            DebugLog("parse stage: %s: %s", path.c_str(), error.c_str());
            return kVfwInvalidFileFormat;
        }
        source_ = std::move(source);
        format_ = std::move(format);
        pins_ = format_->Pins();
        return kSOk;
    }
    auto info = ReadAviFile(*source, error);
    if (!info) {
        DebugLog("parse stage: %s: %s", path.c_str(), error.c_str());
        return kVfwInvalidFileFormat;
    }
    source_ = std::move(source);
    // Order matters: index_ must exist before MakePins reads chunk counts from it, and pins_ must
    // be complete before MoviReader is given a reference to it.
    info_ = std::move(*info);
    index_ = MoviIndex::Build(*source_, info_);
    MakePins();
    demux_ = std::make_unique<MoviReader>(*source_, index_, pins_);
    text_ = std::make_unique<TextPacketReader>(*source_, info_);
    return kSOk;
}

void StreamParseFilter::MakePins() {
    // Video pins are numbered from 1 in stream order, so the first video stream becomes "Video 1".
    int videoPins = 0;
    for (std::size_t s = 0; s < info_.streams.size(); ++s) {
        const AviStreamInfo& stream = info_.streams[s];
        OutputPin pin;
        pin.stream = static_cast<int>(s);
        pin.scale = stream.header.scale;
        pin.rate = stream.header.rate;
        pin.sampleSize = stream.header.sampleSize;
        pin.chunks = index_.StreamChunks(pin.stream).size();
        const auto& f = stream.format;
        if (stream.header.type == kFccVids) {
            pin.media = PinMedia::Video;
            pin.name = "Video " + std::to_string(++videoPins);
            pin.handler = stream.header.handler;
            // BITMAPINFOHEADER fields are read at offsets 4 (width), 8 (height), 14 (bit count)
            // and 16 (compression); any bytes after the header become the codec configuration.
            if (f.size() >= kBitmapInfoHeaderSize) {
                pin.width = static_cast<int>(ReadLE32(f.data() + 4));
                pin.height = static_cast<int>(ReadLE32(f.data() + 8));
                pin.bitCount = ReadLE16(f.data() + 14);
                pin.compression = ReadLE32(f.data() + 16);
                pin.codecConfig.assign(f.begin() + kBitmapInfoHeaderSize, f.end());
            }
            pin.codec = VideoCodecFor(pin.compression, pin.handler);
            pin.codecText = VideoCodecText(pin.codec, pin.compression);
        } else if (stream.header.type == kFccAuds) {
            pin.media = PinMedia::Audio;
            pin.name = "Audio";
            if (f.size() >= kWaveFormatBytes) {
                pin.formatTag = ReadLE16(f.data());
                pin.channels = ReadLE16(f.data() + 2);
                pin.sampleRate = static_cast<int>(ReadLE32(f.data() + 4));
                pin.bytesPerSecond = ReadLE32(f.data() + 8);
                pin.blockAlign = ReadLE16(f.data() + 12);
                pin.bitsPerSample = ReadLE16(f.data() + 14);
                pin.pcm = pin.formatTag == kWaveFormatPcm;
            }
            if (f.size() >= kWaveFormatExBytes) {
                // The size word at offset 16 is clamped to the bytes present, e.g. 22 with only 20
                // bytes after the 18-byte header yields 20.
                const std::size_t extra = std::min<std::size_t>(ReadLE16(f.data() + 16), f.size() - kWaveFormatExBytes);
                pin.codecConfig.assign(f.begin() + kWaveFormatExBytes, f.begin() + static_cast<std::ptrdiff_t>(kWaveFormatExBytes + extra));
            }
            pin.codec = AudioCodecFor(pin.formatTag, pin.bitsPerSample, pin.codecConfig);
            pin.codecText = AudioCodecText(pin.codec, pin.formatTag);
        } else if (stream.header.type == kFccTxts) {
            pin.media = PinMedia::Text;
            pin.name = "Text";
        } else {
            // Other stream types get no pin, so a pin's position need not equal its stream number;
            // pin.stream keeps the file's number.
            continue;
        }
        pins_.push_back(std::move(pin));
    }
}

HResult StreamParseFilter::NextTextPacket(std::uint8_t* buffer, std::uint32_t& length, std::uint32_t& time) {
    // The lock keeps concurrent callers from interleaving inside the text reader.
    std::lock_guard lock(textMutex_);
    // For a non-AVI recording, before Load, or for a null buffer, this reports the end with length
    // 0.
    if (!text_ || !buffer) {
        length = 0;
        return kNoMoreTextPackets;
    }
    return text_->Next(buffer, length, time) == kTextPacketOk ? kTextPacketDelivered : kNoMoreTextPackets;
}

PacketSource& StreamParseFilter::Packets() {
    // Falls back to the format reader; with neither reader present, this dereferences an empty
    // pointer, so call it only after a successful Load.
    if (demux_) return *demux_;
    return *format_;
}

std::string StreamParseFilter::ContainerName() const {
    if (demux_) return "avi";
    return format_ ? format_->ContainerName() : "";
}

std::int64_t StreamParseFilter::VideoDuration() const {
    std::int64_t longest = 0;
    for (const OutputPin& pin : pins_) {
        if (pin.media != PinMedia::Video || pin.rate == 0) continue;
        // AVI pins take the index's frame count; the format reader's pins take pin.chunks.
        const std::int64_t frames = format_ ? static_cast<std::int64_t>(pin.chunks) : index_.StreamLength(pin.stream);
        // frames x scale x 10^7 / rate. For example, 300 frames at scale 1 and rate 30 give
        // 100,000,000, which is ten seconds.
        longest = std::max(longest, frames * static_cast<std::int64_t>(pin.scale) * kUnitsPerSecond / pin.rate);
    }
    return longest;
}

}  // namespace kx
