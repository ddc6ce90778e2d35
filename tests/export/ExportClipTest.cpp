// Evidence clips of recordings the simulator writes, read back with FFmpeg: which pictures the
// clip shows (by their frame marks), whether they were copied, its sound and track files, and
// that a failed or cancelled export leaves nothing behind.

#include "ForeignMedia.h"
#include "RecordingProbe.h"
#include "RunCommand.h"
#include "TempDir.h"
#include "export/ClipRecording.h"
#include "export/ExportClip.h"
#include "export/H264Units.h"
#include "export/Mp4Output.h"
#include "sim/CameraSimulator.h"
#include "sim/FrameMark.h"
#include "telemetry/TelemetryLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace kx;
using namespace kx::clip;
using namespace kx::test;

namespace {

constexpr int kFps = 10;  // key frames every 10 pictures
constexpr double kFrameMs = 1000.0 / kFps;

// Two back-to-back 3 s two-channel recordings with AAC, one with PCM sound and one channel,
// one two-channel recording without sound.
class ExportClipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        a_ = Make("2024-03-07 09:05:00", 2, sim::AudioKind::Aac, 1);
        b_ = Make("2024-03-07 09:05:03", 2, sim::AudioKind::Aac, 2);
        pcm_ = Make("2024-03-07 09:10:00", 1, sim::AudioKind::Pcm, 3);
        silent_ = Make("2024-03-07 09:05:03", 2, sim::AudioKind::None, 4, "EVT");
    }
    static void TearDownTestSuite() { delete dir_; }

    static std::string Make(const std::string& start, int channels, sim::AudioKind audio, int seed,
                            const std::string& kind = "REC") {
        sim::SimOptions o;
        o.channels = channels;
        o.audio = audio;
        o.seconds = 3;
        o.fps = kFps;
        o.start = start;
        o.seed = static_cast<std::uint64_t>(seed);
        o.kind = kind;
        const auto r = sim::GenerateRecording(dir_->path(), o);
        EXPECT_TRUE(r.ok) << r.error;
        return r.path;
    }

    ClipRequest Request(std::vector<std::string> files, std::int64_t from, std::int64_t to,
                        ClipLayout layout = ClipLayout::Front) {
        ClipRequest r;
        r.recordings = std::move(files);
        r.fromMs = from;
        r.toMs = to;
        r.layout = layout;
        r.output = out_ / "clip.mp4";
        return r;
    }

    static TempDir* dir_;
    static std::string a_, b_, pcm_, silent_;
    TempDir out_;
};

TempDir* ExportClipTest::dir_ = nullptr;
std::string ExportClipTest::a_, ExportClipTest::b_, ExportClipTest::pcm_, ExportClipTest::silent_;

// The frame mark of a picture, or of its left or right half.
sim::FrameMark MarkOf(const Picture& p, int x = 0, int width = 0) {
    return sim::ReadFrameMark(p.y.data() + x, p.width, width ? width : p.width, p.height);
}

struct ClipFile {
    double seconds = 0;
    std::vector<AVCodecID> codecs;
    std::vector<Bytes> videoPackets;
};

ClipFile ReadClip(const std::string& path) {
    ClipFile c;
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return c;
    avformat_find_stream_info(f, nullptr);
    c.seconds = static_cast<double>(f->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < f->nb_streams; ++i) c.codecs.push_back(f->streams[i]->codecpar->codec_id);
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(f, p) >= 0) {
        if (f->streams[p->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            c.videoPackets.emplace_back(p->data, p->data + p->size);
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&f);
    return c;
}

// A camera chunk (Annex B, 4-byte start codes) as MP4 stores it: each start code replaced by
// the unit's length.
Bytes AsLengthPrefixed(const Bytes& annexB) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 4 <= annexB.size(); ++i)
        if (annexB[i] == 0 && annexB[i + 1] == 0 && annexB[i + 2] == 0 && annexB[i + 3] == 1) starts.push_back(i);
    Bytes out = annexB;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : annexB.size();
        const auto n = static_cast<std::uint32_t>(end - starts[k] - 4);
        for (int b = 0; b < 4; ++b) out[starts[k] + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(n >> (24 - 8 * b));
    }
    return out;
}

