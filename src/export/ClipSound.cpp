#include "export/ClipSound.h"

#include "export/ClipCodecs.h"

#include <cmath>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

namespace kx::clip {

namespace {

constexpr std::int64_t kAacBitRatePerChannel = 96000;

bool SameSound(const OutputPin& a, const OutputPin& b) {
    return a.codec == b.codec && a.sampleRate == b.sampleRate && a.channels == b.channels &&
           a.bitsPerSample == b.bitsPerSample && a.codecConfig == b.codecConfig;
}

}  // namespace

ClipSound::~ClipSound() {
    if (fifo_) av_audio_fifo_free(fifo_);
}

bool ClipSound::Plan(const std::vector<ClipRecording*>& recordings, std::string& why) {
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        ClipRecording& r = *recordings[i];
        if (r.SoundPin() < 0) {
            why = r.Path() + " has no sound";
            return false;
        }
        const OutputPin& pin = r.Pin(r.SoundPin());
        if (i == 0) format_ = pin;
        else if (!SameSound(format_, pin)) {
            why = r.Path() + " has other sound than " + recordings[0]->Path();
            return false;
        }
    }
    if (recordings.empty() || format_.sampleRate <= 0 || format_.rate == 0) {
        why = "the sound has no rate";
        return false;
    }
    copy_ = format_.codec == AV_CODEC_ID_AAC && !format_.codecConfig.empty();
    if (!copy_ && !avcodec_find_decoder(format_.codec)) {
        why = "no decoder for the sound (" + format_.codecText + ")";
        return false;
    }
    sampleRate_ = format_.sampleRate;
    return true;
}

std::int64_t ClipSound::PacketsFor(double lengthMs, std::size_t segments) const {
    const double packets = std::ceil(lengthMs * sampleRate_ / 1000.0 / 1024.0);
    return static_cast<std::int64_t>(packets) + 2 * static_cast<std::int64_t>(segments) + 2;
}

bool ClipSound::AddStream(Mp4Output& out, std::string& error) {
    out_ = &out;
    const AVRational timeBase{1, sampleRate_};
    if (copy_) {
        AVCodecParameters* par = avcodec_parameters_alloc();
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_AAC;
        par->sample_rate = sampleRate_;
        av_channel_layout_default(&par->ch_layout, format_.channels > 0 ? format_.channels : 1);
        par->frame_size = 1024;
        stream_ = out.AddSound(*par, timeBase);
        avcodec_parameters_free(&par);
        if (stream_ < 0) {
            error = "cannot add the sound track";
            return false;
        }
        out.SetConfig(stream_, format_.codecConfig.data(), format_.codecConfig.size());
        return true;
    }
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    encoder_.reset(aac ? avcodec_alloc_context3(aac) : nullptr);
    if (!encoder_) {
        error = "this FFmpeg has no AAC encoder";
        return false;
    }
    AVCodecContext& e = *encoder_;
    e.sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.sample_rate = sampleRate_;
    av_channel_layout_default(&e.ch_layout, format_.channels > 0 ? format_.channels : 1);
    e.bit_rate = kAacBitRatePerChannel * e.ch_layout.nb_channels;
    e.time_base = timeBase;
    e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int rc = avcodec_open2(&e, aac, nullptr); rc < 0) {
        error = "the AAC encoder does not open: " + AvErrorText(rc);
        return false;
    }
    fifo_ = av_audio_fifo_alloc(e.sample_fmt, e.ch_layout.nb_channels, e.frame_size * 4);
    AVCodecParameters* par = avcodec_parameters_alloc();
    avcodec_parameters_from_context(par, &e);
    stream_ = out.AddSound(*par, timeBase);
    avcodec_parameters_free(&par);
    if (stream_ < 0 || !fifo_) {
        error = "cannot add the sound track";
        return false;
    }
    return true;
}

bool ClipSound::BeginSegment(const OutputPin& pin, double fromMs, double toMs, double clipMs, std::string& error) {
    unitMs_ = 1000.0 * pin.UnitSeconds();
    fromMs_ = fromMs;
    toMs_ = toMs;
    clipMs_ = clipMs;
    if (copy_) return true;
    decoder_ = OpenDecoder(pin, 1, error);
    return decoder_ != nullptr;
}

