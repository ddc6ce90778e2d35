#include "trip/Trips.h"

#include "core/CivilTime.h"

#include <algorithm>
#include <cstdio>

namespace kx::trip {

std::int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

bool Continues(const TripItem& previous, const TripItem& next, const TripSettings& settings) {
    if (previous.source != next.source) return false;
    if (previous.channels <= 0 || previous.channels != next.channels) return false;
    const std::int64_t endMs = previous.startSec * 1000 + std::max<std::int64_t>(previous.lengthMs, 0);
    const std::int64_t startMs = next.startSec * 1000;
    // Names carry whole seconds, so a recording may seem to start a little before the one
    // before has ended; it must not start before that one started.
    return startMs >= previous.startSec * 1000 && startMs <= endMs + settings.gapMs;
}

std::vector<int> GroupTrips(const std::vector<TripItem>& items, const TripSettings& settings) {
    std::vector<int> trips(items.size(), 0);
    int trip = 0;
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (!Continues(items[i - 1], items[i], settings)) ++trip;
        trips[i] = trip;
    }
    return trips;
}

std::vector<TripSummary> SummariseTrips(const std::vector<TripItem>& items, const TripSettings& settings) {
    std::vector<TripSummary> out;
    const std::vector<int> trips = GroupTrips(items, settings);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == 0 || trips[i] != trips[i - 1]) out.push_back({i, i, items[i].startSec, 0});
        TripSummary& t = out.back();
        t.last = i;
        t.lengthMs = (items[i].startSec - t.startSec) * 1000 + items[i].lengthMs;
    }
    return out;
}

std::string CalendarText(std::int64_t seconds) {
    const CivilTime t = CivilFromSeconds(seconds);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::int64_t TripOffsetMs(const std::vector<TripItem>& items, std::size_t first, std::size_t item) {
    std::int64_t offset = 0;
    for (std::size_t i = first; i < item && i < items.size(); ++i) offset += items[i].lengthMs;
    return offset;
}

TripPlace PlaceInTrip(const std::vector<TripItem>& items, std::size_t first, std::size_t last, std::int64_t tripMs) {
    TripPlace place{first, 0};
    if (first >= items.size() || last < first) return place;
    last = std::min(last, items.size() - 1);
    std::int64_t start = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const std::int64_t length = items[i].lengthMs;
        if (tripMs < start + length || i == last) {
            place.item = i;
            place.ms = std::clamp<std::int64_t>(tripMs - start, 0, std::max<std::int64_t>(length - 1, 0));
            return place;
        }
        start += length;
    }
    return place;
}

}  // namespace kx::trip
