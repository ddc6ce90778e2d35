// kx480-tool export, checked with FFmpeg's own programs: ffprobe accepts the clip without a
// message and finds the range's length, ffmpeg decodes it without an error, and its first
// picture is the picture `kx480-tool frame` shows at the in-point.

#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace kx::test;

namespace {

CommandResult Tool(const std::string& args) { return RunCommand(std::string(KX_TOOL_PATH) + " " + args + " 2>&1"); }

class ExportToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        for (const char* start : {"2024-03-07 09:05:00", "2024-03-07 09:05:02"}) {
            const CommandResult r = Tool("gen " + dir_->path() + " --channels 2 --audio aac --seconds 2 --fps 30 " +
                                         "--size 320x180 --start '" + start + "' --seed " + (start[18] == '0' ? "1" : "2"));
            ASSERT_EQ(r.status, 0) << r.output;
        }
        a_ = dir_->path() + "/REC_20240307_090500_2.avi";
        b_ = dir_->path() + "/REC_20240307_090502_2.avi";
    }
    static void TearDownTestSuite() { delete dir_; }

    // PSNR of the clip's first picture (cropped to the given rectangle) against a still.
    static double FirstPicturePsnr(const std::string& clip, const std::string& still, const std::string& crop) {
        const CommandResult r = RunCommand("ffmpeg -hide_banner -nostats -i " + clip + " -i " + still +
                                           " -lavfi \"[0:v]trim=end_frame=1,crop=" + crop +
                                           ",format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr\" -f null - 2>&1");
        const std::size_t at = r.output.find("average:");
        if (at == std::string::npos) return -1;
        const std::string value = r.output.substr(at + 8, r.output.find(' ', at) - at - 8);
        return value.rfind("inf", 0) == 0 ? 99 : std::atof(value.c_str());
    }

    static TempDir* dir_;
    static std::string a_, b_;
    TempDir out_;
};

TempDir* ExportToolTest::dir_ = nullptr;
std::string ExportToolTest::a_, ExportToolTest::b_;

}  // namespace

TEST_F(ExportToolTest, ClipsPassFfmpegsChecksAndStartWithThePictureAtTheInPoint) {
    struct Case {
        std::string layout;
        std::string overlay;
        // The first picture's parts and the channels `frame` takes them from.
        std::vector<std::pair<std::string, int>> parts;
    };
    const Case cases[] = {
        {"front", "", {{"320:180:0:0", 0}}},
        {"rear", "", {{"320:180:0:0", 1}}},
        {"side", "", {{"320:180:0:0", 0}, {"320:180:320:0", 1}}},
        {"inset", "", {{"320:110:0:0", 0}}},
        {"front", "--overlay", {{"320:160:0:0", 0}}},
    };
    const long from = 1250, to = 3000;  // from the middle of the first recording's second key frame interval
    const double seconds = (3000 - 1233.333) / 1000;  // from the start of the picture on show at 1250 ms
    for (const Case& c : cases) {
        const std::string name = c.layout + c.overlay;
        const std::string out = out_ / (c.layout + ".mp4");
        const CommandResult r = Tool("export " + a_ + " " + b_ + " --from " + std::to_string(from) + " --to " +
                                     std::to_string(to) + " --layout " + c.layout + " " + c.overlay + " -o " + out);
        ASSERT_EQ(r.status, 0) << name << ": " << r.output;
        EXPECT_EQ(r.output, out + "\n") << name;

        const CommandResult probe = RunCommand("ffprobe -v warning -hide_banner " + out + " 2>&1");
        EXPECT_EQ(probe.status, 0) << name;
        EXPECT_EQ(probe.output, "") << name;
        const CommandResult decode = RunCommand("ffmpeg -v error -i " + out + " -f null - 2>&1");
        EXPECT_EQ(decode.status, 0) << name;
        EXPECT_EQ(decode.output, "") << name;
        const CommandResult length =
            RunCommand("ffprobe -v error -show_entries format=duration:stream=codec_name -of csv=p=0 " + out);
        std::istringstream fields(length.output);
        std::string video, sound, duration;
        std::getline(fields, video);
        std::getline(fields, sound);
        std::getline(fields, duration);
        EXPECT_EQ(video, "h264") << name;
        EXPECT_EQ(sound, "aac") << name;
        EXPECT_NEAR(std::atof(duration.c_str()), seconds, 1.0 / 30) << name << ": within a picture";

        for (const auto& [crop, channel] : c.parts) {
            const std::string still = out_ / ("still" + std::to_string(channel) + ".png");
            ASSERT_EQ(Tool("frame " + a_ + " --at " + std::to_string(from) + " --channel " + std::to_string(channel) +
                           " -o " + still).status,
                      0);
            // The still is cropped as the clip's part when that part is only the top of it.
            const std::string top = crop.substr(0, crop.find(':', 4)) + ":0:0";
            const std::string cut = out_ / "cut.png";
            ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + still + " -vf crop=" + top + " " + cut).status, 0);
            EXPECT_GE(FirstPicturePsnr(out, cut, crop), 35.0) << name << " channel " << channel << " " << crop;
        }
    }
}

