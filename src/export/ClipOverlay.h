#pragma once
// The line burnt into an overlay clip: date and time, speed and coordinates of the moment a
// picture shows, drawn with FFmpeg's drawtext filter in white on a dark box at the lower left.

#include "playback/FfmpegPtr.h"
#include "telemetry/TelemetryRecords.h"

#include <cstdint>
#include <string>

namespace kx::clip {

// "YYYY-MM-DD hh:mm:ss" of calendar seconds, then, when `fix` is given, its speed in km/h and,
// when it is valid, its position: "2024-03-07 09:05:12  63 km/h  N 37.50833 E 126.97800".
std::string OverlayText(std::int64_t calendarSeconds, const CGPSData* fix);

// The font file the overlay uses: DejaVu Sans Mono or Noto Sans Mono from the system's fonts;
// empty when neither is installed (fontconfig then picks a monospace font).
std::string OverlayFontFile();

class OverlayFilter {
public:
    // A filter graph for pictures of the given size and format.
    bool Open(int width, int height, AVPixelFormat format, std::string& error);
    // `picture` with `text` drawn into it; null with `error` set on a failure.
    FramePtr Draw(AVFrame& picture, const std::string& text, std::string& error);

private:
    FilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

}  // namespace kx::clip