// The names of an MP4 file's top-level boxes, in order.
std::vector<std::string> TopBoxes(const Bytes& file) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::uint64_t size = std::uint64_t(file[at]) << 24 | std::uint64_t(file[at + 1]) << 16 |
                                   std::uint64_t(file[at + 2]) << 8 | file[at + 3];
        names.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (size < 8) break;
        at += size;
    }
    return names;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A front clip from the middle of a key frame interval: the pictures up to the next key frame
// are encoded, the rest are the camera's chunks byte for byte, and the clip shows exactly the
// range's pictures.
TEST_F(ExportClipTest, FrontClipCopiesFromTheFirstKeyFrameAfterTheInPoint) {
    const ClipRequest request = Request({a_}, 1250, 2750);
    const ClipResult result = ExportClip(request);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_TRUE(result.copied);
    EXPECT_EQ(result.encodedFrames, 8) << "pictures 12 to 19";
    EXPECT_TRUE(result.sound);
    EXPECT_EQ(result.written, std::vector<std::string>{request.output});
    EXPECT_DOUBLE_EQ(result.startMs, 1200);
    EXPECT_DOUBLE_EQ(result.lengthMs, 1600);

    const ClipFile clip = ReadClip(request.output);
    EXPECT_EQ(clip.codecs, (std::vector<AVCodecID>{AV_CODEC_ID_H264, AV_CODEC_ID_AAC}));
    EXPECT_NEAR(clip.seconds, 1.5, kFrameMs / 1000 + 1e-3);
    const auto streams = Decode(request.output);
    ASSERT_EQ(streams.size(), 2u);
    ASSERT_EQ(streams[0].pictures.size(), 16u);
    for (std::size_t n = 0; n < 16; ++n) {
        const sim::FrameMark mark = MarkOf(streams[0].pictures[n]);
        ASSERT_TRUE(mark.found) << n;
        EXPECT_EQ(mark.channel, 0);
        EXPECT_EQ(mark.frame, 12 + n);
    }
    EXPECT_GT(streams[1].Rms(), 0.01) << "engine sound";

    const Riff riff = Walk(ReadAll(a_));
    const auto source = riff.Of("00dc");
    ASSERT_EQ(clip.videoPackets.size(), 16u);
    for (std::size_t k = 20; k < 28; ++k)
        EXPECT_EQ(clip.videoPackets[k - 12], AsLengthPrefixed(source[k]->data)) << "picture " << k << " is copied";
    EXPECT_NE(clip.videoPackets[0], AsLengthPrefixed(source[12]->data)) << "picture 12 is encoded again";
    // The index in front of the media data, written there in one pass: room kept for it.
    EXPECT_EQ(TopBoxes(ReadAll(request.output)), (std::vector<std::string>{"ftyp", "moov", "free", "free", "mdat"}));
}

// The room kept for the index, and what happens when more packets come than were told: the
// index then follows the media data and the room is a box readers skip. Either way FFmpeg
// reads every picture without a message.
TEST_F(ExportClipTest, TheIndexGoesInFrontOrAfterTooManyPackets) {
    const Riff riff = Walk(ReadAll(a_));
    const auto chunks = riff.Of("00dc");
    ASSERT_EQ(chunks.size(), 30u);
    struct Case {
        std::int64_t told;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {30, {"ftyp", "moov", "free", "free", "mdat"}},
        {0, {"ftyp", "moov", "free", "mdat"}},  // not told: moved to the front at the end
        {2, {"ftyp", "free", "free", "mdat", "moov"}},
    };
    for (const Case& c : cases) {
        const std::string path = out_ / ("told" + std::to_string(c.told) + ".mp4");
        Mp4Output out;
        std::string error;
        ASSERT_TRUE(out.Create(path, error)) << error;
        const int video = out.AddVideo(static_cast<int>(riff.main.width), static_cast<int>(riff.main.height),
                                       AVRational{1, kFps}, AVRational{kFps, 1});
        ASSERT_GE(video, 0);
        const Bytes sets = ParameterSetsOf(chunks[0]->data.data(), chunks[0]->data.size());
        out.SetConfig(video, sets.data(), sets.size());
        out.ReserveIndex(c.told);
        PacketPtr packet = MakePacket();
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(chunks[k]->data.size())), 0);
            std::memcpy(packet->data, chunks[k]->data.data(), chunks[k]->data.size());
            packet->pts = packet->dts = static_cast<std::int64_t>(k);
            packet->duration = 1;
            if (k % kFps == 0) packet->flags |= AV_PKT_FLAG_KEY;
            ASSERT_TRUE(out.Write(*packet, video, error)) << error;
            av_packet_unref(packet.get());
        }
        ASSERT_TRUE(out.Finish(error)) << error;
        EXPECT_EQ(TopBoxes(ReadAll(path)), c.boxes) << "told " << c.told;
        const auto check = RunCommand("ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1");
        EXPECT_EQ(check.status, 0) << c.told;
        EXPECT_EQ(check.output, "") << c.told;
        const auto streams = Decode(path);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].pictures.size(), 30u) << "told " << c.told;
    }
}

