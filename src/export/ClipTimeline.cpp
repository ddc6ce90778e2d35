#include "export/ClipTimeline.h"

#include <algorithm>
#include <cmath>

namespace kx::clip {

std::optional<ClipSpan> PlanSpan(const std::vector<TimelineFile>& files, std::int64_t fromMs, std::int64_t toMs,
                                 std::string& error) {
    if (fromMs < 0 || toMs <= fromMs) {
        error = "the range must start at 0 or later and end after it starts";
        return std::nullopt;
    }
    ClipSpan span;
    double offset = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TimelineFile& f = files[i];
        const double frameMs = f.FrameMs();
        const double length = f.LengthMs();
        const double from = static_cast<double>(fromMs) - offset;
        const double to = static_cast<double>(toMs) - offset;
        if (frameMs > 0 && f.frames > 0 && to > 0 && from < length) {
            ClipSegment s;
            s.file = i;
            s.offsetMs = offset;
            // The picture on show at `from`; the last one starting before `to`. A small
            // tolerance keeps a time written in whole milliseconds on the frame it names.
            s.firstFrame = from <= 0 ? 0 : static_cast<std::int64_t>(std::floor(from / frameMs + 1e-6));
            s.endFrame = std::min<std::int64_t>(f.frames, static_cast<std::int64_t>(std::ceil(to / frameMs - 1e-6)));
            if (s.endFrame > s.firstFrame) {
                if (span.segments.empty()) span.startMs = offset + static_cast<double>(s.firstFrame) * frameMs;
                span.endMs = offset + static_cast<double>(s.endFrame) * frameMs;
                span.segments.push_back(s);
            }
        }
        offset += length;
    }
    if (span.segments.empty()) {
        error = "the range starts at " + std::to_string(fromMs) + " ms, past the end of the recordings (" +
                std::to_string(static_cast<std::int64_t>(offset)) + " ms)";
        return std::nullopt;
    }
    return span;
}

}  // namespace kx::clip
