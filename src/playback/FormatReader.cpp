#include "playback/FormatReader.h"

#include "core/DebugLog.h"
#include "playback/CodecChoice.h"

#include <algorithm>
#include <cstdio>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace kx {

namespace {

// AV_TIME_BASE_Q as a constant: the macro is a C compound literal.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// Containers this reader opens; everything else (libavformat also reads images, playlists and
// raw streams) is refused, which keeps a hostile file away from the other demuxers.
constexpr const char* kAcceptedFormats = "mov,matroska";
constexpr int kIoBufferBytes = 64 * 1024;
constexpr std::int64_t kProbeBytes = 5'000'000;
constexpr std::int64_t kAnalyzeMicroseconds = 5'000'000;
constexpr int kMaxStreams = 64;
// Time one call into libavformat may take before it is interrupted (opening also reads and
// decodes some of every stream).
constexpr std::chrono::seconds kOpenLimit{15};
constexpr std::chrono::seconds kReadLimit{10};
constexpr int kMaxRetries = 64;
constexpr int kMaxSeekSteps = 16;
constexpr int kMaxProbePackets = 4096;
constexpr double kMinFps = 1.0;
constexpr double kMaxFps = 240.0;
constexpr AVRational kFallbackRate{30, 1};

bool UsableRate(AVRational r) {
    if (r.num <= 0 || r.den <= 0) return false;
    const double fps = av_q2d(r);
    return fps >= kMinFps && fps <= kMaxFps;
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// The recording's bytes as libavformat reads them: a position over ByteSource::ReadAt.
struct FormatReader::Io {
    const ByteSource* source = nullptr;
    std::uint64_t position = 0;
    AVIOContext* context = nullptr;

    static int Read(void* opaque, std::uint8_t* buffer, int size) {
        auto* io = static_cast<Io*>(opaque);
        if (size <= 0) return 0;
        const std::size_t got = io->source->ReadAt(io->position, buffer, static_cast<std::size_t>(size));
        // A read error of the source ends the recording there, as a cut file does.
        if (got == 0) return AVERROR_EOF;
        io->position += got;
        return static_cast<int>(got);
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* io = static_cast<Io*>(opaque);
        const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(io->source->Size(), INT64_MAX));
        std::int64_t to = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = static_cast<std::int64_t>(io->position) + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (to < 0) return AVERROR(EINVAL);
        io->position = static_cast<std::uint64_t>(to);
        return to;
    }
};

std::unique_ptr<FormatReader> FormatReader::Open(const ByteSource& source, std::string& error) {
    std::unique_ptr<FormatReader> reader(new FormatReader());
    reader->io_ = std::make_unique<Io>();
    Io& io = *reader->io_;
    io.source = &source;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return error = "out of memory", nullptr;
    io.context = avio_alloc_context(buffer, kIoBufferBytes, 0, &io, &Io::Read, nullptr, &Io::Seek);
    if (!io.context) {
        av_free(buffer);
        return error = "out of memory", nullptr;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return error = "out of memory", nullptr;
    format->pb = io.context;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->probesize = kProbeBytes;
    format->max_analyze_duration = kAnalyzeMicroseconds;
    format->max_streams = kMaxStreams;
    format->format_whitelist = av_strdup(kAcceptedFormats);
    format->interrupt_callback.callback = [](void* opaque) {
        return std::chrono::steady_clock::now() > static_cast<FormatReader*>(opaque)->deadline_ ? 1 : 0;
    };
    format->interrupt_callback.opaque = reader.get();
    reader->Arm(kOpenLimit);
    // On failure avformat_open_input frees the context (not the custom I/O).
    if (const int opened = avformat_open_input(&format, nullptr, nullptr, nullptr); opened < 0) {
        error = "not a recording libavformat reads (" + ErrorText(opened) + ")";
        return nullptr;
    }
    reader->format_ = format;
    reader->Arm(kOpenLimit);
    if (const int found = avformat_find_stream_info(format, nullptr); found < 0) {
        error = "the streams cannot be read (" + ErrorText(found) + ")";
        return nullptr;
    }
    if (!reader->MakePins(error)) return nullptr;
    return reader;
}

FormatReader::~FormatReader() {
    if (format_) avformat_close_input(&format_);
    if (io_ && io_->context) {
        av_freep(&io_->context->buffer);
        avio_context_free(&io_->context);
    }
}

void FormatReader::Arm(std::chrono::seconds limit) { deadline_ = std::chrono::steady_clock::now() + limit; }

std::string FormatReader::ContainerName() const {
    return format_ && format_->iformat && format_->iformat->name ? format_->iformat->name : "";
}

bool FormatReader::MakePins(std::string& error) {
    if (format_->start_time != AV_NOPTS_VALUE) origin_ = std::max<std::int64_t>(0, format_->start_time);
    pinOfStream_.assign(format_->nb_streams, -1);
    int audioStream = -1;
    std::vector<unsigned> videoStreams;
    for (unsigned s = 0; s < format_->nb_streams; ++s) {
        const AVStream& st = *format_->streams[s];
        if (st.disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art, not a channel
        const AVCodecParameters& par = *st.codecpar;
        if (par.codec_type == AVMEDIA_TYPE_VIDEO && videoStreams.size() < kMaxFormatVideoPins && par.width > 0 &&
            par.height > 0)
            videoStreams.push_back(s);
        else if (par.codec_type == AVMEDIA_TYPE_AUDIO && audioStream < 0 && par.sample_rate > 0 &&
                 par.ch_layout.nb_channels > 0)
            audioStream = static_cast<int>(s);
    }
    if (videoStreams.empty()) {
        error = "no video stream";
        return false;
    }

    for (const unsigned s : videoStreams) {
        const AVStream& st = *format_->streams[s];
        const AVCodecParameters& par = *st.codecpar;
        AVRational fps = st.avg_frame_rate;
        if (!UsableRate(fps)) fps = st.r_frame_rate;
        if (!UsableRate(fps)) fps = kFallbackRate;
        av_reduce(&fps.num, &fps.den, fps.num, fps.den, std::numeric_limits<std::int32_t>::max());
        OutputPin pin;
        pin.media = PinMedia::Video;
        pin.name = "Video " + std::to_string(pins_.size() + 1);
        pin.stream = static_cast<int>(s);
        pin.rate = static_cast<std::uint32_t>(fps.num);
        pin.scale = static_cast<std::uint32_t>(fps.den);
        pin.presentationTimes = true;
        pin.codec = par.codec_id;
        pin.codecText = avcodec_get_name(par.codec_id);
        pin.compression = par.codec_tag;
        pin.width = par.width;
        pin.height = par.height;
        pin.bitCount = par.bits_per_coded_sample;
        if (par.extradata && par.extradata_size > 0) pin.codecConfig.assign(par.extradata, par.extradata + par.extradata_size);
        // Length in frames: from the end of the stream, else of the whole recording.
        std::int64_t end = AV_NOPTS_VALUE;
        if (st.duration != AV_NOPTS_VALUE && st.duration > 0)
            end = av_rescale_q((st.start_time != AV_NOPTS_VALUE ? st.start_time : 0) + st.duration, st.time_base,
                               kMicroseconds);
        else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            end = format_->duration + (format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0);
        if (end != AV_NOPTS_VALUE && end > origin_)
            pin.chunks = static_cast<std::uint64_t>(
                av_rescale_rnd(end - origin_, fps.num, static_cast<std::int64_t>(fps.den) * AV_TIME_BASE, AV_ROUND_NEAR_INF));
        if (pin.chunks == 0 && st.nb_frames > 0) pin.chunks = static_cast<std::uint64_t>(st.nb_frames);
        pinOfStream_[s] = static_cast<int>(pins_.size());
        pins_.push_back(std::move(pin));
    }
    if (audioStream >= 0) {
        const AVStream& st = *format_->streams[audioStream];
        const AVCodecParameters& par = *st.codecpar;
        OutputPin pin;
        pin.media = PinMedia::Audio;
        pin.name = "Audio";
        pin.stream = audioStream;
        pin.scale = static_cast<std::uint32_t>(std::max(1, st.time_base.num));
        pin.rate = static_cast<std::uint32_t>(std::max(1, st.time_base.den));
        pin.presentationTimes = true;
        pin.codec = par.codec_id;
        pin.codecText = avcodec_get_name(par.codec_id);
        pin.channels = par.ch_layout.nb_channels;
        pin.sampleRate = par.sample_rate;
        pin.bitsPerSample = par.bits_per_coded_sample;
        pin.blockAlign = static_cast<std::uint16_t>(std::clamp(par.block_align, 0, 0xFFFF));
        pin.bytesPerSecond = static_cast<std::uint32_t>(std::clamp<std::int64_t>(par.bit_rate / 8, 0, UINT32_MAX));
        if (par.extradata && par.extradata_size > 0) pin.codecConfig.assign(par.extradata, par.extradata + par.extradata_size);
        pinOfStream_[static_cast<std::size_t>(audioStream)] = static_cast<int>(pins_.size());
        pins_.push_back(std::move(pin));
    }
    wanted_.assign(pins_.size(), false);
    for (unsigned s = 0; s < format_->nb_streams; ++s) format_->streams[s]->discard = AVDISCARD_ALL;
    return true;
}

void FormatReader::SetWanted(std::size_t pin, bool wanted) {
    if (pin >= pins_.size()) return;
    wanted_[pin] = wanted;
    format_->streams[pins_[pin].stream]->discard = wanted ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

bool FormatReader::Next(std::size_t& pin, AVPacket& packet) {
    PacketPtr read = MakePacket();
    if (!read) return false;
    Arm(kReadLimit);
    for (int retries = 0;;) {
        const int got = av_read_frame(format_, read.get());
        if (got == AVERROR(EAGAIN) && ++retries < kMaxRetries) continue;
        if (got < 0) return false;
        const auto s = static_cast<std::size_t>(read->stream_index);
        const int p = s < pinOfStream_.size() ? pinOfStream_[s] : -1;
        if (p < 0 || !wanted_[static_cast<std::size_t>(p)] || read->size <= 0) {
            av_packet_unref(read.get());
            continue;
        }
        const OutputPin& info = pins_[static_cast<std::size_t>(p)];
        const AVRational from = format_->streams[s]->time_base;
        const AVRational to{static_cast<int>(info.scale), static_cast<int>(info.rate)};
        const std::int64_t zero = av_rescale_q(origin_, kMicroseconds, from);
        const auto convert = [&](std::int64_t t) {
            return t == AV_NOPTS_VALUE ? t : av_rescale_q_rnd(t - zero, from, to, static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        };
        if (read->pts == AV_NOPTS_VALUE) read->pts = read->dts;
        read->pts = convert(read->pts);
        read->dts = convert(read->dts);
        read->duration = read->duration > 0 ? av_rescale_q(read->duration, from, to) : 0;
        if (info.media == PinMedia::Video) read->duration = std::max<std::int64_t>(read->duration, 1);
        read->stream_index = p;
        av_packet_unref(&packet);
        av_packet_move_ref(&packet, read.get());
        pin = static_cast<std::size_t>(p);
        return true;
    }
}

// The first packet of stream `stream` from the reading position: its pts (its dts when it has
// none) and dts; false when none comes within a bounded read.
bool FormatReader::FirstPacketOf(int stream, std::int64_t& pts, std::int64_t& dts) {
    PacketPtr read = MakePacket();
    for (int n = 0; read && n < kMaxProbePackets; ++n) {
        if (av_read_frame(format_, read.get()) < 0) return false;
        const bool found = read->stream_index == stream;
        dts = read->dts;
        pts = read->pts != AV_NOPTS_VALUE ? read->pts : read->dts;
        av_packet_unref(read.get());
        if (found) return pts != AV_NOPTS_VALUE;
    }
    return false;
}

void FormatReader::Seek(std::int64_t ms) {
    // The stream the seek goes by: the first wanted video pin, else any wanted pin.
    int by = -1;
    for (std::size_t p = 0; p < pins_.size() && by < 0; ++p)
        if (wanted_[p] && pins_[p].media == PinMedia::Video) by = pins_[p].stream;
    for (std::size_t p = 0; p < pins_.size() && by < 0; ++p)
        if (wanted_[p]) by = pins_[p].stream;
    if (by < 0) by = pins_.front().stream;
    const AVStream& st = *format_->streams[by];
    const std::int64_t target = origin_ + std::max<std::int64_t>(ms, 0) * 1000;
    const std::int64_t ts = av_rescale_q(target, kMicroseconds, st.time_base);
    // An MP4 index holds decoding times: the key frame found for `ts` may be shown after it
    // (in an open group the pictures shown before a key frame follow it in the file and need
    // the group before). Step back until the key frame found is shown at or before the target.
    std::int64_t want = ts;
    for (int step = 0; step < kMaxSeekSteps; ++step) {
        Arm(kReadLimit);
        if (av_seek_frame(format_, by, want, AVSEEK_FLAG_BACKWARD) < 0) break;
        std::int64_t pts = 0, dts = 0;
        const bool probed = FirstPacketOf(by, pts, dts);
        if (!probed || pts <= ts || dts == AV_NOPTS_VALUE || dts >= want) {
            Arm(kReadLimit);
            if (av_seek_frame(format_, by, want, AVSEEK_FLAG_BACKWARD) >= 0) return;
            break;
        }
        want = std::min(dts, pts) - 1;
    }
    // Before the first key frame, or a container without an index: from the start.
    Arm(kReadLimit);
    if (av_seek_frame(format_, by, std::numeric_limits<std::int64_t>::min(), AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0 &&
        avio_seek(format_->pb, 0, SEEK_SET) >= 0)
        avformat_flush(format_);
    DebugLog("format reader: seek to %lld ms went to the start", static_cast<long long>(ms));
}

}  // namespace kx
