// kx480-tool info and frame: what the player reports about a recording, and the picture it
// grabs, read back from the saved file by its frame mark.

#include "ForeignMedia.h"
#include "OdmlAvi.h"
#include "RunCommand.h"
#include "TempDir.h"
#include "playback/FfmpegPtr.h"
#include "sim/CameraSimulator.h"
#include "sim/FrameMark.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

using namespace kx;
using namespace kx::test;

namespace {

CommandResult Tool(const std::string& args) {
    return RunCommand(std::string(KX_TOOL_PATH) + " " + args + " 2>/dev/null");
}

// The frame mark of a saved picture: the file is decoded and turned into gray.
sim::FrameMark MarkOfSavedPicture(const std::string& path, AVCodecID codecId) {
    const std::string bytes = ReadFileBytes(path);
    const AVCodec* codec = avcodec_find_decoder(codecId);
    CodecContextPtr context(avcodec_alloc_context3(codec));
    PacketPtr packet = MakePacket();
    FramePtr frame = MakeFrame();
    if (bytes.empty() || avcodec_open2(context.get(), codec, nullptr) < 0 ||
        av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0)
        return {};
    std::memcpy(packet->data, bytes.data(), bytes.size());
    if (avcodec_send_packet(context.get(), packet.get()) < 0 || avcodec_receive_frame(context.get(), frame.get()) < 0)
        return {};
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(frame->width) * frame->height);
    SwsContextPtr toGray(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                        frame->width, frame->height, AV_PIX_FMT_GRAY8, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr));
    std::uint8_t* out[4] = {gray.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {frame->width, 0, 0, 0};
    sws_scale(toGray.get(), frame->data, frame->linesize, 0, frame->height, out, stride);
    return sim::ReadFrameMark(gray.data(), frame->width, frame->width, frame->height);
}

class PlaybackToolTest : public ::testing::Test {
protected:
    std::string Make(const std::string& name, int channels, sim::AudioKind audio) {
        sim::SimOptions o;
        o.channels = channels;
        o.audio = audio;
        o.seconds = 2;
        const auto r = sim::GenerateRecording(dir / name, o);
        EXPECT_TRUE(r.ok) << r.error;
        return r.path;
    }
    TempDir dir;
};

TEST_F(PlaybackToolTest, InfoPrintsWhatThePlayerFinds) {
    struct Case {
        int channels;
        sim::AudioKind audio;
        std::string expected;
    };
    const Case cases[] = {
        {2, sim::AudioKind::Aac,
         "video_pins=2\naudio_pins=1\nduration_ms=2000\nframes_0=60\nframes_1=60\naudio=aac,22050,1\n"
         "state=complete\nindex=idx1\ntext_packets=22\ngps_fixes=2\ngsensor_samples=20\n"},
        {1, sim::AudioKind::Pcm,
         "video_pins=1\naudio_pins=1001\nduration_ms=2000\nframes_0=60\naudio=pcm,22050,1\n"
         "state=complete\nindex=idx1\ntext_packets=22\ngps_fixes=2\ngsensor_samples=20\n"},
        {1, sim::AudioKind::None,
         "video_pins=1\naudio_pins=0\nduration_ms=2000\nframes_0=60\naudio=none\n"
         "state=complete\nindex=idx1\ntext_packets=22\ngps_fixes=2\ngsensor_samples=20\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = Make("r" + std::to_string(n++) + ".avi", c.channels, c.audio);
        const CommandResult r = Tool("info " + path);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "file=" + path + "\n" + c.expected);
    }
    EXPECT_EQ(Tool("info " + dir / "missing.avi").status, 2);
    EXPECT_EQ(Tool("info").status, 1);
}

// An OpenDML file of four RIFF parts: the frames, length and telemetry of every part.
TEST_F(PlaybackToolTest, InfoCountsEveryPartOfAnOpenDmlFile) {
    const OdmlAvi file = BuildOdmlAvi({4, 7, 10, true});
    const std::string path = dir / "odml.avi";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                static_cast<std::streamsize>(file.bytes.size()));
    const CommandResult r = Tool("info " + path);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("\nduration_ms=2800\nframes_0=28\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nindex=odml\ntext_packets=28\n"), std::string::npos) << r.output;
}

TEST_F(PlaybackToolTest, FrameSavesThePictureAtThePosition) {
    const std::string path = Make("r.avi", 2, sim::AudioKind::Aac);
    struct Case {
        std::string options;
        std::string out;
        AVCodecID codec;
        int channel;
        std::uint32_t frame;
        bool mirrored;
    };
    const Case cases[] = {
        {"--at 1234", "a.png", AV_CODEC_ID_PNG, 0, 37, false},
        {"--at 500 --channel 1 --mirror", "b.jpg", AV_CODEC_ID_MJPEG, 1, 15, true},
        {"--at 1999 --brightness 80", "c.png", AV_CODEC_ID_PNG, 0, 59, false},
    };
    for (const Case& c : cases) {
        const CommandResult r = Tool("frame " + path + " " + c.options + " -o " + dir / c.out);
        ASSERT_EQ(r.status, 0) << c.options;
        const sim::FrameMark mark = MarkOfSavedPicture(dir / c.out, c.codec);
        ASSERT_TRUE(mark.found) << c.options;
        EXPECT_EQ(mark.channel, c.channel) << c.options;
        EXPECT_EQ(mark.frame, c.frame) << c.options;
        EXPECT_EQ(mark.mirrored, c.mirrored) << c.options;
    }
}

