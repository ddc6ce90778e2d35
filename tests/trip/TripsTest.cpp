// Grouping recordings into trips: the gap rule, sources and channel counts, and summaries.

#include "trip/TripItemReader.h"
#include "trip/Trips.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kx::trip {
namespace {

TripItem Item(std::int64_t startSec, std::int64_t lengthMs, int channels = 2, int source = 0) {
    return {"", source, startSec, lengthMs, channels};
}

TEST(Trips, CalendarSecondsCountAcrossMonthsYearsAndLeapDays) {
    EXPECT_EQ(CalendarSeconds(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(CalendarSeconds(2000, 3, 1, 0, 0, 0) - CalendarSeconds(2000, 2, 28, 0, 0, 0), 2 * 86400);
    EXPECT_EQ(CalendarSeconds(2024, 1, 1, 0, 0, 0) - CalendarSeconds(2023, 12, 31, 23, 59, 59), 1);
    EXPECT_EQ(CalendarSeconds(2024, 3, 7, 9, 5, 0), 1709802300);
    EXPECT_EQ(CalendarText(CalendarSeconds(2024, 2, 29, 23, 59, 58)), "2024-02-29 23:59:58");
    EXPECT_EQ(CalendarText(-1), "1969-12-31 23:59:59");
}

TEST(Trips, ARecordingContinuesATripWithinTheGapAfterTheEndBefore) {
    const TripSettings settings;  // 3 s
    struct Case {
        const char* what;
        TripItem previous, next;
        bool continues;
    } cases[] = {
        {"back to back", Item(0, 60000), Item(60, 60000), true},
        {"3 s after the end", Item(0, 60000), Item(63, 60000), true},
        {"4 s after the end", Item(0, 60000), Item(64, 60000), false},
        {"same second as the end of a 60.5 s one", Item(0, 60500), Item(60, 60000), true},
        {"channel count differs", Item(0, 60000, 2), Item(60, 60000, 1), false},
        {"other source", Item(0, 60000, 2, 0), Item(60, 60000, 2, 1), false},
        {"unreadable header before", Item(0, 0, 0), Item(1, 60000, 0), false},
        {"cut-off before: ends where it starts", Item(0, 0, 2), Item(2, 60000, 2), true},
        {"starts before the one before", Item(100, 60000), Item(99, 60000), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Continues(c.previous, c.next, settings), c.continues) << c.what;
    TripSettings wide;
    wide.gapMs = 10000;
    EXPECT_TRUE(Continues(Item(0, 60000), Item(69, 60000), wide)) << "the gap is a setting";
}

TEST(Trips, GroupsAndSummariesFollowTheBreaks) {
    const std::vector<TripItem> items = {Item(0, 60000), Item(60, 60000), Item(120, 30000),  // trip 0
                                         Item(3600, 60000), Item(3660, 60000, 1),           // 1, 2
                                         Item(3720, 60000, 1)};
    const std::vector<int> trips = GroupTrips(items, {});
    EXPECT_EQ(trips, (std::vector<int>{0, 0, 0, 1, 2, 2}));
    const std::vector<TripSummary> summaries = SummariseTrips(items, {});
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0].first, 0u);
    EXPECT_EQ(summaries[0].last, 2u);
    EXPECT_EQ(summaries[0].lengthMs, 150000);
    EXPECT_EQ(summaries[2].first, 4u);
    EXPECT_EQ(summaries[2].lengthMs, 120000);
    EXPECT_TRUE(GroupTrips({}, {}).empty());
}

TEST(Trips, TheTripTimelineMapsTimesToRecordingsAndBack) {
    // Rows 1..3 form the trip; row 0 belongs to another one.
    const std::vector<TripItem> items = {Item(0, 5000), Item(100, 60000), Item(160, 30500), Item(191, 60000)};
    EXPECT_EQ(TripOffsetMs(items, 1, 1), 0);
    EXPECT_EQ(TripOffsetMs(items, 1, 3), 90500);
    struct Case {
        std::int64_t tripMs;
        std::size_t item;
        std::int64_t ms;
    } cases[] = {
        {0, 1, 0},           {59999, 1, 59999}, {60000, 2, 0},         {90499, 2, 30499},
        {90500, 3, 0},       {-5, 1, 0},        {999999, 3, 59999},  // past the end: the last picture
    };
    for (const Case& c : cases) {
        const TripPlace place = PlaceInTrip(items, 1, 3, c.tripMs);
        EXPECT_EQ(place.item, c.item) << c.tripMs;
        EXPECT_EQ(place.ms, c.ms) << c.tripMs;
        EXPECT_EQ(TripOffsetMs(items, 1, place.item) + place.ms, std::clamp<std::int64_t>(c.tripMs, 0, 150499));
    }
}

TEST(Trips, StartComesFromTheCameraNameOnly) {
    EXPECT_EQ(StartFromName("REC_20240307_090500_1.avi"), CalendarSeconds(2024, 3, 7, 9, 5, 0));
    EXPECT_EQ(StartFromName("EVT_20241231_235959.avi"), CalendarSeconds(2024, 12, 31, 23, 59, 59));
    EXPECT_FALSE(StartFromName("holiday.mp4"));
    EXPECT_FALSE(StartFromName("REC_2024x307_090500.avi"));
    EXPECT_FALSE(StartFromName("REC-20240307_090500.avi"));
}

}  // namespace
}  // namespace kx::trip
