// Events from G-sensor samples: thresholds against the median resting level, run lengths,
// merging, and event recordings.

#include "trip/Events.h"

#include <gtest/gtest.h>

namespace kx::trip {
namespace {

// Samples every 100 ms resting at x 1, y 0, z 31 (counts of 1/32 g), with `bumps` applied as
// {sample, axis, departure in counts}.
std::vector<CGSensorData> Samples(int count, std::initializer_list<std::tuple<int, int, int>> bumps = {}) {
    std::vector<CGSensorData> out;
    for (int i = 0; i < count; ++i) out.push_back({1, 0, 31, static_cast<std::uint32_t>(i * 100)});
    for (const auto& [at, axis, counts] : bumps) {
        CGSensorData& s = out[static_cast<std::size_t>(at)];
        (axis == 0 ? s.x : axis == 1 ? s.y : s.z) += counts;
    }
    return out;
}

TEST(Events, HarshNeedsTwoHundredMillisecondsOnXOrYAndImpactsAnyLength) {
    struct Case {
        const char* what;
        std::vector<CGSensorData> samples;
        std::vector<std::pair<EventKind, char>> expected;
        std::uint32_t timeMs = 0;
    } cases[] = {
        {"quiet", Samples(100), {}},
        {"0.375 g on X for one sample is too short", Samples(100, {{50, 0, 12}}), {}},
        {"0.375 g on X for two samples", Samples(100, {{50, 0, 12}, {51, 0, 14}}), {{EventKind::Harsh, 'x'}}, 5100},
        {"0.34 g is below the threshold", Samples(100, {{50, 1, 11}, {51, 1, 11}, {52, 1, 11}}), {}},
        {"braking the other way counts too", Samples(100, {{20, 1, -12}, {21, 1, -13}, {22, 1, -12}}),
         {{EventKind::Harsh, 'y'}}, 2100},
        {"Z alone is never harsh", Samples(100, {{50, 2, 20}, {51, 2, 20}, {52, 2, 20}}), {}},
        {"1 g on Z for one sample is an impact", Samples(100, {{70, 2, 32}}), {{EventKind::Impact, 'z'}}, 7000},
        {"0.97 g is not", Samples(100, {{70, 2, 31}}), {}},
    };
    for (const Case& c : cases) {
        const std::vector<Event> events = DetectEvents(c.samples, false);
        ASSERT_EQ(events.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, c.expected[i].first) << c.what;
            EXPECT_EQ(events[i].axis, c.expected[i].second) << c.what;
            EXPECT_EQ(events[i].timeMs, c.timeMs) << c.what << ": the strongest sample";
        }
    }
}

TEST(Events, TheRestingLevelIsTheMedianNotZero) {
    // A camera mounted at a tilt: X rests at 20 counts. Nothing happens, so nothing is found;
    // a swing of 0.4 g from that level is found.
    std::vector<CGSensorData> samples = Samples(100);
    for (CGSensorData& s : samples) s.x = 20;
    EXPECT_TRUE(DetectEvents(samples, false).empty());
    samples[40].x = samples[41].x = samples[42].x = 33;
    const std::vector<Event> events = DetectEvents(samples, false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].peakG, 13 / 32.0, 1e-9);
}

TEST(Events, EventsWithinTwoSecondsMergeAndAnImpactOutranksAHarshManoeuvre) {
    // Harsh braking at 5.0-5.3 s, an impact at 6.0 s, another harsh one at 9.0 s (3 s later).
    const std::vector<CGSensorData> samples =
        Samples(120, {{50, 0, 12}, {51, 0, 15}, {52, 0, 12}, {60, 2, 40}, {90, 0, 13}, {91, 0, 13}});
    const std::vector<Event> events = DetectEvents(samples, false);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::Impact);
    EXPECT_EQ(events[0].timeMs, 6000u);
    EXPECT_NEAR(events[0].peakG, 40 / 32.0, 1e-9);
    EXPECT_EQ(events[1].kind, EventKind::Harsh);
    EXPECT_EQ(events[1].timeMs, 9000u);

    TripSettings apart;
    apart.mergeMs = 500;
    EXPECT_EQ(DetectEvents(samples, false, apart).size(), 3u) << "the merge distance is a setting";
}

TEST(Events, ALongBrakingThatWaversAroundTheThresholdIsOneEvent) {
    // 4 s of braking at 0.375-0.5 g whose reading dips below 0.35 g twice: one event at its
    // hardest moment, although the hardest moment lies over 2 s after the braking began.
    std::vector<CGSensorData> samples = Samples(150);
    for (int i = 40; i < 80; ++i) samples[static_cast<std::size_t>(i)].x += (i == 52 || i == 66) ? 10 : 12;
    samples[72].x += 4;
    const std::vector<Event> events = DetectEvents(samples, false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].timeMs, 7200u);
    EXPECT_NEAR(events[0].peakG, 16 / 32.0, 1e-9);
}

TEST(Events, AnEventRecordingStartsWithItsOwnEvent) {
    const std::vector<Event> events = DetectEvents(Samples(50, {{30, 2, 35}}), true);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::EventFile);
    EXPECT_EQ(events[0].timeMs, 0u);
    EXPECT_EQ(events[0].axis, 0);
    EXPECT_EQ(EventKindName(events[0].kind), "event_file");
    EXPECT_EQ(DetectEvents({}, true).size(), 1u);
    EXPECT_TRUE(DetectEvents({}, false).empty());
}

}  // namespace
}  // namespace kx::trip
