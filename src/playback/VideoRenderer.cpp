/*
 * Turns decoded frames from the frame queue into pictures for a VideoSink. Show converts and
 * presents one queued frame, then keeps it as the shown picture. ShowAgain presents that picture
 * again, and Grab copies it into a tightly packed image. The shown frame and its time are read and
 * written under shownMutex_. The index, serial and count are written without it.
 */
#include "playback/VideoRenderer.h"

#include <cstring>

namespace kx {

VideoRenderer::VideoRenderer(VideoSink& sink, FrameQueue& frames, const VideoDecoder& decoder)
    : sink_(sink), frames_(frames), decoder_(decoder) {}

void VideoRenderer::Present(const AVFrame& frame, double time) {
    // Converts at the sink's current size with the decoder's current picture settings, so a
    // PutParam change shows on the next present.
    VideoPicture picture = colour_.Convert(frame, sink_.Size(), decoder_.Settings());
    picture.time = time;
    sink_.Present(picture);
}

void VideoRenderer::Show(QueuedFrame& frame) {
    Present(*frame.frame, frame.time);
    {
        std::lock_guard lock(shownMutex_);
        // Takes the frame out of the queued item, leaving frame.frame empty, and releases the
        // previously shown frame.
        shown_ = std::move(frame.frame);
        shownTime_ = frame.time;
    }
    shownIndex_ = frame.index;
    shownSerial_ = frame.serial;
    ++shownCount_;
}

// Marks the queued frame's seek serial as reached without presenting it or replacing the shown
// picture.
void VideoRenderer::Keep(const QueuedFrame& frame) { shownSerial_ = frame.serial; }

double VideoRenderer::ShownTime() const {
    std::lock_guard lock(shownMutex_);
    // -1 means no picture has been shown yet.
    return shown_ ? shownTime_ : -1;
}

void VideoRenderer::ShowAgain() {
    // The presenting thread is the only one that replaces the picture, so it may be read here
    // without holding the lock through the conversion.
    const AVFrame* shown = nullptr;
    double time = 0;
    {
        std::lock_guard lock(shownMutex_);
        shown = shown_.get();
        time = shownTime_;
    }
    if (shown) Present(*shown, time);
}

bool VideoRenderer::Grab(ChannelImage& image) const {
    FramePtr frame;
    {
        std::lock_guard lock(shownMutex_);
        if (!shown_) return false;
        // Cloned under the lock so that the conversion below runs without holding it; a failed
        // clone makes Grab return false.
        frame.reset(av_frame_clone(shown_.get()));
    }
    if (!frame) return false;
    // A separate stage at the frame's own size, so the grab ignores the window size and leaves
    // colour_ as it is.
    ColourStage colour;
    const VideoPicture picture = colour.Convert(*frame, {frame->width, frame->height}, decoder_.Settings());
    if (!picture.pixels) return false;
    image.width = picture.width;
    image.height = picture.height;
    // The grab has rows of exactly width x 4 bytes; the stage's rows are padded.
    const auto row = static_cast<std::size_t>(picture.width) * 4;
    image.pixels.resize(row * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.pixels.data() + row * static_cast<std::size_t>(y),
                    picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride, row);
    return true;
}

}  // namespace kx