// Every layout across the boundary of two recordings: the pictures of both, in order, each
// layout showing its channels where it puts them.
TEST_F(ExportClipTest, LayoutsShowTheirChannelsAcrossTwoRecordings) {
    struct Case {
        ClipLayout layout;
        int width;
        bool copied;
    };
    const Case cases[] = {{ClipLayout::Front, 320, true},
                          {ClipLayout::Rear, 320, true},
                          {ClipLayout::SideBySide, 640, false},
                          {ClipLayout::RearInset, 320, false}};
    const std::uint32_t expected[] = {25, 26, 27, 28, 29, 0, 1, 2, 3, 4};
    for (const Case& c : cases) {
        const char* name = LayoutName(c.layout);
        const ClipRequest request = Request({a_, b_}, 2500, 3500, c.layout);
        const ClipResult result = ExportClip(request);
        ASSERT_TRUE(result.ok()) << name << ": " << result.error;
        EXPECT_EQ(result.copied, c.copied) << name;
        EXPECT_EQ(result.encodedFrames, c.copied ? 5 : 10) << name;
        const auto streams = Decode(request.output);
        ASSERT_EQ(streams.size(), 2u) << name;
        EXPECT_EQ(streams[0].width, c.width) << name;
        EXPECT_EQ(streams[0].height, 180) << name;
        ASSERT_EQ(streams[0].pictures.size(), 10u) << name;
        for (std::size_t n = 0; n < 10; ++n) {
            const Picture& p = streams[0].pictures[n];
            const sim::FrameMark main = MarkOf(p, 0, c.layout == ClipLayout::SideBySide ? 320 : 0);
            ASSERT_TRUE(main.found) << name << " #" << n;
            EXPECT_EQ(main.frame, expected[n]) << name << " #" << n;
            EXPECT_EQ(main.channel, c.layout == ClipLayout::Rear ? 1 : 0) << name << " #" << n;
            if (c.layout == ClipLayout::SideBySide) {
                const sim::FrameMark rear = MarkOf(p, 320, 320);
                ASSERT_TRUE(rear.found) << n;
                EXPECT_EQ(rear.channel, 1);
                EXPECT_EQ(rear.frame, expected[n]);
            }
        }
        EXPECT_NEAR(ReadClip(request.output).seconds, 1.0, kFrameMs / 1000 + 1e-3) << name;
    }
}

// The inset: the lower right corner shows the rear picture, a third of the size.
TEST_F(ExportClipTest, InsetCornerShowsTheRearPicture) {
    const ClipRequest inset = Request({a_}, 1000, 1300, ClipLayout::RearInset);
    ASSERT_TRUE(ExportClip(inset).ok());
    ClipRequest rear = Request({a_}, 1000, 1300, ClipLayout::Rear);
    rear.output = out_ / "rear.mp4";
    ASSERT_TRUE(ExportClip(rear).ok());
    const auto insetPictures = Decode(inset.output)[0].pictures;
    const auto rearPictures = Decode(rear.output)[0].pictures;
    ASSERT_EQ(insetPictures.size(), 3u);
    ASSERT_EQ(rearPictures.size(), 3u);
    // Luma of the corner against the rear picture shrunk to a third (mean of 3x3 blocks).
    const Picture& in = insetPictures[1];
    const Picture& r = rearPictures[1];
    const int x0 = 320 - 106 - 6, y0 = 180 - 60 - 6;
    double difference = 0;
    int n = 0;
    for (int y = 2; y < 58; y += 4) {
        for (int x = 2; x < 104; x += 4) {
            int sum = 0;
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    sum += r.y[static_cast<std::size_t>((y * 3 + dy) * 320 + x * 3 + dx)];
            difference += std::abs(in.y[static_cast<std::size_t>((y0 + y) * 320 + x0 + x)] - sum / 9.0);
            ++n;
        }
    }
    EXPECT_LT(difference / n, 12.0);
}

