#include "export/ClipOverlay.h"

#include "export/Mp4Output.h"
#include "telemetry/TelemetryLookup.h"
#include "trip/Trips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

namespace kx::clip {

namespace {

// The frame's metadata entry that the drawtext filter expands into the line.
constexpr char kTextKey[] = "kx480.overlay";
// The longest line, in characters, that must fit across the picture.
constexpr int kLineCharacters = 54;


}  // namespace

std::string OverlayText(std::int64_t calendarSeconds, const CGPSData* fix) {
    std::string text = trip::CalendarText(calendarSeconds);
    if (!fix) return text;
    char part[96];
    std::snprintf(part, sizeof part, "  %.0f km/h", fix->valid ? fix->speed : 0.0);
    text += part;
    if (fix->valid) {
        const double lat = NmeaToDegrees(fix->latitude);
        const double lon = NmeaToDegrees(fix->longitude);
        std::snprintf(part, sizeof part, "  %c %.5f %c %.5f", lat < 0 ? 'S' : 'N', std::fabs(lat), lon < 0 ? 'W' : 'E',
                      std::fabs(lon));
        text += part;
    }
    return text;
}

std::string OverlayFontFile() {
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

bool OverlayFilter::Open(int width, int height, AVPixelFormat format, std::string& error) {
    const FilterFunctions* av = Filters();
    if (!av) {
        error = "FFmpeg's filter library, which draws the overlay, does not load";
        return false;
    }
    graph_.reset(av->graphAlloc());
    const AVFilter* buffer = av->getByName("buffer");
    const AVFilter* drawtext = av->getByName("drawtext");
    const AVFilter* buffersink = av->getByName("buffersink");
    if (!graph_ || !buffer || !drawtext || !buffersink) {
        error = "this FFmpeg has no drawtext filter for the overlay";
        return false;
    }
    graph_->nb_threads = 1;
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=1/1", width, height,
                  static_cast<int>(format));
    AVFilterContext* draw = av->graphAllocFilter(graph_.get(), drawtext, "overlay");
    if (av->graphCreateFilter(&source_, buffer, "in", args, nullptr, graph_.get()) < 0 || !draw ||
        av->graphCreateFilter(&sink_, buffersink, "out", nullptr, nullptr, graph_.get()) < 0) {
        error = "the overlay's filters do not open";
        return false;
    }
    // Size the characters so that the longest line fits across the picture (a monospace
    // character is about 0.6 of the font size wide), and never larger than a 16th of the height.
    const int size = std::max(8, std::min(height / 16, static_cast<int>(0.94 * width / (0.6 * kLineCharacters))));
    const int margin = std::max(2, height / 40);
    const std::string font = OverlayFontFile();
    if (!font.empty()) av_opt_set(draw, "fontfile", font.c_str(), AV_OPT_SEARCH_CHILDREN);
    else av_opt_set(draw, "font", "Monospace:style=Bold", AV_OPT_SEARCH_CHILDREN);
    av_opt_set(draw, "text", (std::string("%{metadata:") + kTextKey + "}").c_str(), AV_OPT_SEARCH_CHILDREN);
    av_opt_set(draw, "fontsize", std::to_string(size).c_str(), AV_OPT_SEARCH_CHILDREN);
    av_opt_set(draw, "fontcolor", "white", AV_OPT_SEARCH_CHILDREN);
    av_opt_set_int(draw, "box", 1, AV_OPT_SEARCH_CHILDREN);
    av_opt_set(draw, "boxcolor", "black@0.6", AV_OPT_SEARCH_CHILDREN);
    av_opt_set_int(draw, "boxborderw", std::max(1, size / 5), AV_OPT_SEARCH_CHILDREN);
    av_opt_set(draw, "x", std::to_string(margin).c_str(), AV_OPT_SEARCH_CHILDREN);
    av_opt_set(draw, "y", ("h-" + std::to_string(size + margin)).c_str(), AV_OPT_SEARCH_CHILDREN);
    if (av->initStr(draw, nullptr) < 0) {
        error = "the overlay's drawtext filter does not open" + (font.empty() ? std::string(" (no font)") : "");
        return false;
    }
    if (av->link(source_, 0, draw, 0) < 0 || av->link(draw, 0, sink_, 0) < 0 ||
        av->graphConfig(graph_.get(), nullptr) < 0) {
        error = "the overlay's filters do not connect";
        return false;
    }
    return true;
}

FramePtr OverlayFilter::Draw(AVFrame& picture, const std::string& text, std::string& error) {
    av_dict_set(&picture.metadata, kTextKey, text.c_str(), 0);
    const FilterFunctions* av = Filters();  // there: Open made the graph
    int rc = av->sourceAddFrame(source_, &picture, AV_BUFFERSRC_FLAG_KEEP_REF);
    FramePtr out = MakeFrame();
    if (rc >= 0 && out) rc = av->sinkGetFrame(sink_, out.get());
    if (rc < 0 || !out) {
        error = "the overlay cannot be drawn: " + AvErrorText(rc);
        return nullptr;
    }
    return out;
}

}  // namespace kx::clip
