// The pieces of a clip that need no media: H.264 parameter sets for the MP4 set-up, the track
// files, the overlay's line and the layouts' geometry.

#include "export/ClipOverlay.h"
#include "export/ClipPicture.h"
#include "export/H264Units.h"
#include "export/TrackFiles.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::clip;
using Bytes = std::vector<std::uint8_t>;

TEST(ClipParameterSets, SpsAndPpsAreTakenFromAKeyFrameWithFourByteStartCodes) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {"camera form",
         {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0, 1, 0x68, 0xEE, 0x3C, 0, 0, 0, 1, 0x65, 0x88, 0x84},
         {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0, 1, 0x68, 0xEE, 0x3C}},
        {"three-byte start codes, delimiter and SEI first",
         {0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x06, 0x05, 0x01, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x11},
         {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE}},
        {"trailing zero bytes after the last set", {0, 0, 0, 1, 0x67, 0x4D, 0x00, 0x00}, {0, 0, 0, 1, 0x67, 0x4D}},
        {"a picture without sets", {0, 0, 0, 1, 0x41, 0x9A, 0x02}, {}},
        {"no start code", {0x67, 0x64, 0x00}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParameterSetsOf(c.in.data(), c.in.size()), c.out) << c.name;
}

TEST(ClipH264Units, BSlicesAreFoundByTheSliceType) {
    // Slice headers: first_mb_in_slice then slice_type, both Exp-Golomb.
    const Bytes p = {0, 0, 0, 1, 0x41, 0xC0};        // 0, P (0)
    const Bytes b = {0, 0, 0, 1, 0x01, 0xA0};        // 0, B (1)
    const Bytes bAll = {0, 0, 1, 0x21, 0x9C};        // 0, B (6)
    const Bytes iAll = {0, 0, 0, 1, 0x65, 0x88};     // IDR: 0, I (7)
    const Bytes later = {0, 0, 0, 1, 0x41, 0x4A};    // first_mb 1 ("010"), B ("010")
    // first_mb 2^23 - 1 (23 zero bits, a one, 23 zero bits), B: two emulation prevention bytes.
    const Bytes escaped = {0, 0, 0, 1, 0x41, 0, 0, 3, 0x01, 0, 0, 3, 0, 0xA0};
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* name;
        Bytes in;
        bool b;
    };
    const Case cases[] = {
        {"P slice", p, false},
        {"B slice", b, true},
        {"B slice, all of the picture", bAll, true},
        {"IDR slice", iAll, false},
        {"B slice starting at macroblock 1", later, true},
        {"B slice after an emulation prevention byte", escaped, true},
        {"parameter sets, then an IDR slice", join({{0, 0, 0, 1, 0x67, 0x64}, {0, 0, 0, 1, 0x68, 0xEE}, iAll}), false},
        {"a P slice, then a B slice", join({p, b}), true},
        {"a slice header cut short", {0, 0, 0, 1, 0x41, 0x00}, false},
        {"no units", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasBSlice(c.in.data(), c.in.size()), c.b) << c.name;
}

namespace {

CGPSData Fix(int hour, int minute, int second, bool valid, double lat, double lon, double speed = 0) {
    CGPSData f;
    f.year = 24;
    f.month = 3;
    f.day = 7;
    f.hour = hour;  // the packet's UTC hour plus 9
    f.minute = minute;
    f.second = second;
    f.valid = valid ? 1 : 0;
    f.latitude = lat;
    f.longitude = lon;
    f.speed = speed;
    return f;
}

}  // namespace

