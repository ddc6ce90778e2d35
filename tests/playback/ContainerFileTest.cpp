// MP4, MOV and Matroska recordings, read through libavformat: the picture at each position is
// FFmpeg's picture of that frame on every channel, every frame shows at its own presentation
// time in play (also with B-frames), the sound reaches the device in step with the pictures,
// a recording on a card plays as one on disk, and damaged or hostile files neither crash nor
// hang the player.

#include "ForeignMedia.h"
#include "PlaybackHarness.h"
#include "playback/CPlaybackGraph.h"
#include "playback/CMediaGraph.h"
#include "playback/RecordingBytes.h"
#include "playback/StreamParseFilter.h"

#include <fstream>
#include <stdexcept>
#include <string_view>
#include <iterator>

using namespace kx;
using namespace kx::test;

namespace {

constexpr int kWait = 8000;
constexpr int kFrames = 2 * kForeignFps;
constexpr double kMinPsnr = 45;

const char* const kSine = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2";
// A second marked picture stream (channel 1, written by MakeContainer into {dir}) and the sine.
const char* const kRearAndSine =
    "-f rawvideo -pix_fmt yuv420p -s 320x180 -r 30 -i '{dir}/marked-rear.yuv' "
    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2";

struct Container {
    const char* name;
    const char* extension;
    const char* inputs;
    const char* args;
    bool sound;
    int channels = 1;
    bool bframes = false;  // the file must hold B-frames (packets out of presentation order)
};

void PrintTo(const Container& c, std::ostream* os) { *os << c.name; }

const Container kFiles[] = {
    {"h264_aac_mp4", "mp4", kSine, "-c:v libx264 -g 30 -c:a aac", true, 1, true},
    {"h264_pcm_mov", "mov", kSine, "-c:v libx264 -g 30 -c:a pcm_s16le", true, 1, true},
    {"h264_open_gop_mp4", "mp4", "", "-c:v libx264 -g 30 -x264-params open-gop=1", false, 1, true},
    {"mpeg4_mp4", "mp4", "", "-c:v mpeg4 -q:v 2 -g 30", false},
    {"h264_mp3_mkv", "mkv", kSine, "-c:v libx264 -g 30 -c:a libmp3lame", true, 1, true},
    {"front_rear_aac_mp4", "mp4", kRearAndSine, "-map 0:v -map 1:v -map 2:a -c:v libx264 -g 30 -c:a aac", true, 2,
     true},
};

const Container& FileNamed(std::string_view name) {
    for (const Container& c : kFiles)
        if (name == c.name) return c;
    throw std::invalid_argument(std::string(name));
}

std::string MakeContainer(const TempDir& dir, const Container& c) {
    const std::string path = dir / (std::string(c.name) + "." + c.extension);
    if (c.channels > 1) {
        EXPECT_TRUE(WriteMarkedFrames(dir / "marked-rear.yuv", kFrames, 1));
    }
    std::string inputs = c.inputs;
    if (const auto at = inputs.find("{dir}"); at != std::string::npos) inputs.replace(at, 5, dir.path());
    EXPECT_TRUE(MakeForeignFile(dir.path(), path, inputs, c.args));
    return path;
}

// Packets stored out of presentation order: the stream has B-frames.
bool StoredOutOfOrder(const std::string& path) {
    const CommandResult r =
        RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 '" + path + "'");
    std::istringstream lines(r.output);
    long long previous = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_of("0123456789") != 0) continue;
        const long long pts = std::stoll(line);
        if (pts < previous) return true;
        previous = pts;
    }
    return false;
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ContainerFile : public PlaybackTest, public ::testing::WithParamInterface<Container> {
protected:
    void Open(const std::string& path, std::uintptr_t context = kDiskContext, std::int32_t locator = kDiskLocator) {
        graph.AttachWindows(&front, &rear);
        graph.AttachSound(&sound);
        ASSERT_TRUE(graph.OpenRecording(path, context, locator));
        ASSERT_NE(graph.MediaGraph(), nullptr);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
    }

    PacedAudioSink sound;
    RecordingVideoSink front;
    RecordingVideoSink rear;
    CPlaybackGraph graph;
};

