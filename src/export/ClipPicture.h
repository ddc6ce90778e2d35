#pragma once
// The picture of a clip's layout made from the front and rear pictures: one channel as it is,
// the two side by side (the rear scaled to the front's height), or the front with the rear a
// third of its size in the lower right corner. Pictures leave as YUV 4:2:0.

#include "export/ExportClip.h"
#include "playback/FfmpegPtr.h"

#include <string>

namespace kx::clip {

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The layout's picture size for channels of the given sizes (rear ignored for one channel).
PictureSize LayoutSize(ClipLayout layout, PictureSize front, PictureSize rear);

// Where the inset picture lies in a front picture of `front`'s size.
struct InsetPlace {
    int x = 0, y = 0, width = 0, height = 0;
};
InsetPlace InsetOf(PictureSize front);

class PictureComposer {
public:
    explicit PictureComposer(ClipLayout layout) : layout_(layout) {}
    // The layout's picture of `main` (the front, or the one channel) and `second` (the rear;
    // null for one channel), at `size`. Null with `error` set when it cannot be made.
    FramePtr Compose(const AVFrame& main, const AVFrame* second, PictureSize size, std::string& error);

private:
    // Scales `from` into the rectangle of `to` at (x, y) of the given size.
    bool Place(const AVFrame& from, AVFrame& to, int x, int y, int width, int height, SwsContextPtr& scaler);

    ClipLayout layout_;
    SwsContextPtr mainScaler_;
    SwsContextPtr secondScaler_;
};

}  // namespace kx::clip