// MP4 and MOV files (B-frames, read through libavformat): info names the container, and frame
// saves the picture of the frame at the position.
TEST_F(PlaybackToolTest, InfoAndFrameReadMp4AndMov) {
    struct Case {
        std::string name;
        std::string inputs;
        std::string args;
        std::string expected;
    };
    const std::string tail = "text_packets=0\ngps_fixes=0\ngsensor_samples=0\n";
    const Case cases[] = {
        {"a.mp4", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2", "-c:v libx264 -g 30 -c:a aac",
         "video_pins=1\naudio_pins=1\nduration_ms=2000\nframes_0=60\naudio=aac,44100,1\n"
         "container=mov,mp4,m4a,3gp,3g2,mj2\n" + tail},
        {"b.mov", "", "-c:v libx264 -g 30",
         "video_pins=1\naudio_pins=0\nduration_ms=2000\nframes_0=60\naudio=none\n"
         "container=mov,mp4,m4a,3gp,3g2,mj2\n" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_TRUE(MakeForeignFile(dir.path(), path, c.inputs, c.args));
        const CommandResult info = Tool("info " + path);
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.output, "file=" + path + "\n" + c.expected);
        for (const auto& [at, frame] : {std::pair{1234, 37u}, std::pair{0, 0u}, std::pair{1999, 59u}}) {
            const std::string out = dir / (c.name + std::to_string(at) + ".png");
            ASSERT_EQ(Tool("frame " + path + " --at " + std::to_string(at) + " -o " + out).status, 0) << at;
            const sim::FrameMark mark = MarkOfSavedPicture(out, AV_CODEC_ID_PNG);
            ASSERT_TRUE(mark.found) << at;
            EXPECT_EQ(mark.frame, frame) << at;
        }
    }
    WriteFileBytes(dir / "text.mp4", "hello\n");
    EXPECT_EQ(Tool("info " + dir / "text.mp4").status, 2);
}

// A grab of a picture whose width is no multiple of 8 keeps its right-hand columns: they match
// FFmpeg's own decode of the same frame.
TEST_F(PlaybackToolTest, FrameKeepsTheRightColumnsOfEveryWidth) {
    for (const int width : {854, 642, 1366, 640}) {
        SCOPED_TRACE(width);
        const std::string size = std::to_string(width) + "x96";
        const std::string path = dir / ("w" + std::to_string(width) + ".avi");
        ASSERT_EQ(Tool("gen " + path + " --channels 1 --audio none --seconds 1.2 --size " + size).status, 0);
        const std::string png = dir / "grab.png";
        ASSERT_EQ(Tool("frame " + path + " --at 1000 -o " + png).status, 0);
        const sim::FrameMark mark = MarkOfSavedPicture(png, AV_CODEC_ID_PNG);
        ASSERT_TRUE(mark.found);

        const std::string grabRgb = dir / "grab.rgb", refRgb = dir / "ref.rgb";
        ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + png + " -f rawvideo -pix_fmt rgb24 " + grabRgb).status, 0);
        ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + path + " -map 0:v:0 -vf 'select=eq(n\\," +
                             std::to_string(mark.frame) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 " + refRgb)
                      .status,
                  0);
        const std::string grab = ReadFileBytes(grabRgb), ref = ReadFileBytes(refRgb);
        const std::size_t row = static_cast<std::size_t>(width) * 3;
        ASSERT_EQ(ref.size(), row * 96);
        ASSERT_EQ(grab.size(), ref.size());
        // Per column, the mean difference of the last 16 columns.
        for (int x = width - 16; x < width; ++x) {
            double diff = 0, level = 0;
            for (std::size_t y = 0; y < 96; ++y)
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::size_t at = y * row + static_cast<std::size_t>(x) * 3 + c;
                    diff += std::abs(static_cast<unsigned char>(grab[at]) - static_cast<unsigned char>(ref[at]));
                    level += static_cast<unsigned char>(ref[at]);
                }
            EXPECT_LT(diff / (96 * 3), 6.0) << "column " << x;
            EXPECT_GT(level / (96 * 3), 20.0) << "column " << x << " is dark in FFmpeg's decode too";
        }
    }
}

TEST_F(PlaybackToolTest, FrameFailsWithAReason) {
    const std::string one = Make("one.avi", 1, sim::AudioKind::None);
    EXPECT_EQ(Tool("frame " + dir / "missing.avi" + " --at 0 -o " + dir / "x.png").status, 2);
    for (const std::string& args : {"frame " + one + " --at 0 --channel 1 -o " + dir / "x.png",
                                   "frame " + one + " --at 0 -o " + dir / "x.bmp", "frame " + one + " --at 0",
                                   "frame " + one + " -o " + dir / "x.png",
                                   "frame " + one + " --at 0 --brightness 300 -o " + dir / "x.png"}) {
        EXPECT_EQ(Tool(args).status, 1) << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

}  // namespace