bool ClipSound::Take(const AVPacket& packet, bool& past, std::string& error) {
    const double startMs = static_cast<double>(packet.pts) * unitMs_;
    if (!copy_) {
        if (startMs >= toMs_) {
            past = true;
            return true;
        }
        if (avcodec_send_packet(decoder_.get(), &packet) < 0) return true;  // a damaged packet: skipped
        bool ok = true;
        ReceivePictures(*decoder_, [&](FramePtr frame) {
            if (ok) ok = TakeDecoded(*frame, past, error);
        });
        return ok;
    }
    const double lengthMs = static_cast<double>(packet.duration) * unitMs_;
    const double middle = startMs + lengthMs / 2;
    if (middle >= toMs_) {
        past = true;
        return true;
    }
    if (middle < fromMs_) return true;
    PacketPtr copy = MakePacket();
    if (!copy || av_packet_ref(copy.get(), &packet) < 0) {
        error = "out of memory";
        return false;
    }
    const std::int64_t samples = std::llround(lengthMs * sampleRate_ / 1000.0);
    std::int64_t pts = std::llround((clipMs_ + startMs - fromMs_) * sampleRate_ / 1000.0);
    if (pts < nextPts_) pts = nextPts_;
    nextPts_ = pts + samples;
    copy->pts = copy->dts = pts;
    copy->duration = samples;
    copy->flags |= AV_PKT_FLAG_KEY;
    copy->pos = -1;
    return out_->Write(*copy, stream_, error);
}

// A decoded piece of sound: the samples inside the range go into the encoder's queue.
bool ClipSound::TakeDecoded(AVFrame& frame, bool& past, std::string& error) {
    const double startMs = static_cast<double>(frame.pts) * unitMs_;
    if (startMs >= toMs_) {
        past = true;
        return true;
    }
    const double perMs = sampleRate_ / 1000.0;
    const int skip = std::max(0, static_cast<int>(std::ceil((fromMs_ - startMs) * perMs - 1e-6)));
    const int end = std::min(frame.nb_samples, static_cast<int>(std::ceil((toMs_ - startMs) * perMs - 1e-6)));
    if (end <= skip) return true;
    if (!convert_) {
        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &encoder_->ch_layout, encoder_->sample_fmt, sampleRate_, &frame.ch_layout,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            error = "the sound cannot be converted for the AAC encoder";
            return false;
        }
        convert_.reset(swr);
    }
    FramePtr converted = MakeFrame();
    converted->format = encoder_->sample_fmt;
    converted->sample_rate = sampleRate_;
    av_channel_layout_copy(&converted->ch_layout, &encoder_->ch_layout);
    converted->nb_samples = frame.nb_samples;
    if (av_frame_get_buffer(converted.get(), 0) < 0 ||
        swr_convert(convert_.get(), converted->data, frame.nb_samples, const_cast<const std::uint8_t**>(frame.extended_data),
                    frame.nb_samples) != frame.nb_samples) {
        error = "the sound cannot be converted for the AAC encoder";
        return false;
    }
    if (firstSample_) {
        nextPts_ = std::max<std::int64_t>(0, std::llround((clipMs_ + startMs + skip / perMs - fromMs_) * perMs));
        firstSample_ = false;
    }
    void* planes[AV_NUM_DATA_POINTERS] = {};
    for (int c = 0; c < converted->ch_layout.nb_channels && c < AV_NUM_DATA_POINTERS; ++c)
        planes[c] = converted->extended_data[c] + static_cast<std::ptrdiff_t>(skip) * sizeof(float);
    if (av_audio_fifo_write(fifo_, planes, end - skip) < end - skip) {
        error = "out of memory";
        return false;
    }
    return EncodeWhole(false, error);
}

bool ClipSound::EncodeWhole(bool last, std::string& error) {
    const int frameSize = encoder_->frame_size;
    while (av_audio_fifo_size(fifo_) >= frameSize || (last && av_audio_fifo_size(fifo_) > 0)) {
        FramePtr frame = MakeFrame();
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(fifo_));
        frame->format = encoder_->sample_fmt;
        frame->sample_rate = sampleRate_;
        av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0 ||
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->extended_data), frame->nb_samples) < frame->nb_samples) {
            error = "out of memory";
            return false;
        }
        frame->pts = nextPts_;
        nextPts_ += frame->nb_samples;
        if (!WriteEncoded(frame.get(), error)) return false;
    }
    return true;
}

bool ClipSound::WriteEncoded(const AVFrame* frame, std::string& error) {
    if (int rc = avcodec_send_frame(encoder_.get(), frame); rc < 0) {
        error = "the AAC encoder failed: " + AvErrorText(rc);
        return false;
    }
    for (;;) {
        const int rc = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            error = "the AAC encoder failed: " + AvErrorText(rc);
            return false;
        }
        const bool ok = out_->Write(*packet_, stream_, error);
        av_packet_unref(packet_.get());
        if (!ok) return false;
    }
}

bool ClipSound::EndSegment(std::string& error) {
    if (copy_ || !decoder_) return true;
    bool past = false;
    bool ok = true;
    avcodec_send_packet(decoder_.get(), nullptr);
    ReceivePictures(*decoder_, [&](FramePtr frame) {
        if (ok) ok = TakeDecoded(*frame, past, error);
    });
    decoder_.reset();
    return ok;
}

bool ClipSound::Finish(std::string& error) {
    if (copy_) return true;
    return EncodeWhole(true, error) && WriteEncoded(nullptr, error);
}

}  // namespace kx::clip
