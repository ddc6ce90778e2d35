#include "export/ClipRecording.h"

#include "trip/TripItemReader.h"

namespace kx::clip {

std::unique_ptr<ClipRecording> ClipRecording::Open(const std::string& path, std::string& error) {
    std::unique_ptr<ClipRecording> r(new ClipRecording);
    r->path_ = path;
    const HResult hr = r->parse_.Load(path);
    if (hr == kEFileNotFound) {
        error = path + " cannot be opened";
        return nullptr;
    }
    if (hr != kSOk) {
        error = path + " is not a readable recording";
        return nullptr;
    }
    const auto& pins = r->parse_.Pins();
    for (std::size_t p = 0; p < pins.size(); ++p) {
        const int n = static_cast<int>(p);
        if (pins[p].media == PinMedia::Video) {
            if (r->front_ < 0) r->front_ = n;
            else if (r->rear_ < 0) r->rear_ = n;
        } else if (pins[p].media == PinMedia::Audio && r->sound_ < 0) {
            r->sound_ = n;
        }
    }
    if (r->front_ < 0 || r->Pin(r->front_).rate == 0 || r->Pin(r->front_).chunks == 0) {
        error = path + " has no pictures";
        return nullptr;
    }
    r->startSec_ = trip::ReadTripItem(path).startSec;
    return r;
}

TimelineFile ClipRecording::Timeline() const {
    const OutputPin& pin = Pin(front_);
    TimelineFile f;
    f.scale = pin.scale;
    f.rate = pin.rate;
    // The chunks of an AVI stream may skip frames (empty chunks repeat a picture): its length
    // is the index's count of frame slots.
    f.frames = parse_.IsAvi() ? parse_.Index().StreamLength(pin.stream) : static_cast<std::int64_t>(pin.chunks);
    return f;
}

void ClipRecording::ReadTelemetry() {
    telemetryRead_ = true;
    std::uint8_t buffer[kTelemetryPacketBytes];
    for (;;) {
        std::uint32_t length = sizeof buffer;
        std::uint32_t time = 0;
        if (parse_.NextTextPacket(buffer, length, time) != kTextPacketDelivered) break;
        const std::size_t gps = telemetry_.gps.size();
        const std::size_t gsensor = telemetry_.gsensor.size();
        HandleTelemetryPacket(telemetry_, buffer, length, time);
        if (telemetry_.gps.size() > gps) order_ += 'G';
        if (telemetry_.gsensor.size() > gsensor) order_ += 'M';
    }
}

const TelemetryLoad& ClipRecording::Telemetry() {
    if (!telemetryRead_) ReadTelemetry();
    return telemetry_;
}

const std::string& ClipRecording::TelemetryOrder() {
    if (!telemetryRead_) ReadTelemetry();
    return order_;
}

}  // namespace kx::clip
