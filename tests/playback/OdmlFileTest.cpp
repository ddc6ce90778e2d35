// A recording over 1 GiB as FFmpeg's AVI muxer writes it (OpenDML: a "RIFF AVIX" part after the
// first, a super index per stream pointing at "ix##" chunks, the total frame count in "dmlh"):
// its length and frame count are FFmpeg's, seeks into the second part show FFmpeg's picture of
// that frame, and play runs across the part boundary frame by frame.
//
// The file is made of the marked 320x180 pictures (stream 0, MJPEG) and a filler stream of
// large raw pictures (stream 1) that takes the file past 1 GiB in a few seconds; TempDir
// removes it afterwards. A small OpenDML file built in memory with four parts checks each way
// the chunk index is found.

#include "ForeignMedia.h"
#include "OdmlAvi.h"
#include "PlaybackHarness.h"
#include "playback/CPlaybackGraph.h"
#include "playback/StreamParseFilter.h"

#include <filesystem>
#include <fstream>

using namespace kx;
using namespace kx::test;

namespace {

constexpr int kWait = 10000;
constexpr int kFrames = 3 * kForeignFps;
constexpr double kMinPsnr = 45;
constexpr std::uint64_t kOneGiB = std::uint64_t{1} << 30;

class OdmlFile : public PlaybackTest {
protected:
    static void SetUpTestSuite() {
        big_ = new TempDir;
        path_ = *big_ / "large.avi";
        const auto start = std::chrono::steady_clock::now();
        made_ = MakeForeignFile(big_->path(), path_,
                                "-f lavfi -i color=gray:s=3840x2160:r=16:d=3",
                                "-map 0 -map 1 -c:v:0 mjpeg -q:v 2 -c:v:1 rawvideo -pix_fmt:v:1 bgr24", kFrames);
        std::fprintf(stderr, "made the OpenDML file in %.1f s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (made_) {
            reference_ = new std::vector<std::vector<std::uint8_t>>(FfmpegPictures(path_));
            slots_ = new std::vector<int>(FfmpegPictureSlots(path_));
            std::filesystem::remove(path_ + ".bgra");
        }
    }
    static void TearDownTestSuite() {
        delete reference_;
        delete slots_;
        delete big_;
        reference_ = nullptr;
        slots_ = nullptr;
        big_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(made_);
        ASSERT_GT(std::filesystem::file_size(path_), kOneGiB);
        ASSERT_EQ(reference_->size(), static_cast<std::size_t>(kFrames));
        ASSERT_EQ(slots_->size(), reference_->size());
    }
    // Only the marked stream gets a window: the filler stream is not decoded.
    void Open() {
        graph.AttachWindows({&front, nullptr, nullptr, nullptr}, 1);
        graph.AttachSound(&sound);
        ASSERT_TRUE(graph.OpenRecording(path_, 0, -1));
        ASSERT_NE(graph.MediaGraph(), nullptr);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
    }
    // The first frame of stream 0 that lies in the second RIFF part.
    static int FirstFrameOfPartTwo(const StreamParseFilter& parse) {
        const auto& lists = parse.FileInfo().moviLists;
        const auto& positions = parse.Index().StreamChunks(0);
        for (std::size_t k = 0; k < positions.size(); ++k)
            if (parse.Index().Chunks()[positions[k]].offset > lists.at(1).fourccOffset) return static_cast<int>(k);
        return -1;
    }

    static inline TempDir* big_ = nullptr;
    static inline std::string path_;
    static inline bool made_ = false;
    static inline std::vector<std::vector<std::uint8_t>>* reference_ = nullptr;
    static inline std::vector<int>* slots_ = nullptr;