TEST_F(ExportToolTest, PrintsTheTrackFilesAndGpsbabelReadsThem) {
    const std::string out = out_ / "clip.mp4";
    const CommandResult r = Tool("export " + a_ + " --from 0 --to 2000 --no-sound -o " + out + " --gpx " + out_ / "c.gpx" +
                                 " --kml " + out_ / "c.kml" + " --csv " + out_ / "c.csv");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, out + "\n" + out_ / "c.gpx" + "\n" + out_ / "c.kml" + "\n" + out_ / "c.csv" + "\n");
    EXPECT_EQ(RunCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + out).output, "h264\n");
    if (RunCommand("command -v gpsbabel >/dev/null").status != 0) GTEST_SKIP() << "gpsbabel is not installed";
    const CommandResult fixes = Tool("telemetry " + a_);
    std::size_t valid = 0;
    for (std::size_t at = fixes.output.find(",G,1,"); at != std::string::npos; at = fixes.output.find(",G,1,", at + 1))
        ++valid;
    ASSERT_EQ(valid, 2u) << fixes.output;
    for (const char* kind : {"gpx", "kml"}) {
        const CommandResult read =
            RunCommand(std::string("gpsbabel -i ") + kind + " -f " + out_ / "c." + kind + " -o csv -F - 2>&1");
        EXPECT_EQ(read.status, 0) << kind;
        std::size_t lines = 0;
        for (char ch : read.output) lines += ch == '\n';
        EXPECT_EQ(lines, valid) << kind << ":\n" << read.output;
    }
}

TEST_F(ExportToolTest, BadArgumentsGiveOneAndUnreadableRecordingsTwo) {
    const std::string out = out_ / "x.mp4";
    WriteFileBytes(out_ / "notes.txt", "text");
    const std::pair<std::string, int> cases[] = {
        {a_ + " --from 0 -o " + out, 1},
        {a_ + " --from 500 --to 500 -o " + out, 1},
        {a_ + " --from -5 --to 500 -o " + out, 1},
        {a_ + " --from 0 --to 500 --layout top -o " + out, 1},
        {a_ + " --from 0 --to 500", 1},
        {"--from 0 --to 500 -o " + out, 1},
        {a_ + " --from 0 --to 500 --speed 2 -o " + out, 1},
        {a_ + " --from 5000 --to 6000 -o " + out, 1},
        {a_ + " " + out_ / "missing.avi" + " --from 0 --to 500 -o " + out, 2},
        {out_ / "notes.txt" + " --from 0 --to 500 -o " + out, 2},
    };
    for (const auto& [args, status] : cases) {
        const CommandResult r = Tool("export " + args);
        EXPECT_EQ(r.status, status) << args << "\n" << r.output;
        EXPECT_FALSE(r.output.empty()) << args;
    }
    const CommandResult r = RunCommand("ls -A " + out_.path());
    EXPECT_EQ(r.output, "notes.txt\n");
}
