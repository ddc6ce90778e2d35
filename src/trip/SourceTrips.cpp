#include "trip/SourceTrips.h"

#include "card/CardFileReader.h"
#include "trip/TripItemReader.h"

#include "avi/AviReader.h"
#include "avi/TextPacketReader.h"
#include "telemetry/TelemetryPacket.h"

namespace kx::trip {

std::vector<TripItem> TripItemsOfRows(CRecordingSource& source, const std::vector<PlaylistRow>& rows) {
    std::vector<TripItem> items;
    items.reserve(rows.size());
    for (const PlaylistRow& row : rows) {
        const RecordingInfo* info = row.recording;
        if (!info || info->cardFileId < 0) {
            items.push_back(ReadTripItem(row.fullPath));
            continue;
        }
        TripItem item;
        item.name = row.name;
        const RecordingTime& t = info->time;
        item.startSec = CalendarSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
        if (auto bytes = card::CardByteSource::Open(source.DeviceBlock(), source.CardPath(*info), info->cardFileId)) {
            if (const auto facts = ReadHeaderFacts(*bytes)) {
                item.lengthMs = facts->lengthMs;
                item.channels = facts->channels;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

RowFile RowFileOf(CRecordingSource& source, const PlaylistRow& row) {
    RowFile file;
    file.name = row.name;
    const RecordingInfo* info = row.recording;
    if (!info || info->cardFileId < 0) {
        file.path = row.fullPath;
        return file;
    }
    file.block = source.DeviceBlock();
    file.cardPath = source.CardPath(*info);
    file.cardFileId = info->cardFileId;
    return file;
}

std::unique_ptr<ByteSource> OpenRowFile(const RowFile& file) {
    if (file.cardFileId >= 0) return card::CardByteSource::Open(file.block, file.cardPath, file.cardFileId);
    return FileByteSource::Open(file.path);
}

std::optional<TelemetryLoad> ReadTelemetry(const ByteSource& source) {
    std::string error;
    auto info = ReadAviFile(source, error);
    if (!info) return std::nullopt;
    TextPacketReader reader(source, std::move(*info));
    TelemetryLoad load;
    std::uint8_t buffer[kTelemetryPacketBytes];
    for (;;) {
        std::uint32_t length = sizeof buffer;
        std::uint32_t time = 0;
        if (reader.Next(buffer, length, time) != kTextPacketOk) break;
        HandleTelemetryPacket(load, buffer, length, time);
    }
    return load;
}

std::optional<TelemetryLoad> ReadTelemetry(const RowFile& file) {
    const auto bytes = OpenRowFile(file);
    if (!bytes) return std::nullopt;
    return ReadTelemetry(*bytes);
}

std::vector<Event> EventsOf(const std::string& name, const std::vector<CGSensorData>& samples,
                            const TripSettings& settings) {
    return DetectEvents(samples, name.rfind("EVT", 0) == 0, settings);
}

std::vector<Event> EventsOfFile(const RowFile& file, const TripSettings& settings) {
    const auto load = ReadTelemetry(file);
    if (!load) return {};
    return EventsOf(file.name, load->gsensor, settings);
}

}  // namespace kx::trip
