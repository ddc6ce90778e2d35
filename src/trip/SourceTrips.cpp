#include "trip/SourceTrips.h"

#include "card/CardFileReader.h"
#include "trip/TripItemReader.h"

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

}  // namespace kx::trip