TEST_P(ContainerFile, ShowsFfmpegsPictureOfEachFrameAfterSeeksAndDuringPlay) {
    const Container& c = GetParam();
    const std::string path = MakeContainer(dir, c);
    if (c.bframes) {
        ASSERT_TRUE(StoredOutOfOrder(path)) << "the file was meant to have B-frames";
    }
    std::vector<std::vector<std::vector<std::uint8_t>>> reference;
    std::vector<std::vector<int>> slots;
    for (int v = 0; v < c.channels; ++v) {
        reference.push_back(FfmpegPictures(path, v));
        slots.push_back(FfmpegPresentationSlots(path, v));
        ASSERT_EQ(reference[v].size(), static_cast<std::size_t>(kFrames));
        ASSERT_EQ(slots[v].size(), reference[v].size());
    }
    const int lastSlot = slots[0].back();
    Open(path);
    EXPECT_EQ(graph.GetVideoPinCount(), c.channels);
    EXPECT_EQ(graph.GetDurationMs(), static_cast<unsigned>((lastSlot + 1) * 1000 / kForeignFps));
    EXPECT_EQ(graph.MediaGraph()->HasSound(), c.sound);
    RecordingVideoSink* windows[] = {&front, &rear};

    // Seeks in the stopped graph: key frames, frames far from one, forwards and back, and past
    // the end (the last picture).
    for (const int slot : {0, 1, 2, 3, 17, 29, 30, 31, 33, 45, lastSlot, 4, lastSlot + 30}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        for (RecordingVideoSink* w : windows) w->Clear();
        ASSERT_EQ(graph.SeekMs(slot * 1000 / kForeignFps + 1), 1);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
        for (int v = 0; v < c.channels; ++v) {
            SCOPED_TRACE("channel " + std::to_string(v));
            // Before its first picture's time (a Matroska muxer may start the pictures late)
            // the channel shows its first picture.
            const int picture = std::max(0, PictureAtSlot(slots[v], slot));
            const auto shown = windows[v]->Shown();
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front().mark.channel, v);
            EXPECT_EQ(shown.front().mark.frame, static_cast<std::uint32_t>(picture));
            ChannelImage grabbed;
            ASSERT_TRUE(graph.GrabChannelImage(v, grabbed));
            ASSERT_EQ(grabbed.width, kForeignWidth);
            ASSERT_EQ(grabbed.height, kForeignHeight);
            EXPECT_GE(Psnr(grabbed.pixels, reference[v][static_cast<std::size_t>(picture)]), kMinPsnr);
        }
    }

    // Played from the start: every picture at the slot of its own frame, in order, to the end.
    ASSERT_EQ(graph.SeekMs(0), 1);
    ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
    for (RecordingVideoSink* w : windows) w->Clear();
    ASSERT_EQ(graph.Run(), kSOk);
    ASSERT_TRUE(graph.MediaGraph()->WaitForCompletion(kWait));
    for (int v = 0; v < c.channels; ++v) {
        SCOPED_TRACE("channel " + std::to_string(v));
        const auto shown = windows[v]->Shown();
        ASSERT_FALSE(shown.empty());
        int previous = -1;
        for (const ShownPicture& s : shown) {
            ASSERT_TRUE(s.mark.found);
            ASSERT_LT(s.mark.frame, slots[v].size());
            EXPECT_EQ(slots[v][s.mark.frame], static_cast<int>(std::lround(s.time * kForeignFps)))
                << "picture " << s.mark.frame;
            EXPECT_GT(static_cast<int>(s.mark.frame), previous);
            previous = static_cast<int>(s.mark.frame);
        }
        EXPECT_EQ(previous, kFrames - 1);
        EXPECT_GE(shown.size(), static_cast<std::size_t>(kFrames) * 4 / 5);
    }

    if (c.sound) {
        // The sine is heard from the recording's start to its end, on the pictures' clock.
        double heard = 0, first = 1e9, last = -1;
        for (const auto& b : sound.Buffers()) {
            if (b.time < 0 || b.peak < 1000.0) continue;
            heard = std::max(heard, b.peak);
            first = std::min(first, b.time);
            last = std::max(last, b.time);
        }
        EXPECT_GT(heard, 1000.0) << "the sine reaches the sound device";
        EXPECT_LT(first, 0.05);
        EXPECT_GT(last, 1.9);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ContainerFile, ::testing::ValuesIn(kFiles),
                         [](const auto& p) { return std::string(p.param.name); });