// The overlay changes the lower left corner and leaves the rest of the picture alone.
TEST_F(ExportClipTest, OverlayDrawsTheLineAtTheLowerLeft) {
    ClipRequest plain = Request({a_}, 1000, 2000);
    plain.output = out_ / "plain.mp4";
    ClipRequest overlay = Request({a_}, 1000, 2000);
    overlay.overlay = true;
    ASSERT_TRUE(ExportClip(plain).ok());
    const ClipResult result = ExportClip(overlay);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_FALSE(result.copied);
    const auto a = Decode(plain.output)[0].pictures;
    const auto b = Decode(overlay.output)[0].pictures;
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    const auto meanDifference = [](const Picture& p, const Picture& q, int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += std::abs(p.y[static_cast<std::size_t>(y * p.width + x)] - q.y[static_cast<std::size_t>(y * q.width + x)]);
        return sum / ((x1 - x0) * (y1 - y0));
    };
    for (std::size_t n = 0; n < 10; ++n) {
        EXPECT_GT(meanDifference(a[n], b[n], 4, 168, 200, 178), 20.0) << n << ": the text on its box";
        EXPECT_LT(meanDifference(a[n], b[n], 0, 0, 320, 140), 4.0) << n << ": the rest as it was";
        EXPECT_EQ(MarkOf(b[n]).frame, 10 + n);
    }
}

TEST_F(ExportClipTest, SoundIsCopiedEncodedOrLeftOut) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::int64_t from, to;
        bool sound;
        bool expectSound;
        bool warning;
    };
    const Case cases[] = {
        {"AAC copied", {a_}, 1000, 2000, true, true, false},
        {"AAC across two recordings", {a_, b_}, 2500, 3500, true, true, false},
        {"PCM encoded as AAC", {pcm_}, 1050, 2050, true, true, false},
        {"asked without", {a_}, 1000, 2000, false, false, false},
        {"a recording without sound in the range", {a_, silent_}, 2000, 3900, true, false, true},
    };
    for (const Case& c : cases) {
        ClipRequest request = Request(c.files, c.from, c.to);
        request.sound = c.sound;
        const ClipResult result = ExportClip(request);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error;
        EXPECT_EQ(result.sound, c.expectSound) << c.name;
        EXPECT_EQ(!result.warning.empty(), c.warning) << c.name << ": " << result.warning;
        const auto streams = Decode(request.output);
        ASSERT_EQ(streams.size(), c.expectSound ? 2u : 1u) << c.name;
        if (!c.expectSound) continue;
        EXPECT_EQ(streams[1].codec, AV_CODEC_ID_AAC) << c.name;
        const double seconds = static_cast<double>(streams[1].samples) / streams[1].sampleRate;
        const double videoSeconds = result.lengthMs / 1000;
        EXPECT_NEAR(seconds, videoSeconds, 0.05) << c.name << ": within half a picture";
        EXPECT_GT(streams[1].Rms(), 0.01) << c.name;
    }
}

TEST_F(ExportClipTest, RefusedAndFailedExportsLeaveNothing) {
    const std::string text = dir_->path() + "/notes.txt";
    WriteFileBytes(text, "not a recording");
    struct Case {
        const char* name;
        ClipRequest request;
        ClipStatus status;
    };
    std::vector<Case> cases = {
        {"rear of a one-channel recording", Request({pcm_}, 0, 1000, ClipLayout::Rear), ClipStatus::BadRequest},
        {"side by side with a one-channel recording",
         Request({a_, pcm_}, 2000, 4000, ClipLayout::SideBySide), ClipStatus::BadRequest},
        {"range past the end", Request({a_}, 3000, 4000), ClipStatus::BadRequest},
        {"empty range", Request({a_}, 1000, 1000), ClipStatus::BadRequest},
        {"missing recording", Request({a_, dir_->path() + "/missing.avi"}, 0, 1000), ClipStatus::Unreadable},
        {"not a recording", Request({text}, 0, 1000), ClipStatus::Unreadable},
        {"output folder missing", Request({a_}, 0, 1000), ClipStatus::Failed},
        {"output is the recording", Request({a_}, 0, 1000), ClipStatus::BadRequest},
        {"sidecar folder missing", Request({a_}, 0, 1000), ClipStatus::Failed},
    };
    cases[6].request.output = out_ / "no/such/folder/clip.mp4";
    cases[7].request.output = a_;
    cases[8].request.gpx = out_ / "no/such/folder/clip.gpx";
    const auto before = FilesIn(dir_->path());
    for (const Case& c : cases) {
        const ClipResult result = ExportClip(c.request);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.error;
        EXPECT_FALSE(result.error.empty()) << c.name;
        EXPECT_TRUE(result.written.empty()) << c.name;
        EXPECT_EQ(FilesIn(out_.path()), std::vector<std::string>{}) << c.name;
    }
    EXPECT_EQ(FilesIn(dir_->path()), before);
}

