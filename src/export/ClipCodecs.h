#pragma once
// The decoders and the libx264 encoder a clip uses.

#include "playback/FfmpegPtr.h"
#include "playback/OutputPin.h"

#include <functional>
#include <queue>
#include <vector>
#include <string>

namespace kx::clip {

// A decoder for a pin's pictures or sound; null with `error` set when none opens. Pictures are
// decoded on `threads` threads (0: FFmpeg chooses).
CodecContextPtr OpenDecoder(const OutputPin& pin, int threads, std::string& error);

struct EncoderSettings {
    int width = 0;
    int height = 0;
    AVRational timeBase{1, 30};  // one picture period
    std::string preset = "veryfast";
    int crf = 20;
    // A constant quantiser in place of `crf` when >= 0: no rate control, which saves libx264
    // its look at each picture at quarter size (a fifth of its time at the fastest preset).
    int qp = -1;
    int threads = 0;
    // The parameter sets go into extradata (an MP4 stream's set-up) rather than in front of
    // every key frame.
    bool globalHeader = true;
    bool bFrames = true;
    std::string x264Params;  // further libx264 settings, "key=value:key=value"
};

class PictureEncoder {
public:
    using PacketSink = std::function<bool(AVPacket& packet)>;

    bool Open(const EncoderSettings& settings, std::string& error);
    const AVCodecContext* Context() const { return context_.get(); }
    // Encodes one picture (its pts in the time base) and hands out the packets that are ready.
    // False when encoding or a sink fails; the sink's error stays with the caller.
    bool Encode(const AVFrame* frame, const PacketSink& sink, std::string& error);
    // Hands out the packets still inside the encoder; the encoder is done afterwards.
    bool Flush(const PacketSink& sink, std::string& error);

private:
    bool Drain(const PacketSink& sink, std::string& error);

    CodecContextPtr context_;
    PacketPtr packet_ = MakePacket();
};

// The pictures leaving a decoder, each with its packet's time (pts) in the pin's units.
bool ReceivePictures(AVCodecContext& decoder, const std::function<void(FramePtr)>& take);

// The frame number a decoded picture is shown at, as the player numbers it. An AVI stream
// stores its frames in decoding order, numbered one after another, without presentation
// times: a decoder that reorders (B-frames) hands its pictures out in presentation order, so
// the n-th picture out takes the n-th smallest number fed in, a key frame starting a closed
// group at its own number. Otherwise each picture keeps its own number.
class PictureNumbers {
public:
    void Fed(std::int64_t pts) { fed_.push(pts); }
    std::int64_t Of(const AVFrame& frame, bool reorders);

private:
    std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> fed_;
};

}  // namespace kx::clip
