#pragma once
// Events found in a recording's G-sensor samples (one every 100 ms): the resting level of each
// axis is the recording's median; an event is a run of samples where an axis departs from its
// resting level by at least a threshold. Harsh manoeuvres (braking, swerving) show on X or Y
// for a while; impacts (a bump, a knock, a collision) on any axis, however briefly.

#include "telemetry/TelemetryRecords.h"
#include "trip/TripSettings.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kx::trip {

enum class EventKind { Harsh, Impact, EventFile };

struct Event {
    std::uint32_t timeMs = 0;  // from the start of the recording: the strongest sample
    EventKind kind = EventKind::Harsh;
    double peakG = 0;  // departure from the resting level at the strongest sample; 0 for EventFile
    char axis = 0;     // 'x', 'y' or 'z'; 0 for EventFile
};

std::string_view EventKindName(EventKind kind);  // "harsh", "impact", "event_file"

inline constexpr double kCountsPerG = 32.0;  // the camera's samples are in 1/32 g

// The events of one recording, in time order. `eventRecording`: the camera saved it as an
// event recording (kind EVT), which adds an EventFile event at its start.
std::vector<Event> DetectEvents(const std::vector<CGSensorData>& samples, bool eventRecording,
                                const TripSettings& settings = {});

}  // namespace kx::trip
