#pragma once
// The colour stage of a channel ("Color Space Convertor k"): turns a decoded picture into the
// 32-bit pixels a window shows, at the window's size (stretched, the aspect not kept), with
// the decoder's brightness offset added to luma and the horizontal mirror applied.

#include "playback/FfmpegPtr.h"
#include "playback/VideoDecoder.h"
#include "playback/VideoSink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class ColourStage {
public:
    // The picture points into one of the stage's buffers; its rows are padded (stride at least
    // the width x 4 bytes, a multiple of 64). The buffer is used again by a later call once
    // every copy of the picture's `keep` is released (at once when nobody kept it). An empty
    // size or a failed conversion gives a picture without pixels.
    VideoPicture Convert(const AVFrame& frame, VideoSize size, const PictureSettings& settings);

private:
    struct Buffer {
        std::vector<std::uint8_t> pixels;
        std::atomic<bool> lent{false};
    };

    const std::uint8_t* BrightenedLuma(const AVFrame& frame, int brightness);
    std::shared_ptr<Buffer> FreeBuffer();

    SwsContextPtr scaler_;
    std::vector<std::shared_ptr<Buffer>> buffers_;
    std::vector<std::uint8_t> luma_;
};

}  // namespace kx