// Bytes handed out by the card opener: the recording's bytes, read errors from `failFrom` on.
class CardBytes final : public ByteSource {
public:
    CardBytes(std::vector<char> bytes, std::uint64_t failFrom) : bytes_(std::move(bytes)), failFrom_(failFrom) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
        ++reads;
        if (offset >= bytes_.size() || offset >= failFrom_) return 0;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({size, bytes_.size() - offset, failFrom_ - offset}));
        std::memcpy(buffer, bytes_.data() + offset, n);
        return n;
    }
    mutable std::atomic<int> reads{0};

private:
    std::vector<char> bytes_;
    std::uint64_t failFrom_;
};

class ContainerPlayback : public PlaybackTest {
protected:
    ~ContainerPlayback() override { SetCardFileOpener({}); }
    PacedAudioSink sound;
    RecordingVideoSink front;
    RecordingVideoSink rear;
};

// An MP4 with B-frames and sound plays at twice and at half the speed, every picture in order.
TEST_F(ContainerPlayback, PlaysAtRateTwoAndRateHalf) {
    const std::string path = MakeContainer(dir, FileNamed("h264_aac_mp4"));
    for (const float rate : {2.0f, 0.5f}) {
        SCOPED_TRACE(rate);
        CPlaybackGraph graph;
        graph.AttachWindows(&front, &rear);
        graph.AttachSound(&sound);
        front.Clear();
        ASSERT_TRUE(graph.OpenRecording(path, kDiskContext, kDiskLocator));
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
        EXPECT_EQ(graph.SetRate(rate), 1);
        ASSERT_EQ(graph.Run(), kSOk);
        ASSERT_TRUE(graph.MediaGraph()->WaitForCompletion(kWait));
        const auto shown = front.Shown();
        ASSERT_GE(shown.size(), static_cast<std::size_t>(kFrames) * 4 / 5);
        for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].mark.frame, shown[i - 1].mark.frame);
        EXPECT_EQ(shown.back().mark.frame, static_cast<std::uint32_t>(kFrames - 1));
        const double played = shown.back().time - shown[1].time;
        EXPECT_NEAR(shown.back().wall - shown[1].wall, played / rate, 0.1 / rate);
    }
}

TEST_F(ContainerPlayback, PlaysThroughTheCardOpenerAndEndsAtAReadError) {
    const std::string path = MakeContainer(dir, FileNamed("h264_aac_mp4"));
    const std::vector<char> bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 1000u);
    // ffmpeg writes the index (moov) after the media data: a failure at 70% of the file
    // leaves the index whole and cuts the pictures; one at 30% of a file moved to the front
    // loses the index of nothing but the pictures' bytes.
    struct Case {
        const char* name;
        double failAt;  // fraction of the file readable
        bool faststart;
        bool opens;
    };
    const std::string moved = dir / "faststart.mp4";
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + path + "' -c copy -movflags +faststart '" + moved + "' 2>&1").status, 0);
    for (const Case k : {Case{"whole", 1.0, false, true}, Case{"no index", 0.7, false, false},
                         Case{"cut pictures", 0.5, true, true}}) {
        SCOPED_TRACE(k.name);
        const std::vector<char> data = k.faststart ? FileBytes(moved) : bytes;
        const auto failFrom = static_cast<std::uint64_t>(static_cast<double>(data.size()) * k.failAt);
        std::atomic<int> opened{0};
        SetCardFileOpener([&](std::uintptr_t context, std::int32_t locator) -> std::unique_ptr<ByteSource> {
            if (context != 0x5eed || locator != 7) return nullptr;
            ++opened;
            return std::make_unique<CardBytes>(data, failFrom);
        });
        front.Clear();
        CPlaybackGraph graph;
        graph.AttachWindows(&front, &rear);
        graph.AttachSound(&sound);
        ASSERT_EQ(graph.OpenRecording("/NORMAL/clip.mp4", 0x5eed, 7), k.opens);
        EXPECT_EQ(opened.load(), 1);
        if (!k.opens) continue;
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
        EXPECT_EQ(graph.GetDurationMs(), 2000u);
        ASSERT_EQ(graph.SeekMs(1000), 1);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
        front.Clear();
        ASSERT_EQ(graph.SeekMs(0), 1);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
        ASSERT_EQ(graph.Run(), kSOk);
        ASSERT_TRUE(graph.MediaGraph()->WaitForCompletion(kWait));
        const auto shown = front.Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().mark.frame, 0u);
        if (k.failAt < 1.0) {
            EXPECT_LT(shown.back().mark.frame, static_cast<std::uint32_t>(kFrames - 1)) << "the pictures end at the cut";
        } else {
            EXPECT_EQ(shown.back().mark.frame, static_cast<std::uint32_t>(kFrames - 1));
        }
    }
}