TEST_F(ExportClipTest, ProgressRisesToTheEndAndFalseCancelsWithoutAFile) {
    for (const ClipLayout layout : {ClipLayout::Front, ClipLayout::SideBySide}) {
        ClipRequest request = Request({a_, b_}, 500, 5000, layout);
        request.gpx = out_ / "clip.gpx";
        std::vector<double> seen;
        const ClipResult done = ExportClip(request, [&](double share) {
            seen.push_back(share);
            return true;
        });
        ASSERT_TRUE(done.ok()) << done.error;
        ASSERT_EQ(seen.size(), 45u) << "one step per picture";
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_DOUBLE_EQ(seen.back(), 1.0);
        std::filesystem::remove(request.output);
        std::filesystem::remove(request.gpx);

        int calls = 0;
        const ClipResult cancelled = ExportClip(request, [&](double) { return ++calls < 20; });
        EXPECT_EQ(cancelled.status, ClipStatus::Cancelled) << LayoutName(layout);
        EXPECT_EQ(calls, 20);
        EXPECT_TRUE(cancelled.written.empty());
        EXPECT_EQ(FilesIn(out_.path()), std::vector<std::string>{}) << LayoutName(layout);
    }
}

// The track files of a range across two recordings: gpsbabel reads the GPX and the KML with
// exactly the fixes inside the range, and the CSV times every record from the clip's start.
TEST_F(ExportClipTest, TrackFilesHoldTheRangesFixes) {
    ClipRequest request = Request({a_, b_}, 1500, 4500);
    request.gpx = out_ / "clip.gpx";
    request.kml = out_ / "clip.kml";
    request.csv = out_ / "clip.csv";
    const ClipResult result = ExportClip(request);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.written, (std::vector<std::string>{request.output, request.gpx, request.kml, request.csv}));

    // The fixes at 2000 ms of the first recording and at 0 and 1000 ms of the second.
    std::vector<std::pair<double, double>> expected;
    std::size_t records = 0;
    double offset = 0;
    for (const std::string& path : {a_, b_}) {
        std::string error;
        auto r = ClipRecording::Open(path, error);
        ASSERT_TRUE(r) << error;
        for (const CGPSData& fix : r->Telemetry().gps) {
            const double joint = offset + fix.time;
            if (joint >= 1500 && joint < 4500 && fix.valid)
                expected.emplace_back(NmeaToDegrees(fix.latitude), NmeaToDegrees(fix.longitude));
        }
        for (const CGSensorData& g : r->Telemetry().gsensor) records += (offset + g.time >= 1500 && offset + g.time < 4500);
        for (const CGPSData& fix : r->Telemetry().gps) records += (offset + fix.time >= 1500 && offset + fix.time < 4500);
        offset += r->Timeline().LengthMs();
    }
    ASSERT_EQ(expected.size(), 3u);

    const std::string csv = ReadFileBytes(request.csv);
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time_ms,type,valid,latitude,longitude,speed_kmh,course,x_g,y_g,z_g");
    std::vector<long> times;
    while (std::getline(lines, line)) times.push_back(std::stol(line));
    EXPECT_EQ(times.size(), records);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0) << "the G-sensor sample at 1500 ms";
    EXPECT_EQ(times.back(), 2900);

    if (RunCommand("command -v gpsbabel >/dev/null").status != 0) GTEST_SKIP() << "gpsbabel is not installed";
    for (const char* kind : {"gpx", "kml"}) {
        const CommandResult r = RunCommand(std::string("gpsbabel -i ") + kind + " -f " + out_ / "clip." + kind +
                                           " -o csv -F - 2>&1");
        ASSERT_EQ(r.status, 0) << kind << ": " << r.output;
        std::istringstream read(r.output);
        std::vector<std::pair<double, double>> got;
        for (std::string row; std::getline(read, row);) {
            double lat = 0, lon = 0;
            ASSERT_EQ(std::sscanf(row.c_str(), "%lf, %lf", &lat, &lon), 2) << kind << ": " << row;
            got.emplace_back(lat, lon);
        }
        ASSERT_EQ(got.size(), expected.size()) << kind << ":\n" << r.output;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, expected[i].first, 1e-5) << kind << " #" << i;
            EXPECT_NEAR(got[i].second, expected[i].second, 1e-5) << kind << " #" << i;
        }
    }
}

