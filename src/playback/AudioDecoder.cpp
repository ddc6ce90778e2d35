#include "playback/AudioDecoder.h"

#include "avi/AviFormat.h"
#include "core/DebugLog.h"
#include "playback/CodecChoice.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace kx {

namespace {

// A jump in the sound's times larger than this is a gap in the recording, not rounding.
constexpr double kGapSeconds = 0.1;

}  // namespace

AudioDecoder::AudioDecoder(const OutputPin& pin, PacketQueue& packets, FrameQueue& frames,
                           std::function<void()> onFinished)
    : pin_(pin), packets_(packets), frames_(frames), onFinished_(std::move(onFinished)) {}

AudioDecoder::~AudioDecoder() {
    Join();
    av_channel_layout_uninit(&outputLayout_);
}

bool AudioDecoder::Connect(const AudioFormat& output) {
    if (pin_.channels < 1 || pin_.channels > 8 || pin_.sampleRate <= 0 || output.channels < 1 || output.sampleRate <= 0)
        return false;
    output_ = output;
    av_channel_layout_default(&outputLayout_, output.channels);

    // 8- and 16-bit PCM is taken as it stands; everything else goes through its decoder.
    if (pin_.formatTag == kWaveFormatPcm && (pin_.bitsPerSample == 16 || pin_.bitsPerSample == 8)) {
        pcmFormat_ = pin_.bitsPerSample == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_U8;
        AVChannelLayout inputLayout;
        av_channel_layout_default(&inputLayout, pin_.channels);
        const bool ok = MakeResampler(inputLayout, pcmFormat_, pin_.sampleRate);
        av_channel_layout_uninit(&inputLayout);
        connected_ = ok;
        return ok;
    }
    const AVCodec* codec = pin_.codec != AV_CODEC_ID_NONE ? avcodec_find_decoder(pin_.codec) : nullptr;
    if (!codec) {
        DebugLog("%s: no decoder for %s", pin_.name.c_str(), pin_.codecText.c_str());
        return false;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return false;
    context->sample_rate = pin_.sampleRate;
    av_channel_layout_default(&context->ch_layout, pin_.channels);
    context->block_align = pin_.blockAlign;
    context->bit_rate = static_cast<std::int64_t>(pin_.bytesPerSecond) * 8;
    context->bits_per_coded_sample = pin_.bitsPerSample;
    context->codec_tag = pin_.formatTag;
    context->pkt_timebase = AVRational{static_cast<int>(pin_.scale), static_cast<int>(pin_.rate)};
    if (!OpenPinDecoder(*context, *codec, pin_)) return false;
    codec_ = std::move(context);
    connected_ = true;
    return true;
}

// The converter from the decoded sound to the sink's format; made again when the decoder's
// output changes (some decoders tell their sample format only with the first frame).
bool AudioDecoder::MakeResampler(const AVChannelLayout& layout, AVSampleFormat format, int sampleRate) {
    SwrContext* resampler = nullptr;
    // FFmpeg 5 takes the input layout through a pointer to non-const; it only reads it.
    AVChannelLayout input{};
    if (av_channel_layout_copy(&input, &layout) < 0) return false;
    const int made = swr_alloc_set_opts2(&resampler, &outputLayout_, AV_SAMPLE_FMT_S16, output_.sampleRate, &input,
                                         format, sampleRate, 0, nullptr);
    av_channel_layout_uninit(&input);
    if (made < 0) return false;
    resampler_.reset(resampler);
    if (swr_init(resampler) < 0) {
        resampler_.reset();
        return false;
    }
    inputFormat_ = format;
    inputRate_ = sampleRate;
    inputChannels_ = layout.nb_channels;
    return true;
}

bool AudioDecoder::ResamplerFits(const AVFrame& frame) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    if (resampler_ && format == inputFormat_ && frame.sample_rate == inputRate_ &&
        frame.ch_layout.nb_channels == inputChannels_)
        return true;
    if (frame.ch_layout.nb_channels > 0) return MakeResampler(frame.ch_layout, format, frame.sample_rate);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, pin_.channels);
    const bool ok = MakeResampler(layout, format, frame.sample_rate);
    av_channel_layout_uninit(&layout);
    return ok;
}

