// Recordings that FFmpeg's own muxer and encoders wrote play as FFmpeg itself decodes them:
// the picture at each position is FFmpeg's picture of that frame, every frame shows at its own
// time during play and after seeks (also with B-frames), and the sound reaches the device.

#include "ForeignMedia.h"
#include "PlaybackHarness.h"
#include "playback/CPlaybackGraph.h"

using namespace kx;
using namespace kx::test;

namespace {

constexpr int kWait = 5000;
constexpr int kFrames = 2 * kForeignFps;
constexpr double kMinPsnr = 45;

struct Foreign {
    const char* name;
    const char* inputs;  // further ffmpeg inputs besides the marked pictures
    const char* args;    // codecs and options
    bool sound;
    bool fromMp4 = false;  // made as MP4 first, then copied into an AVI with -c copy
};

void PrintTo(const Foreign& f, std::ostream* os) { *os << f.name; }

const char* const kSine = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2";

const Foreign kFiles[] = {
    {"mjpeg_pcm", kSine, "-c:v mjpeg -q:v 2 -c:a pcm_s16le", true},
    {"mpeg4_xvid", "", "-c:v mpeg4 -vtag xvid -q:v 2", false},
    {"h264_mp3", kSine, "-c:v libx264 -bf 0 -g 30 -c:a libmp3lame -b:a 128k", true},
    {"h264_global_header", "", "-c:v libx264 -bf 0 -g 30 -flags +global_header", false},
    {"h264_avc1_from_mp4", kSine, "-c:v libx264 -bf 0 -g 30 -c:a aac", true, true},
    {"h264_bframes", kSine, "-c:v libx264 -bf 3 -g 30 -c:a aac", true},
};

class ForeignFile : public PlaybackTest, public ::testing::WithParamInterface<Foreign> {
protected:
    std::string MakeFile() {
        const Foreign& f = GetParam();
        const std::string avi = dir / (std::string(f.name) + ".avi");
        if (f.fromMp4) {
            const std::string mp4 = dir / (std::string(f.name) + ".mp4");
            EXPECT_TRUE(MakeForeignFile(dir.path(), mp4, f.inputs, std::string(f.args) + " -shortest"));
            EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + mp4 + "' -c copy '" + avi + "' 2>&1").status, 0);
        } else {
            EXPECT_TRUE(MakeForeignFile(dir.path(), avi, f.inputs, std::string(f.args) + " -shortest"));
        }
        return avi;
    }
    void Open(const std::string& path) {
        graph.AttachWindows(&front, &rear);
        graph.AttachSound(&sound);
        ASSERT_TRUE(graph.OpenRecording(path, 0, -1));
        ASSERT_NE(graph.MediaGraph(), nullptr);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
    }

    PacedAudioSink sound;
    RecordingVideoSink front;
    RecordingVideoSink rear;
    CPlaybackGraph graph;
};

TEST_P(ForeignFile, ShowsFfmpegsPictureOfEachFrameAfterSeeksAndDuringPlay) {
    const std::string path = MakeFile();
    const auto reference = FfmpegPictures(path);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kFrames));
    // Where FFmpeg itself shows each picture: the muxer may leave a slot empty.
    const std::vector<int> slots = FfmpegPictureSlots(path);
    ASSERT_EQ(slots.size(), reference.size());
    const int lastSlot = slots.back();
    Open(path);
    EXPECT_EQ(graph.GetVideoPinCount(), 1);
    EXPECT_EQ(graph.GetDurationMs(), static_cast<unsigned>((lastSlot + 1) * 1000 / kForeignFps));
    EXPECT_EQ(graph.MediaGraph()->HasSound(), GetParam().sound);

    // Seeks in the stopped graph, to key frames and to frames far from one, forwards and back.
    for (const int slot : {0, 1, 2, 3, 17, 29, 30, 31, 33, 45, lastSlot, 4}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const int picture = PictureAtSlot(slots, slot);
        ASSERT_GE(picture, 0);
        front.Clear();
        const int ms = slot * 1000 / kForeignFps + 1;
        ASSERT_EQ(graph.SeekMs(ms), 1);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
        ASSERT_FALSE(front.Shown().empty());
        EXPECT_EQ(front.Shown().front().mark.frame, static_cast<std::uint32_t>(picture));
        ChannelImage grabbed;
        ASSERT_TRUE(graph.GrabChannelImage(0, grabbed));
        ASSERT_EQ(grabbed.width, kForeignWidth);
        ASSERT_EQ(grabbed.height, kForeignHeight);
        EXPECT_GE(Psnr(grabbed.pixels, reference[static_cast<std::size_t>(picture)]), kMinPsnr);
    }

    // Played from the start: every picture at the slot of its own frame, in order, to the end.
    ASSERT_EQ(graph.SeekMs(0), 1);
    ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
    front.Clear();
    ASSERT_EQ(graph.Run(), kSOk);
    ASSERT_TRUE(graph.MediaGraph()->WaitForCompletion(kWait));
    const auto shown = front.Shown();
    ASSERT_FALSE(shown.empty());
    int previous = -1;
    for (const ShownPicture& s : shown) {
        ASSERT_TRUE(s.mark.found);
        ASSERT_LT(s.mark.frame, slots.size());
        EXPECT_EQ(slots[s.mark.frame], static_cast<int>(std::lround(s.time * kForeignFps))) << "picture " << s.mark.frame;
        EXPECT_GT(static_cast<int>(s.mark.frame), previous);
        previous = static_cast<int>(s.mark.frame);
    }
    EXPECT_EQ(previous, kFrames - 1);
    EXPECT_GE(shown.size(), static_cast<std::size_t>(kFrames) * 4 / 5);

    if (GetParam().sound) {
        double heard = 0;
        for (const auto& b : sound.Buffers())
            if (b.time >= 0) heard = std::max(heard, b.peak);
        EXPECT_GT(heard, 1000.0) << "the sine reaches the sound device";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFile, ::testing::ValuesIn(kFiles),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
