#pragma once
// The sidecar files of a clip: the telemetry of its range as GPX 1.1 (one track of the valid
// fixes), KML (one gx:Track of the same fixes) and CSV (every record, with the columns of
// `kx480-tool telemetry`), all timed on the clip's own timeline.

#include "telemetry/TelemetryRecords.h"

#include <string>
#include <vector>

namespace kx::clip {

// One telemetry record inside the clip: exactly one of the two pointers is set.
struct ClipRecord {
    double clipMs = 0;  // from the clip's start
    const CGPSData* gps = nullptr;
    const CGSensorData* gsensor = nullptr;
};

std::string GpxText(const std::vector<ClipRecord>& records, const std::string& name);
std::string KmlText(const std::vector<ClipRecord>& records, const std::string& name);
std::string CsvText(const std::vector<ClipRecord>& records);

}  // namespace kx::clip