void AudioDecoder::Start() {
    if (connected_ && !thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void AudioDecoder::Join() {
    if (thread_.joinable()) thread_.join();
}

void AudioDecoder::Restart(const SeekMark& mark) {
    mark_ = mark;
    haveTime_ = false;
    if (codec_) avcodec_flush_buffers(codec_.get());
    if (resampler_) swr_init(resampler_.get());
    tempoStarted_ = false;
    tempo_ = AudioTempo();
    if (mark.tempo != 1.0f && !tempo_.Open(output_, mark.tempo)) DebugLog("sound: cannot stretch to %.2f", mark.tempo);
}

FramePtr AudioDecoder::PcmFrame(const AVPacket& packet) const {
    const int bytesPerFrame = pin_.channels * av_get_bytes_per_sample(pcmFormat_);
    const int samples = packet.size / bytesPerFrame;
    FramePtr frame = MakeFrame();
    if (!frame || samples <= 0) return nullptr;
    frame->format = pcmFormat_;
    frame->sample_rate = pin_.sampleRate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, pin_.channels);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    std::memcpy(frame->data[0], packet.data, static_cast<std::size_t>(samples * bytesPerFrame));
    return frame;
}

// Converts one decoded frame to the sink's format and passes it on with its recording time.
bool AudioDecoder::Convert(const AVFrame& decoded, std::int64_t pts) {
    FramePtr out = MakeFrame();
    if (!out || !ResamplerFits(decoded)) return true;
    out->format = AV_SAMPLE_FMT_S16;
    out->sample_rate = output_.sampleRate;
    av_channel_layout_copy(&out->ch_layout, &outputLayout_);
    if (swr_convert_frame(resampler_.get(), out.get(), &decoded) < 0 || out->nb_samples <= 0) return true;

    const double inputTime = static_cast<double>(pts) * pin_.UnitSeconds();
    double time = nextTime_;
    if (!haveTime_ || std::fabs(inputTime - nextTime_) > kGapSeconds) time = inputTime;
    haveTime_ = true;
    nextTime_ = time + static_cast<double>(out->nb_samples) / output_.sampleRate;
    if (!Trim(out, time)) return true;
    return Deliver(std::move(out), time);
}

// Drops the samples before the seek target; false when nothing is left.
bool AudioDecoder::Trim(FramePtr& frame, double& time) const {
    const double target = static_cast<double>(mark_.targetMs) / 1000.0;
    const double end = time + static_cast<double>(frame->nb_samples) / output_.sampleRate;
    if (end <= target) return false;
    if (time >= target) return true;
    const int skip = static_cast<int>(std::lround((target - time) * output_.sampleRate));
    if (skip <= 0) return true;
    if (skip >= frame->nb_samples) return false;
    FramePtr rest = MakeFrame();
    rest->format = frame->format;
    rest->sample_rate = frame->sample_rate;
    rest->nb_samples = frame->nb_samples - skip;
    av_channel_layout_copy(&rest->ch_layout, &frame->ch_layout);
    if (av_frame_get_buffer(rest.get(), 0) < 0) return false;
    const std::size_t bytesPerFrame = static_cast<std::size_t>(output_.channels) * 2;
    std::memcpy(rest->data[0], frame->data[0] + static_cast<std::size_t>(skip) * bytesPerFrame,
                static_cast<std::size_t>(rest->nb_samples) * bytesPerFrame);
    frame = std::move(rest);
    time += static_cast<double>(skip) / output_.sampleRate;
    return true;
}

bool AudioDecoder::Deliver(FramePtr frame, double time) {
    if (!tempo_.IsOpen()) return Queue(std::move(frame), time, 1.0 / output_.sampleRate);
    if (!tempoStarted_) {
        tempoTime_ = time;
        tempoStarted_ = true;
    }
    if (!tempo_.Push(frame.get())) return true;
    return DrainTempo();
}

// Each stretched sample stands for `tempo` samples of the recording: that keeps the sound's
// times, and so the sound clock, in the recording's time.
bool AudioDecoder::DrainTempo() {
    const double secondsPerSample = static_cast<double>(mark_.tempo) / output_.sampleRate;
    while (FramePtr out = tempo_.Pull()) {
        const double time = tempoTime_;
        tempoTime_ += secondsPerSample * out->nb_samples;
        if (!Queue(std::move(out), time, secondsPerSample)) return false;
    }
    return true;
}

bool AudioDecoder::Decode(const QueuedPacket& in) {
    if (in.packet && codec_) {
        if (avcodec_send_packet(codec_.get(), in.packet.get()) < 0) return true;
        for (;;) {
            FramePtr frame = MakeFrame();
            if (!frame || avcodec_receive_frame(codec_.get(), frame.get()) < 0) return true;
            const std::int64_t pts =
                frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : in.packet->pts;
            if (!Convert(*frame, pts)) return false;
        }
    }
    if (in.packet) {
        FramePtr frame = PcmFrame(*in.packet);
        return !frame || Convert(*frame, in.packet->pts);
    }
    // The end: what the resampler and the stretcher still hold.
    FramePtr rest = MakeFrame();
    if (rest) {
        rest->format = AV_SAMPLE_FMT_S16;
        rest->sample_rate = output_.sampleRate;
        av_channel_layout_copy(&rest->ch_layout, &outputLayout_);
        double time = nextTime_;
        if (resampler_ && swr_convert_frame(resampler_.get(), rest.get(), nullptr) >= 0 && rest->nb_samples > 0 &&
            Trim(rest, time) && !Deliver(std::move(rest), time))
            return false;
    }
    if (tempo_.IsOpen()) {
        tempo_.Push(nullptr);
        return DrainTempo();
    }
    return true;
}

void AudioDecoder::Run() {
    QueuedPacket in;
    int serial = -1;
    while (packets_.Get(in)) {
        if (in.mark.serial != serial) {
            serial = in.mark.serial;
            Restart(in.mark);
        }
        if (!Decode(in)) return;
        if (!in.packet) {
            finished_ = serial;
            if (onFinished_) onFinished_();
        }
    }
}

bool AudioDecoder::Queue(FramePtr frame, double time, double secondsPerSample) {
    QueuedFrame queued;
    queued.serial = mark_.serial;
    queued.time = time;
    queued.duration = secondsPerSample * frame->nb_samples;
    queued.frame = std::move(frame);
    return frames_.Push(std::move(queued));
}

}  // namespace kx
