#pragma once
// Trips: the camera cuts a drive into recordings of about a minute; a trip is a run of
// recordings of one source with the same channel count where each starts no later than the gap
// after the end of the one before.

#include "trip/TripSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx::trip {

// What the grouping needs to know of one recording.
struct TripItem {
    std::string name;
    int source = 0;             // recordings of different sources never share a trip
    std::int64_t startSec = 0;  // local calendar seconds (see CalendarSeconds)
    std::int64_t lengthMs = 0;  // 0 when unknown (a cut-off header): it ends where it starts
    int channels = 0;           // video streams; 0 when the header could not be read
};

// Seconds since 1970-01-01 00:00:00 of a calendar date and time taken as UTC (the camera's
// names carry local time without a zone; only differences matter here).
std::int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second);
// "YYYY-MM-DD hh:mm:ss" of such calendar seconds.
std::string CalendarText(std::int64_t seconds);

// Whether `next` continues the trip that `previous` belongs to. The one place the rule lives.
bool Continues(const TripItem& previous, const TripItem& next, const TripSettings& settings);

// Trip number of every item, for items in playing order (by start time). Numbers start at 0
// and grow by one at every trip break.
std::vector<int> GroupTrips(const std::vector<TripItem>& items, const TripSettings& settings);

struct TripSummary {
    std::size_t first = 0, last = 0;  // item indices
    std::int64_t startSec = 0;
    std::int64_t lengthMs = 0;  // from the first start to the end of the last recording
};
// The trip timeline: the recordings of a trip (items first..last) laid end to end, each as long
// as its header says. The offset of an item on it, and the item and time within the item at a
// time on it (times past the end land in the last item, before 0 in the first).
std::int64_t TripOffsetMs(const std::vector<TripItem>& items, std::size_t first, std::size_t item);
struct TripPlace {
    std::size_t item = 0;
    std::int64_t ms = 0;
};
TripPlace PlaceInTrip(const std::vector<TripItem>& items, std::size_t first, std::size_t last, std::int64_t tripMs);

std::vector<TripSummary> SummariseTrips(const std::vector<TripItem>& items, const TripSettings& settings);

}  // namespace kx::trip
