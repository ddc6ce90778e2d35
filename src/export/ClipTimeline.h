#pragma once
// The joint timeline of recordings laid end to end, and the pictures of each recording that a
// range of it covers. Pure arithmetic, no files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::clip {

// What the timeline needs of one recording: its front channel's frame count and frame period
// (scale / rate seconds).
struct TimelineFile {
    std::int64_t frames = 0;
    std::uint32_t scale = 1;
    std::uint32_t rate = 0;
    double FrameMs() const { return rate ? 1000.0 * scale / rate : 0.0; }
    double LengthMs() const { return static_cast<double>(frames) * FrameMs(); }
};

// The pictures [firstFrame, endFrame) of one recording that the range covers.
struct ClipSegment {
    std::size_t file = 0;
    std::int64_t firstFrame = 0;
    std::int64_t endFrame = 0;
    double offsetMs = 0;  // where the recording starts on the joint timeline
};

struct ClipSpan {
    std::vector<ClipSegment> segments;
    double startMs = 0;  // joint time of the first picture's start
    double endMs = 0;    // joint time of the last picture's end
    double LengthMs() const { return endMs - startMs; }
};

// The segments of [fromMs, toMs): from the picture shown at fromMs to the last picture that
// starts before toMs, toMs past the end meaning the end. nullopt with `error` set when the
// range is empty or starts past the end.
std::optional<ClipSpan> PlanSpan(const std::vector<TimelineFile>& files, std::int64_t fromMs, std::int64_t toMs,
                                 std::string& error);

}  // namespace kx::clip
