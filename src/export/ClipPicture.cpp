#include "export/ClipPicture.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace kx::clip {

namespace {

int Even(int v) { return v & ~1; }

// Scaled to `height` rows, the width in proportion (even, at least 2).
int WidthAtHeight(PictureSize p, int height) {
    if (p.height <= 0) return p.width;
    return std::max(2, Even(static_cast<int>(static_cast<long long>(p.width) * height / p.height)));
}

}  // namespace

PictureSize LayoutSize(ClipLayout layout, PictureSize front, PictureSize rear) {
    switch (layout) {
    case ClipLayout::Rear: return {Even(rear.width), Even(rear.height)};
    case ClipLayout::SideBySide: return {Even(front.width) + WidthAtHeight(rear, Even(front.height)), Even(front.height)};
    case ClipLayout::Front:
    case ClipLayout::RearInset: break;
    }
    return {Even(front.width), Even(front.height)};
}

InsetPlace InsetOf(PictureSize front) {
    InsetPlace p;
    p.width = std::max(2, Even(front.width / 3));
    p.height = std::max(2, Even(front.height / 3));
    const int margin = Even(front.height / 30);
    p.x = Even(front.width - p.width - margin);
    p.y = Even(front.height - p.height - margin);
    return p;
}

bool PictureComposer::Place(const AVFrame& from, AVFrame& to, int x, int y, int width, int height,
                            SwsContextPtr& scaler) {
    const auto format = static_cast<AVPixelFormat>(from.format);
    if (format == AV_PIX_FMT_YUV420P && from.width == width && from.height == height) {
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane ? 1 : 0;
            av_image_copy_plane(to.data[plane] + (y >> shift) * to.linesize[plane] + (x >> shift), to.linesize[plane],
                                from.data[plane], from.linesize[plane], width >> shift, height >> shift);
        }
        return true;
    }
    scaler.reset(sws_getCachedContext(scaler.release(), from.width, from.height, format, width, height,
                                      AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) return false;
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane ? 1 : 0;
        planes[plane] = to.data[plane] + (y >> shift) * to.linesize[plane] + (x >> shift);
        strides[plane] = to.linesize[plane];
    }
    return sws_scale(scaler.get(), from.data, from.linesize, 0, from.height, planes, strides) == height;
}

FramePtr PictureComposer::Compose(const AVFrame& main, const AVFrame* second, PictureSize size, std::string& error) {
    FramePtr out = MakeFrame();
    if (!out) {
        error = "out of memory";
        return nullptr;
    }
    out->format = AV_PIX_FMT_YUV420P;
    out->width = size.width;
    out->height = size.height;
    if (av_frame_get_buffer(out.get(), 0) < 0) {
        error = "out of memory";
        return nullptr;
    }
    bool ok = true;
    if (layout_ == ClipLayout::SideBySide && second) {
        const int left = std::min(Even(main.width), size.width - 2);
        ok = Place(main, *out, 0, 0, left, size.height, mainScaler_) &&
             Place(*second, *out, left, 0, size.width - left, size.height, secondScaler_);
    } else {
        ok = Place(main, *out, 0, 0, size.width, size.height, mainScaler_);
        if (ok && layout_ == ClipLayout::RearInset && second) {
            const InsetPlace inset = InsetOf(size);
            ok = Place(*second, *out, inset.x, inset.y, inset.width, inset.height, secondScaler_);
        }
    }
    if (!ok) {
        error = "a picture cannot be scaled";
        return nullptr;
    }
    return out;
}

}  // namespace kx::clip