// Files other cameras and FFmpeg write: H.264 in AVI is copied only when its pictures come in
// the order they are shown; with B-frames, in MP4, or another codec the clip is encoded, its
// pictures still those of the range in order.
TEST_F(ExportClipTest, OtherFilesAreCopiedOnlyWithoutReorderedPictures) {
    const char* const sine = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2";
    struct Case {
        const char* name;
        const char* args;
        bool copied;
    };
    const Case cases[] = {
        {"h264.avi", "-c:v libx264 -bf 0 -g 30 -c:a aac", true},
        {"h264_bframes.avi", "-c:v libx264 -bf 3 -g 30 -c:a aac", false},
        {"h264_bframes.mp4", "-c:v libx264 -bf 3 -g 30 -c:a aac", false},
        {"mjpeg_pcm.avi", "-c:v mjpeg -q:v 2 -c:a pcm_s16le", false},
    };
    for (const Case& c : cases) {
        const std::string file = out_ / c.name;
        ASSERT_TRUE(MakeForeignFile(out_.path(), file, sine, std::string(c.args) + " -shortest")) << c.name;
        ClipRequest request = Request({file}, 700, 1500);
        request.output = out_ / (std::string(c.name) + ".mp4");
        const ClipResult result = ExportClip(request);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error;
        EXPECT_EQ(result.copied, c.copied) << c.name;
        EXPECT_TRUE(result.sound) << c.name;
        // FFmpeg's muxers may leave a slot empty: the pictures are those FFmpeg shows from
        // slot 21 (700 ms) to slot 44, each once.
        const bool mp4 = std::string(c.name).find(".mp4") != std::string::npos;
        const std::vector<int> slots = mp4 ? FfmpegPresentationSlots(file) : FfmpegPictureSlots(file);
        const int first = PictureAtSlot(slots, 21);
        const int last = PictureAtSlot(slots, 44);
        ASSERT_GE(first, 19) << c.name;
        const auto streams = Decode(request.output);
        ASSERT_EQ(streams.size(), 2u) << c.name;
        ASSERT_EQ(streams[0].pictures.size(), static_cast<std::size_t>(last - first + 1)) << c.name;
        for (std::size_t n = 0; n < streams[0].pictures.size(); ++n) {
            const sim::FrameMark mark = MarkOf(streams[0].pictures[n]);
            ASSERT_TRUE(mark.found) << c.name << " #" << n;
            EXPECT_EQ(mark.frame, static_cast<std::uint32_t>(first) + n) << c.name << " #" << n;
        }
        // From the empty slot FFmpeg's AVI muxer leaves after the first picture: the clip starts
        // with the picture on show there.
        if (std::string(c.name) != "h264.avi") continue;
        ASSERT_EQ(PictureAtSlot(slots, 1), 0) << "slot 1 is empty";
        ASSERT_EQ(slots[1], 2) << "slot 1 is empty";
        request = Request({file}, 40, 300);
        ASSERT_TRUE(ExportClip(request).ok());
        const auto fromEmpty = Decode(request.output);
        ASSERT_FALSE(fromEmpty[0].pictures.empty());
        EXPECT_EQ(MarkOf(fromEmpty[0].pictures[0]).frame, 0u);
    }
}

// What a dialog offering the range reads first: each recording's room on the joint timeline.
TEST_F(ExportClipTest, TimelineLengthsAreTheFrontChannelsOrTheReasonOneIsUnreadable) {
    const TimelineLengths lengths = ReadTimelineLengths({a_, pcm_, b_});
    EXPECT_TRUE(lengths.error.empty()) << lengths.error;
    EXPECT_EQ(lengths.lengthsMs, (std::vector<double>{3000, 3000, 3000}));
    const TimelineLengths missing = ReadTimelineLengths({a_, dir_->path() + "/missing.avi"});
    EXPECT_TRUE(missing.lengthsMs.empty());
    EXPECT_NE(missing.error.find("missing.avi"), std::string::npos) << missing.error;
}
