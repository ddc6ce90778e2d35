// The joint timeline: which pictures of which recording a range covers.

#include "export/ClipTimeline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kx::clip;

namespace {

TimelineFile File(std::int64_t frames, std::uint32_t rate, std::uint32_t scale = 1) {
    TimelineFile f;
    f.frames = frames;
    f.rate = rate;
    f.scale = scale;
    return f;
}

struct Seg {
    std::size_t file;
    std::int64_t first, end;
};

}  // namespace

TEST(ClipTimeline, RangesBecomeTheSegmentsOfEachRecording) {
    // Two recordings of 3 s at 10 fps, then one of 2 s at 30 fps.
    const std::vector<TimelineFile> files = {File(30, 10), File(30, 10), File(60, 30)};
    struct Case {
        std::int64_t from, to;
        std::vector<Seg> segments;
        double startMs, endMs;
    };
    const Case cases[] = {
        {0, 3000, {{0, 0, 30}}, 0, 3000},                                   // one whole recording
        {1234, 2000, {{0, 12, 20}}, 1200, 2000},                            // from the picture on show
        {1200, 2001, {{0, 12, 21}}, 1200, 2100},                            // up to the last one started
        {2500, 3500, {{0, 25, 30}, {1, 0, 5}}, 2500, 3500},                 // across a boundary
        {2950, 7000, {{0, 29, 30}, {1, 0, 30}, {2, 0, 30}}, 2900, 7000},    // across three, other rate
        {6000, 99999, {{2, 0, 60}}, 6000, 8000},                            // past the end: up to it
        {3000, 3100, {{1, 0, 1}}, 3000, 3100},                              // exactly at a boundary
    };
    for (const Case& c : cases) {
        std::string error;
        const auto span = PlanSpan(files, c.from, c.to, error);
        ASSERT_TRUE(span) << c.from << ".." << c.to << ": " << error;
        ASSERT_EQ(span->segments.size(), c.segments.size()) << c.from << ".." << c.to;
        for (std::size_t i = 0; i < c.segments.size(); ++i) {
            EXPECT_EQ(span->segments[i].file, c.segments[i].file) << c.from << ".." << c.to << " #" << i;
            EXPECT_EQ(span->segments[i].firstFrame, c.segments[i].first) << c.from << ".." << c.to << " #" << i;
            EXPECT_EQ(span->segments[i].endFrame, c.segments[i].end) << c.from << ".." << c.to << " #" << i;
        }
        EXPECT_NEAR(span->startMs, c.startMs, 1e-6) << c.from << ".." << c.to;
        EXPECT_NEAR(span->endMs, c.endMs, 1e-6) << c.from << ".." << c.to;
        // The clip is the range to within one picture.
        EXPECT_LT(std::abs(span->LengthMs() - static_cast<double>(std::min<std::int64_t>(c.to, 8000) - c.from)), 100.0);
    }
}

TEST(ClipTimeline, EmptyOrLateRangesAreRefused) {
    const std::vector<TimelineFile> files = {File(30, 10)};
    const std::pair<std::int64_t, std::int64_t> bad[] = {{1000, 1000}, {2000, 1000}, {-1, 500}, {3000, 4000}, {5000, 6000}};
    for (const auto& [from, to] : bad) {
        std::string error;
        EXPECT_FALSE(PlanSpan(files, from, to, error)) << from << ".." << to;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(PlanSpan({}, 0, 1000, error));
    // A recording without frames (a cut-off header) takes no room on the timeline.
    const auto span = PlanSpan({File(0, 10), File(30, 10)}, 0, 1000, error);
    ASSERT_TRUE(span);
    ASSERT_EQ(span->segments.size(), 1u);
    EXPECT_EQ(span->segments[0].file, 1u);
}

// 29.97 fps (1001/30000): whole milliseconds name the picture that shows at them.
TEST(ClipTimeline, FractionalFramePeriodsKeepThePictureOnShow) {
    const std::vector<TimelineFile> files = {File(300, 30000, 1001)};
    std::string error;
    for (std::int64_t frame : {1, 7, 100, 299}) {
        const auto at = static_cast<std::int64_t>(std::ceil(static_cast<double>(frame) * 1001.0 / 30.0));
        const auto span = PlanSpan(files, at, at + 1, error);
        ASSERT_TRUE(span) << error;
        EXPECT_EQ(span->segments[0].firstFrame, frame);
        EXPECT_EQ(span->segments[0].endFrame, frame + 1);
    }
}
