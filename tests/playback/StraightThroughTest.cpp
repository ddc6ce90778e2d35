// Playing straight through: the next recording built ahead takes over the screens and the
// sound the moment the open one has played out, with no frame left out and no stall.

#include "PlaybackHarness.h"
#include "playback/CPlaybackGraph.h"
#include "playback/VideoDecoder.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class StraightThroughTest : public PlaybackTest {
protected:
    void SetUp() override {
        player_.AttachWindows(&front_, &rear_);
        player_.AttachSound(&sound_);
        player_.SetAdvanceHandler([this] {
            std::lock_guard lock(mutex_);
            ++advances_;
        });
    }
    int Advances() {
        std::lock_guard lock(mutex_);
        return advances_;
    }
    // Two-channel recordings with sound, one after the other.
    std::vector<std::string> MakeTrip(int count, double seconds) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            sim::SimOptions o = Small(2, sim::AudioKind::Aac, seconds);
            o.seed = static_cast<std::uint64_t>(i + 1);
            o.start = "2024-03-07 09:05:0" + std::to_string(i * 2);
            paths.push_back(Make("", o));
        }
        return paths;
    }

    RecordingVideoSink front_;
    RecordingVideoSink rear_;
    PacedAudioSink sound_;
    CPlaybackGraph player_{CPlaybackGraph::RegistryMark::Skip};
    std::mutex mutex_;
    int advances_ = 0;
};

TEST_F(StraightThroughTest, TheNextRecordingFollowsWithEveryFrameAndNoStall) {
    const std::vector<std::string> paths = MakeTrip(3, 1.0);
    ASSERT_TRUE(player_.OpenRecording(paths[0], 0, -1));
    player_.PutDecoderParam(1, 1, 3);  // remembered: the next graphs take it over
    ASSERT_EQ(player_.Run(), kSOk);
    for (std::size_t i = 1; i < paths.size(); ++i) {
        ASSERT_TRUE(player_.PrepareNext(paths[i], 0, -1)) << i;
        EXPECT_TRUE(player_.HasNext());
        const int before = Advances();
        for (int waited = 0; waited < 4000 && Advances() == before; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(Advances(), before + 1) << "moved on to recording " << i;
        EXPECT_FALSE(player_.HasNext());
        EXPECT_EQ(player_.GetPlayState(), PlayState::Running);
    }
    ASSERT_TRUE(player_.MediaGraph()->WaitForCompletion(4000));

    // 30 frames of each recording, in order, on both screens; the held first picture of the next
    // recording comes at most a frame interval and a little after the last of the one before.
    for (RecordingVideoSink* sink : {&front_, &rear_}) {
        const std::vector<ShownPicture> shown = sink->Shown();
        std::vector<int> frames = FrameNumbers(shown);
        // The first recording's first picture is shown once while stopped and counts once.
        std::vector<int> expected;
        for (std::size_t r = 0; r < paths.size(); ++r)
            for (int f = 0; f < 30; ++f) expected.push_back(f);
        ASSERT_EQ(frames, expected);
        double worst = 0;
        for (std::size_t i = 30; i < shown.size(); i += 30) worst = std::max(worst, shown[i].wall - shown[i - 1].wall);
        EXPECT_LT(worst - 1.0 / 30, 0.030) << "longest step at a boundary, beyond one frame interval: "
                                            << (worst - 1.0 / 30) * 1000 << " ms";
    }
    EXPECT_EQ(sound_.Opens(), 1) << "the sound device stayed open across the boundaries";
    // The sound that was heard covers the recordings without a silent hole at the boundaries:
    // no more than 30 ms of made-up silence between two recordings' sound.
    const auto buffers = sound_.Buffers();
    double longestSilence = 0, silentSince = -1;
    bool started = false;
    for (const auto& b : buffers) {
        if (b.time >= 0) {
            if (started && silentSince >= 0) longestSilence = std::max(longestSilence, b.wall - silentSince);
            started = true;
            silentSince = -1;
        } else if (started && silentSince < 0) {
            silentSince = b.wall;
        }
    }
    EXPECT_LE(longestSilence, 0.030) << longestSilence * 1000 << " ms";
}

TEST_F(StraightThroughTest, ASeekKeepsTheOneBuiltAheadAndAnotherRecordingDropsIt) {
    const std::vector<std::string> paths = MakeTrip(2, 1.0);
    ASSERT_TRUE(player_.OpenRecording(paths[0], 0, -1));
    ASSERT_TRUE(player_.PrepareNext(paths[1], 0, -1));
    ASSERT_EQ(player_.Run(), kSOk);
    player_.SeekMs(200);
    EXPECT_TRUE(player_.HasNext()) << "a seek before the hand-over keeps it";
    ASSERT_TRUE(player_.OpenRecording(paths[1], 0, -1));
    EXPECT_FALSE(player_.HasNext());
    EXPECT_FALSE(player_.PrepareNext(dir / "missing.avi", 0, -1));
    EXPECT_FALSE(player_.HasNext());
    // Playing on to the end without anything built ahead simply ends.
    ASSERT_EQ(player_.Run(), kSOk);
    ASSERT_TRUE(player_.MediaGraph()->WaitForCompletion(4000));
    EXPECT_EQ(Advances(), 0);
    player_.CloseRecording();
    EXPECT_EQ(CMediaGraph::LiveCount(), 0);
}

}  // namespace
}  // namespace kx::test
