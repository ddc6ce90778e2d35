#include "trip/Trips.h"

#include <algorithm>
#include <cstdio>

namespace kx::trip {

std::int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Days from civil (proleptic Gregorian), after H. Hinnant's algorithm.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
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
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t rest = seconds - days * 86400;
    // Civil date from a day count, after H. Hinnant's algorithm.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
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
