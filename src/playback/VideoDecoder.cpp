#include "playback/VideoDecoder.h"

#include "avi/AviFormat.h"
#include "core/DebugLog.h"
#include "playback/CodecChoice.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

bool IsKeyFrame(const AVFrame& frame) {
#ifdef AV_FRAME_FLAG_KEY
    return (frame.flags & AV_FRAME_FLAG_KEY) != 0;
#else
    return frame.key_frame != 0;
#endif
}

}  // namespace

VideoDecoder::VideoDecoder(const OutputPin& pin, PacketQueue& packets, FrameQueue& frames, int threads,
                           std::function<void()> onFinished)
    : pin_(pin),
      packets_(packets),
      frames_(frames),
      threads_(threads),
      onFinished_(std::move(onFinished)),
      lastIndex_(std::max<std::int64_t>(0, static_cast<std::int64_t>(pin.chunks) - 1)) {}

VideoDecoder::~VideoDecoder() { Join(); }

bool VideoDecoder::Connect() {
    const AVCodec* codec = pin_.codec != AV_CODEC_ID_NONE ? avcodec_find_decoder(pin_.codec) : nullptr;
    if (!codec) {
        DebugLog("%s: no decoder for %s", pin_.name.c_str(), pin_.codecText.c_str());
        return false;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return false;
    context->width = pin_.width;
    context->height = std::abs(pin_.height);
    context->codec_tag = pin_.compression;
    context->bits_per_coded_sample = pin_.bitCount;
    context->pkt_timebase = AVRational{static_cast<int>(pin_.scale), static_cast<int>(pin_.rate)};
    context->thread_count = threads_;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // Parameter sets (H.264 in Annex B or as an avcC record) and the like from the stream
    // format; with an avcC record the decoder reads length-prefixed NAL units.
    if (!OpenPinDecoder(*context, *codec, pin_)) return false;
    context_ = std::move(context);
    return true;
}

void VideoDecoder::Start() {
    if (context_ && !thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void VideoDecoder::Join() {
    if (thread_.joinable()) thread_.join();
}

HResult VideoDecoder::PutParam(unsigned param, int value) {
    switch (param) {
    case kParamPictureAdjust: adjust_ = value != 0; return kSOk;
    case kParamBrightness: brightness_ = std::clamp(value, -kMaxBrightness, kMaxBrightness); return kSOk;
    case kParamFlip: flip_ = value != 0; return kSOk;
    case kParamMirror: mirror_ = value != 0; return kSOk;
    default: return kEInvalidArg;
    }
}

PictureSettings VideoDecoder::Settings() const {
    return {adjust_ ? brightness_.load() : 0, flip_ && mirror_};
}

// The frame number a decoded picture is shown at. An AVI stream stores its frames in decoding
// order, numbered one after another, and gives no presentation times: a decoder that reorders
// (B-frames) hands its pictures out in presentation order, so the n-th picture out takes the
// n-th smallest frame number fed in. A key frame starts a closed group whose first picture is
// shown at its own number; reaching one resyncs after a picture the decoder dropped. A decoder
// that does not reorder shows each picture at its own number, and so does every picture of a
// stream whose packets carry presentation times.
std::int64_t VideoDecoder::PresentationIndex(const AVFrame& frame) {
    const std::int64_t own = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
    const bool reorders = context_->has_b_frames > 0 && !pin_.presentationTimes;
    std::int64_t index = own;
    if (reorders && !fed_.empty()) {
        const bool key = IsKeyFrame(frame);
        if (own == AV_NOPTS_VALUE || !key || own <= fed_.top()) index = fed_.top();
    }
    if (index == AV_NOPTS_VALUE) return index;
    while (!fed_.empty() && fed_.top() <= index) fed_.pop();
    return index;
}

// Pictures before the seek target are decoded (they are the references of the target) but not
// queued; a target beyond the last frame shows the last frame. When the target's own slot holds
// no picture (an empty chunk: the picture before stays on the screen), the last picture before
// the target is queued ahead of the next one, so the target shows what a player shows there.
bool VideoDecoder::ReceiveFrames(const SeekMark& mark) {
    const std::int64_t first = std::min(pin_.UnitAt(mark.targetMs), lastIndex_);
    const auto push = [&](FramePtr frame, std::int64_t index) {
        QueuedFrame queued;
        queued.serial = mark.serial;
        queued.index = index;
        queued.time = static_cast<double>(index) * pin_.UnitSeconds();
        queued.duration = pin_.UnitSeconds();
        queued.frame = std::move(frame);
        return frames_.Push(std::move(queued));
    };
    for (;;) {
        FramePtr frame = MakeFrame();
        const int got = frame ? avcodec_receive_frame(context_.get(), frame.get()) : AVERROR(ENOMEM);
        // At the end of the stream a target after the last picture shows that picture.
        if (got == AVERROR_EOF && held_) return push(std::move(held_), heldIndex_);
        if (got < 0) return true;
        const std::int64_t index = PresentationIndex(*frame);
        if (index == AV_NOPTS_VALUE) continue;
        if (index < first) {
            held_ = std::move(frame);
            heldIndex_ = index;
            continue;
        }
        if (held_ && index > first && !push(std::move(held_), heldIndex_)) return false;
        held_.reset();
        if (!push(std::move(frame), index)) return false;
    }
}

void VideoDecoder::Restart() {
    avcodec_flush_buffers(context_.get());
    fed_ = {};
    held_.reset();
}

bool VideoDecoder::Send(const AVPacket& packet, const SeekMark& mark) {
    int sent = avcodec_send_packet(context_.get(), &packet);
    if (sent == AVERROR(EAGAIN)) {
        if (!ReceiveFrames(mark)) return false;
        sent = avcodec_send_packet(context_.get(), &packet);
    }
    if (sent >= 0 && packet.pts != AV_NOPTS_VALUE) fed_.push(packet.pts);
    return ReceiveFrames(mark);
}

void VideoDecoder::Run() {
    QueuedPacket in;
    int serial = -1;
    while (packets_.Get(in)) {
        if (in.mark.serial != serial) {
            Restart();
            serial = in.mark.serial;
        }
        if (!in.packet) {
            avcodec_send_packet(context_.get(), nullptr);
            if (!ReceiveFrames(in.mark)) return;
            Restart();
            finished_ = serial;
            if (onFinished_) onFinished_();
            continue;
        }
        if (!Send(*in.packet, in.mark)) return;
    }
}

}  // namespace kx
