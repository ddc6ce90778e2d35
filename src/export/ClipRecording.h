#pragma once
// One recording opened for a clip: the parse stage over its bytes (the camera's AVI read by
// the project's own reader, other containers through libavformat), its channels and sound,
// its telemetry records in stream order, and the calendar time it starts at.

#include "export/ClipTimeline.h"
#include "playback/StreamParseFilter.h"
#include "telemetry/TelemetryPacket.h"

#include <memory>
#include <optional>
#include <string>

namespace kx::clip {

class ClipRecording {
public:
    // nullptr with `error` set when the file is not a readable recording with a picture.
    static std::unique_ptr<ClipRecording> Open(const std::string& path, std::string& error);

    const std::string& Path() const { return path_; }
    StreamParseFilter& Parse() { return parse_; }
    // Pin numbers of the front and rear channel and of the sound; -1 when absent.
    int FrontPin() const { return front_; }
    int RearPin() const { return rear_; }
    int SoundPin() const { return sound_; }
    const OutputPin& Pin(int pin) const { return parse_.Pins()[static_cast<std::size_t>(pin)]; }
    TimelineFile Timeline() const;

    // Telemetry, read on first use: the records and their kinds in stream order ('G' or 'M').
    const TelemetryLoad& Telemetry();
    const std::string& TelemetryOrder();
    // Calendar seconds (see trip::CalendarSeconds) of the recording's start: from the camera's
    // file name, else from the file's modification time.
    std::int64_t StartSeconds() const { return startSec_; }

private:
    ClipRecording() = default;
    void ReadTelemetry();

    std::string path_;
    StreamParseFilter parse_;
    int front_ = -1;
    int rear_ = -1;
    int sound_ = -1;
    std::int64_t startSec_ = 0;
    bool telemetryRead_ = false;
    TelemetryLoad telemetry_;
    std::string order_;
};

}  // namespace kx::clip
