#include "export/ClipCodecs.h"

#include "export/Mp4Output.h"
#include "playback/CodecChoice.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace kx::clip {

CodecContextPtr OpenDecoder(const OutputPin& pin, int threads, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(pin.codec);
    if (!codec) {
        error = "no decoder for " + pin.codecText;
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        error = "out of memory";
        return nullptr;
    }
    if (pin.media == PinMedia::Video) {
        context->width = pin.width;
        context->height = pin.height;
        context->thread_count = threads;
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    } else {
        context->sample_rate = pin.sampleRate;
        av_channel_layout_default(&context->ch_layout, pin.channels > 0 ? pin.channels : 1);
        context->bits_per_coded_sample = pin.bitsPerSample;
        context->block_align = pin.blockAlign;
    }
    context->pkt_timebase = AVRational{static_cast<int>(pin.scale), static_cast<int>(pin.rate)};
    if (!kx::OpenPinDecoder(*context, *codec, pin)) {
        error = "the " + pin.codecText + " decoder does not open";
        return nullptr;
    }
    return context;
}

bool PictureEncoder::Open(const EncoderSettings& s, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        error = "this FFmpeg has no libx264 encoder";
        return false;
    }
    context_.reset(avcodec_alloc_context3(codec));
    if (!context_) {
        error = "out of memory";
        return false;
    }
    AVCodecContext& c = *context_;
    c.width = s.width;
    c.height = s.height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.time_base = s.timeBase;
    c.framerate = AVRational{s.timeBase.den, s.timeBase.num};
    c.sample_aspect_ratio = AVRational{1, 1};
    c.thread_count = s.threads;
    if (s.globalHeader) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!s.bFrames) c.max_b_frames = 0;
    av_opt_set(c.priv_data, "preset", s.preset.c_str(), 0);
    if (s.qp >= 0) av_opt_set_int(c.priv_data, "qp", s.qp, 0);
    else av_opt_set_double(c.priv_data, "crf", s.crf, 0);
    if (!s.x264Params.empty()) av_opt_set(c.priv_data, "x264-params", s.x264Params.c_str(), 0);
    const int rc = avcodec_open2(&c, codec, nullptr);
    if (rc < 0) {
        error = "libx264 does not open for " + std::to_string(s.width) + "x" + std::to_string(s.height) + ": " +
                AvErrorText(rc);
        return false;
    }
    return true;
}

bool PictureEncoder::Drain(const PacketSink& sink, std::string& error) {
    for (;;) {
        const int rc = avcodec_receive_packet(context_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            error = "libx264 failed: " + AvErrorText(rc);
            return false;
        }
        const bool ok = sink(*packet_);
        av_packet_unref(packet_.get());
        if (!ok) return false;
    }
}

bool PictureEncoder::Encode(const AVFrame* frame, const PacketSink& sink, std::string& error) {
    const int rc = avcodec_send_frame(context_.get(), frame);
    if (rc < 0) {
        error = "libx264 failed: " + AvErrorText(rc);
        return false;
    }
    return Drain(sink, error);
}

bool PictureEncoder::Flush(const PacketSink& sink, std::string& error) { return Encode(nullptr, sink, error); }

bool ReceivePictures(AVCodecContext& decoder, const std::function<void(FramePtr)>& take) {
    for (;;) {
        FramePtr frame = MakeFrame();
        const int rc = avcodec_receive_frame(&decoder, frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        if (frame->pts == AV_NOPTS_VALUE) frame->pts = frame->best_effort_timestamp;
        take(std::move(frame));
    }
}

std::int64_t PictureNumbers::Of(const AVFrame& frame, bool reorders) {
    const std::int64_t own = frame.pts;
    std::int64_t index = own;
    if (reorders && !fed_.empty()) {
        const bool key = frame.key_frame != 0;
        if (own == AV_NOPTS_VALUE || !key || own <= fed_.top()) index = fed_.top();
    }
    while (!fed_.empty() && index != AV_NOPTS_VALUE && fed_.top() <= index) fed_.pop();
    return index;
}

}  // namespace kx::clip
