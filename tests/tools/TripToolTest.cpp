// kx480-tool events and trips on recordings the simulator writes: the events it lists are the
// events found, and back-to-back recordings make one trip.

#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kx::test;

namespace {

CommandResult Tool(const std::string& args) {
    return RunCommand(std::string(KX_TOOL_PATH) + " " + args + " 2>/dev/null");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A small one-channel recording without sound; returns the gen output (path, then events).
std::vector<std::string> Gen(const std::string& path, const std::string& start, int seconds, const std::string& kind,
                             int seed = 1, int channels = 1) {
    const CommandResult r = Tool("gen " + path + " --channels " + std::to_string(channels) +
                                 " --audio none --fps 5 --size 160x96 --seconds " + std::to_string(seconds) +
                                 " --kind " + kind + " --start '" + start + "' --seed " + std::to_string(seed) +
                                 " --print-events");
    EXPECT_EQ(r.status, 0);
    return Lines(r.output);
}

TEST(TripTool, EventsFindWhatTheSimulatorWroteInCsvAndJson) {
    TempDir dir;
    const std::vector<std::string> gen = Gen(dir.path(), "2024-03-07 09:05:00", 40, "EVT", 7);
    ASSERT_GE(gen.size(), 3u) << "the path, a bump or more, the braking";
    const std::string file = gen[0];
    const std::string name = file.substr(file.find_last_of('/') + 1);

    const CommandResult csv = Tool("events " + file);
    ASSERT_EQ(csv.status, 0);
    const std::vector<std::string> rows = Lines(csv.output);
    ASSERT_EQ(rows.size(), 1 + 1 + (gen.size() - 1)) << csv.output;  // header, event_file, one per listed
    EXPECT_EQ(rows[0], "file,time_ms,kind,peak_g,axis");
    EXPECT_EQ(rows[1], name + ",0,event_file,,");
    for (std::size_t i = 1; i < gen.size(); ++i) {
        const long listedMs = std::stol(gen[i]);
        const bool bump = gen[i].find(",bump") != std::string::npos;
        std::vector<std::string> f;
        std::istringstream fields(rows[i + 1]);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        ASSERT_EQ(f.size(), 5u) << rows[i + 1];
        EXPECT_EQ(f[2], bump ? "impact" : "harsh") << rows[i + 1];
        EXPECT_EQ(f[4], bump ? "z" : "x") << rows[i + 1];
        EXPECT_LE(std::abs(std::stol(f[1]) - listedMs), 1000) << rows[i + 1] << " against " << gen[i];
        EXPECT_GE(std::stod(f[3]), bump ? 1.0 : 0.35);
    }

    const CommandResult json = Tool("events " + file + " --format json");
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(json.output.rfind("[\n  {\"file\": \"" + name + "\", \"time_ms\": 0, \"kind\": \"event_file\", "
                                "\"peak_g\": null, \"axis\": null}",
                                0),
              0u)
        << json.output;
    EXPECT_EQ(Lines(json.output).size(), rows.size() + 1);  // "[", one line per event, "]"
}

TEST(TripTool, BackToBackRecordingsMakeOneTripAndAGapOrOtherChannelsStartAnother) {
    TempDir dir;
    Gen(dir.path(), "2024-03-07 09:05:00", 20, "REC");
    Gen(dir.path(), "2024-03-07 09:05:20", 20, "EVT");
    Gen(dir.path(), "2024-03-07 09:05:42", 20, "REC");  // 2 s after the end: the same trip
    Gen(dir.path(), "2024-03-07 09:06:10", 20, "REC");  // 8 s after the end: a new trip
    Gen(dir.path(), "2024-03-07 09:06:30", 20, "REC", 1, 2);  // two channels: a new trip
    const CommandResult r = Tool("trips " + dir.path());
    ASSERT_EQ(r.status, 0);
    const std::vector<std::string> lines = Lines(r.output);
    ASSERT_EQ(lines.size(), 3u) << r.output;
    EXPECT_EQ(lines[0], "start=2024-03-07 09:05:00 recordings=3 seconds=62 first=REC_20240307_090500_1.avi "
                        "last=REC_20240307_090542_1.avi");
    EXPECT_EQ(lines[1].substr(0, 47), "start=2024-03-07 09:06:10 recordings=1 seconds=");
    EXPECT_EQ(lines[2].find("recordings=1"), 26u);
    // A wider gap joins the fourth recording too.
    const CommandResult wide = Tool("trips " + dir.path() + " --gap 9000");
    EXPECT_EQ(Lines(wide.output).size(), 2u) << wide.output;
}

}  // namespace