    PacedAudioSink sound;
    RecordingVideoSink front;
    CPlaybackGraph graph;
};

TEST_F(OdmlFile, LengthAndFrameCountsAreFfmpegsFromTheIndexesOfEveryPart) {
    StreamParseFilter parse;
    ASSERT_EQ(parse.Load(path_), kSOk);
    const AviFileInfo& info = parse.FileInfo();
    ASSERT_EQ(info.moviLists.size(), 2u);
    EXPECT_EQ(info.moviLists[0].fourccOffset, info.moviFourccOffset);
    EXPECT_GT(info.moviLists[1].fourccOffset, kOneGiB);
    EXPECT_EQ(info.odmlTotalFrames, std::optional<std::uint32_t>(kFrames));
    EXPECT_EQ(parse.Index().Source(), IndexSource::OpenDml);

    const CommandResult probe = RunCommand("ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" + path_ + "'");
    std::istringstream counts(probe.output);
    std::vector<std::uint64_t> ffprobeCounts;
    for (std::string line; std::getline(counts, line);)
        if (!line.empty()) ffprobeCounts.push_back(std::stoull(line));
    ASSERT_EQ(ffprobeCounts.size(), 2u) << probe.output;
    ASSERT_EQ(parse.Pins().size(), 2u);
    EXPECT_EQ(parse.Pins()[0].chunks, ffprobeCounts[0]);
    EXPECT_EQ(parse.Pins()[1].chunks, ffprobeCounts[1]);
    EXPECT_EQ(parse.VideoDuration(), std::int64_t{slots_->back() + 1} * 10'000'000 / kForeignFps);
    EXPECT_GT(FirstFrameOfPartTwo(parse), 0);
}

TEST_F(OdmlFile, SeeksIntoTheSecondPartShowFfmpegsPictureAndPlayCrossesThePartBoundary) {
    Open();
    EXPECT_EQ(graph.GetDurationMs(), static_cast<unsigned>((slots_->back() + 1) * 1000 / kForeignFps));
    const int boundary = FirstFrameOfPartTwo(*graph.MediaGraph()->ParseFilter());
    ASSERT_GT(boundary, 1);
    ASSERT_LT(boundary, kFrames - 2);

    // Into the second part, back into the first, to the last frame and to the frames either
    // side of the boundary.
    for (const int slot : {boundary + 1, 3, kFrames - 1, boundary, boundary - 1, (boundary + kFrames) / 2}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const int picture = PictureAtSlot(*slots_, slot);
        ASSERT_GE(picture, 0);
        front.Clear();
        ASSERT_EQ(graph.SeekMs(slot * 1000 / kForeignFps + 1), 1);
        ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
        ASSERT_FALSE(front.Shown().empty());
        EXPECT_EQ(front.Shown().front().mark.frame, static_cast<std::uint32_t>(picture));
        ChannelImage grabbed;
        ASSERT_TRUE(graph.GrabChannelImage(0, grabbed));
        ASSERT_EQ(grabbed.width, kForeignWidth);
        ASSERT_EQ(grabbed.height, kForeignHeight);
        EXPECT_GE(Psnr(grabbed.pixels, (*reference_)[static_cast<std::size_t>(picture)]), kMinPsnr);
    }

    // Played from a few frames before the boundary: every frame after the one shown at the
    // start, at its own time, in order, to the end.
    const int from = boundary - 6;
    front.Clear();
    ASSERT_EQ(graph.SeekMs(from * 1000 / kForeignFps + 1), 1);
    ASSERT_TRUE(graph.MediaGraph()->WaitForPictures(kWait));
    ASSERT_FALSE(front.Shown().empty());
    ASSERT_EQ(front.Shown().back().mark.frame, static_cast<std::uint32_t>(from));
    front.Clear();
    ASSERT_EQ(graph.Run(), kSOk);
    ASSERT_TRUE(graph.MediaGraph()->WaitForCompletion(kWait));
    std::vector<std::uint32_t> frames;
    for (const ShownPicture& s : front.Shown()) {
        ASSERT_TRUE(s.mark.found);
        ASSERT_LT(s.mark.frame, slots_->size());
        EXPECT_EQ((*slots_)[s.mark.frame], static_cast<int>(std::lround(s.time * kForeignFps))) << "picture " << s.mark.frame;
        frames.push_back(s.mark.frame);
    }
    // The picture on the screen when play starts may be shown again first.
    if (!frames.empty() && frames.front() == static_cast<std::uint32_t>(from)) frames.erase(frames.begin());
    std::vector<std::uint32_t> every;
    for (int k = from + 1; k < kFrames; ++k) every.push_back(static_cast<std::uint32_t>(k));
    EXPECT_EQ(frames, every);
}

// The chunk index of a small OpenDML file: from its OpenDML indexes, from idx1 and a walk of the
// later parts when one of them is damaged, from a walk of every part without idx1: the same
// frames, times and key frames each way, the parts' "ix##" chunks stepped over.
TEST(OdmlParse, EveryIndexSourceGivesEveryFrameOfEveryPart) {
    struct Case {
        const char* name;
        bool idx1;
        bool breakVideoIndex;
        IndexSource source;
    };
    const Case cases[] = {
        {"odml", true, false, IndexSource::OpenDml},
        {"idx1 and a walk", true, true, IndexSource::Idx1},
        {"walk", false, true, IndexSource::Walk},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdmlAvi file = BuildOdmlAvi({4, 7, 10, c.idx1});
        if (c.breakVideoIndex) WriteLE32(file.bytes.data() + file.standardIndex[0][2] + 12, 0xFFFFFFFFu);
        const std::string path = dir / (std::string(c.name) + ".avi");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                    static_cast<std::streamsize>(file.bytes.size()));
        StreamParseFilter parse;
        ASSERT_EQ(parse.Load(path), kSOk);
        EXPECT_EQ(parse.Index().Source(), c.source);
        const auto& positions = parse.Index().StreamChunks(0);
        ASSERT_EQ(positions.size(), file.frameOffsets.size());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const MoviChunk& chunk = parse.Index().Chunks()[positions[k]];
            EXPECT_EQ(chunk.offset, file.frameOffsets[k]) << k;
            EXPECT_EQ(chunk.size, file.frameSizes[k]) << k;
            EXPECT_EQ(chunk.start, static_cast<std::int64_t>(k)) << k;
            EXPECT_EQ(chunk.key, file.keyFrames[k]) << k;
        }
        EXPECT_EQ(parse.VideoDuration(), 28 * 1'000'000);  // 28 frames of 100 ms

        // The telemetry of the last part, through the parse stage.
        std::uint8_t buffer[64];
        std::uint32_t length = sizeof buffer, time = 0;
        std::size_t packets = 0;
        WrittenPacket last;
        while (parse.NextTextPacket(buffer, length, time) == kTextPacketDelivered) {
            last = {std::string(reinterpret_cast<char*>(buffer), length), time};
            ++packets;
            length = sizeof buffer;
        }
        EXPECT_EQ(packets, file.packets.size());
        EXPECT_EQ(last.bytes, file.packets.back().bytes);
        EXPECT_EQ(last.time, file.packets.back().time);
    }
}

}  // namespace