TEST(ClipTrackFiles, GpxAndKmlHoldTheValidFixesWithUtcTimesAndCsvEveryRecord) {
    const CGPSData fixes[] = {Fix(9, 5, 0, true, 3730.5, 12658.68, 25.5), Fix(9, 5, 1, false, 0, 0),
                              Fix(32, 59, 59, true, -3345.0, -7030.0)};  // 23:59:59 UTC, south and west
    CGSensorData g;
    g.x = 32;
    g.y = 0;
    g.z = 31;
    const std::vector<ClipRecord> records = {{0, &fixes[0], nullptr}, {100.4, nullptr, &g}, {1000, &fixes[1], nullptr},
                                             {2000, &fixes[2], nullptr}};
    const std::string gpx = GpxText(records, "clip <1>.mp4");
    EXPECT_NE(gpx.find("<name>clip &lt;1&gt;.mp4</name>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("<trkpt lat=\"37.508333\" lon=\"126.978000\"><time>2024-03-07T00:05:00Z</time></trkpt>"),
              std::string::npos)
        << gpx;
    EXPECT_NE(gpx.find("<trkpt lat=\"-33.750000\" lon=\"-70.500000\"><time>2024-03-07T23:59:59Z</time></trkpt>"),
              std::string::npos)
        << gpx;
    EXPECT_EQ(gpx.find("<trkpt", gpx.find("-70.5")), std::string::npos) << "two fixes only";

    const std::string kml = KmlText(records, "clip.mp4");
    EXPECT_NE(kml.find("<when>2024-03-07T00:05:00Z</when>\n        <when>2024-03-07T23:59:59Z</when>\n"),
              std::string::npos)
        << kml;
    EXPECT_NE(kml.find("<gx:coord>126.978000 37.508333 0</gx:coord>\n        <gx:coord>-70.500000 -33.750000 0</gx:coord>"),
              std::string::npos)
        << kml;
    EXPECT_EQ(KmlText({{0, &fixes[1], nullptr}}, "x").find("Placemark"), std::string::npos)
        << "no fix, no placemark";

    EXPECT_EQ(CsvText(records),
              "time_ms,type,valid,latitude,longitude,speed_kmh,course,x_g,y_g,z_g\n"
              "0,G,1,37.508333,126.978000,25.500000,0.000000,,,\n"
              "100,M,,,,,,1.000000,0.000000,0.968750\n"
              "1000,G,0,0.000000,0.000000,0.000000,0.000000,,,\n"
              "2000,G,1,-33.750000,-70.500000,0.000000,0.000000,,,\n");
}

TEST(ClipOverlay, TheLineShowsTimeAndWhatTheFixKnows) {
    const std::int64_t at = 1709802312;  // 2024-03-07 09:05:12 as calendar seconds
    const CGPSData moving = Fix(9, 5, 12, true, 3730.5, 12658.68, 63.4);
    const CGPSData south = Fix(9, 5, 12, true, -3345.0, -7030.0, 5);
    const CGPSData noFix = Fix(9, 5, 12, false, 0, 0, 0);
    EXPECT_EQ(OverlayText(at, &moving), "2024-03-07 09:05:12  63 km/h  N 37.50833 E 126.97800");
    EXPECT_EQ(OverlayText(at, &south), "2024-03-07 09:05:12  5 km/h  S 33.75000 W 70.50000");
    EXPECT_EQ(OverlayText(at, &noFix), "2024-03-07 09:05:12  0 km/h");
    EXPECT_EQ(OverlayText(at, nullptr), "2024-03-07 09:05:12");
    EXPECT_EQ(OverlayText(951782400, nullptr), "2000-02-29 00:00:00");
}

TEST(ClipLayouts, SizesAndInsetPlace) {
    const PictureSize front{1920, 1080};
    const PictureSize rear{1280, 720};
    EXPECT_EQ(LayoutSize(ClipLayout::Front, front, rear), front);
    EXPECT_EQ(LayoutSize(ClipLayout::Rear, front, rear), rear);
    EXPECT_EQ(LayoutSize(ClipLayout::SideBySide, front, rear), (PictureSize{3840, 1080})) << "rear at the front's height";
    EXPECT_EQ(LayoutSize(ClipLayout::SideBySide, {320, 180}, {320, 180}), (PictureSize{640, 180}));
    EXPECT_EQ(LayoutSize(ClipLayout::RearInset, front, rear), front);
    EXPECT_EQ(LayoutSize(ClipLayout::Front, {321, 181}, rear), (PictureSize{320, 180})) << "even for 4:2:0";

    for (const PictureSize s : {front, PictureSize{320, 180}, PictureSize{322, 182}}) {
        const InsetPlace p = InsetOf(s);
        EXPECT_EQ(p.x % 2 + p.y % 2 + p.width % 2 + p.height % 2, 0) << s.width;
        EXPECT_LE(p.x + p.width, s.width);
        EXPECT_LE(p.y + p.height, s.height);
        EXPECT_GT(p.x, s.width / 2) << "right half";
        EXPECT_GT(p.y, s.height / 2) << "lower half, clear of the frame mark band at the top";
    }

    ClipLayout l = ClipLayout::Front;
    for (const char* name : {"front", "rear", "side", "inset"}) {
        ASSERT_TRUE(ParseLayout(name, l)) << name;
        EXPECT_STREQ(LayoutName(l), name);
    }
    EXPECT_FALSE(ParseLayout("Side", l));
    EXPECT_FALSE(ParseLayout("", l));
}
