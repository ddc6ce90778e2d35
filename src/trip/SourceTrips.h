#pragma once
// Trip facts of the rows a recording source lists, read from each file's name and header
// (card files through the card library).

#include "avi/ByteSource.h"
#include "card/RecordingSource.h"
#include "telemetry/TelemetryPacket.h"
#include "telemetry/TelemetryRecords.h"
#include "trip/Events.h"
#include "trip/Trips.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx::trip {

std::vector<TripItem> TripItemsOfRows(CRecordingSource& source, const std::vector<PlaylistRow>& rows);

// Where a listed recording's bytes are, kept apart from the source's lists so that a worker
// can read the file while the source is refilled.
struct RowFile {
    std::string path;  // a file on disk; empty for a card file
    std::string name;
    void* block = nullptr;  // the card's open device
    std::string cardPath;
    int cardFileId = -1;
};
RowFile RowFileOf(CRecordingSource& source, const PlaylistRow& row);
std::unique_ptr<ByteSource> OpenRowFile(const RowFile& file);

// The telemetry of a recording (G-sensor samples and GPS fixes), read from its telemetry stream
// without decoding anything; nullopt when the file is no readable recording.
std::optional<TelemetryLoad> ReadTelemetry(const ByteSource& source);
std::optional<TelemetryLoad> ReadTelemetry(const RowFile& file);
// The events of a recording called `name` with these samples.
std::vector<Event> EventsOf(const std::string& name, const std::vector<CGSensorData>& samples,
                            const TripSettings& settings);
// The events of a listed recording (none when it cannot be read). Names starting with "EVT"
// are the camera's event recordings.
std::vector<Event> EventsOfFile(const RowFile& file, const TripSettings& settings);

}  // namespace kx::trip