// Files that are no recording, or a damaged one, are refused or played as far as they go,
// within the wait: nothing crashes or hangs.
TEST_F(ContainerPlayback, HostileFilesAreRefusedOrPlayedAsFarAsTheyGo) {
    const std::string mp4 = MakeContainer(dir, FileNamed("h264_aac_mp4"));
    const std::string mkv = MakeContainer(dir, FileNamed("h264_mp3_mkv"));
    const std::string moved = dir / "faststart.mp4";  // the index before the media data
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + mp4 + "' -c copy -movflags +faststart '" + moved + "' 2>&1").status, 0);
    const std::vector<char> good = FileBytes(mp4), goodMkv = FileBytes(mkv), indexFirst = FileBytes(moved);
    ASSERT_GT(good.size(), 4096u);
    ASSERT_GT(goodMkv.size(), 4096u);
    const auto scrambled = [](std::vector<char> b, std::size_t from, unsigned seed) {
        for (std::size_t i = from; i < b.size(); i += 7) b[i] = static_cast<char>(b[i] ^ static_cast<char>(seed * 31 + i));
        return b;
    };
    const auto half = [](const std::vector<char>& b) {
        return std::vector<char>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2));
    };
    std::vector<char> boxHeader(20000, '\xff');
    std::memcpy(boxHeader.data(), "\x7f\xff\xff\xff" "ftypisom", 12);  // a box larger than the file
    const std::vector<char> text = {'h', 'e', 'l', 'l', 'o', '\n'};
    enum Opens { kNo, kYes, kEither };
    struct Case {
        const char* name;
        std::vector<char> bytes;
        Opens opens;
    };
    const Case cases[] = {
        {"text", text, kNo},
        {"huge box", boxHeader, kNo},
        {"mp4 cut before its index", half(good), kNo},
        {"scrambled mp4", scrambled(good, 0, 2), kEither},
        {"mp4 with scrambled pictures", scrambled(indexFirst, indexFirst.size() / 2, 1), kYes},
        {"mkv with scrambled pictures", scrambled(goodMkv, goodMkv.size() / 3, 3), kYes},
        {"mkv cut in half", half(goodMkv), kYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCardFileOpener([&](std::uintptr_t, std::int32_t) -> std::unique_ptr<ByteSource> {
            return std::make_unique<CardBytes>(std::vector<char>(c.bytes), UINT64_MAX);
        });
        CPlaybackGraph graph;
        graph.AttachWindows(&front, &rear);
        graph.AttachSound(&sound);
        const bool opened = graph.OpenRecording("clip.mp4", 1, 1);
        if (c.opens != kEither) {
            EXPECT_EQ(opened, c.opens == kYes);
        }
        if (!opened) continue;
        graph.SeekMs(700);
        graph.MediaGraph()->WaitForPictures(kWait);
        graph.SeekMs(0);
        graph.MediaGraph()->WaitForPictures(kWait);
        ASSERT_EQ(graph.Run(), kSOk);
        EXPECT_TRUE(graph.MediaGraph()->WaitForCompletion(kWait)) << "plays to its end";
    }
    // The text is refused by the parse stage as no recording.
    StreamParseFilter parse;
    ASSERT_EQ(parse.SetSource(1, 1), kSOk);
    SetCardFileOpener([&](std::uintptr_t, std::int32_t) -> std::unique_ptr<ByteSource> {
        return std::make_unique<CardBytes>(std::vector<char>(text), UINT64_MAX);
    });
    EXPECT_EQ(parse.Load("clip.mp4"), kVfwInvalidFileFormat);
}

}  // namespace
