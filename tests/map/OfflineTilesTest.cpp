// The offline tile file on the real map page: tiles read back through the program's URL scheme,
// the map drawing them where the recording was, and the tile URLs the scheme accepts.

#include "MapWait.h"
#include "TempDir.h"
#include "TileFile.h"

#include "map/CMapViewWnd.h"
#include "map/OfflineTiles.h"
#include "map/TileSchemeHandler.h"
#include "telemetry/TelemetryTrack.h"

#include <QFile>
#include <QUrl>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

using test::TileXyz;

constexpr int kLoadTimeoutMs = 15000;
// Where the generated recordings drive, and the zoom the page shows a position at.
constexpr double kLatitude = 37.5;
constexpr double kLongitude = 127.0;
constexpr int kPageZoom = 15;

std::string TileUrl(const TileXyz& t) {
    return "kxtiles://tiles/" + std::to_string(t.z) + "/" + std::to_string(t.x) + "/" +
           std::to_string(t.y);
}

std::string Expected(const TileXyz& t) {
    const QColor c = test::TileColour(t);
    return "256,256," + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
           std::to_string(c.blue());
}

class OfflineTilesPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::WriteTileFile(path_, test::TilesAround(kLatitude, kLongitude, 13, 16, 2),
                                        {{"name", "Test tiles"}, {"format", "png"}}));
        ASSERT_EQ(UseOfflineTiles(path_), "");
        view_.resize(600, 600);
        view_.show();
        view_.Navigate(KX_PROGRAM_DIR);
        ASSERT_TRUE(test::WaitUntil([&] { return view_.IsPageLoaded(); }, kLoadTimeoutMs));
    }
    void TearDown() override {
        UseOfflineTiles("");
        ClearGpsTrack();
    }

    // What the page's readTile tells of `url`: "width,height,r,g,b" of its centre, or "error".
    std::string ReadTile(const std::string& url) {
        test::RunAndWait(view_, QString::fromStdString("readTile('" + url + "')"));
        std::string result;
        test::WaitUntil(
            [&] {
                result = test::RunAndWait(view_, "readTileResult()").value_or("").toStdString();
                return !result.empty();
            },
            5000);
        return result;
    }

    test::TempDir dir_;
    std::string path_ = dir_ / "seoul.mbtiles";
    CMapViewWnd view_;
};

TEST_F(OfflineTilesPage, ThePageReadsTilesThroughTheScheme) {
    const TileXyz centre = test::TileAt(kLatitude, kLongitude, 14);
    struct Case {
        std::string url;
        std::string expected;
    };
    const TileXyz north = {14, centre.x, centre.y - 1};
    const TileXyz south = {14, centre.x, centre.y + 1};
    const Case cases[] = {
        {TileUrl(centre), Expected(centre)},
        // Rows apart from north to south: a reader that did not flip TMS rows swaps these.
        {TileUrl(north), Expected(north)},
        {TileUrl(south), Expected(south)},
        {TileUrl({16, 1, 1}), "error"},                                  // not in the file
        {"kxtiles://tiles/14/" + std::to_string(centre.x), "error"},     // not a tile address
        {"kxtiles://elsewhere/" + TileUrl(centre).substr(16), "error"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadTile(c.url), c.expected) << c.url;

    // Back to online tiles: the scheme has nothing to serve.
    UseOfflineTiles("");
    EXPECT_EQ(ReadTile(TileUrl(test::TileAt(kLatitude, kLongitude, 15))), "error");
}

// With Leaflet the map itself draws the tile file's tiles around the marker.
TEST_F(OfflineTilesPage, TheMapShowsTheTilesAroundThePosition) {
    if (!QFile::exists(QStringLiteral(KX_PROGRAM_DIR "/map/leaflet/leaflet.js")))
        GTEST_SKIP() << "the map page was built without Leaflet and draws no tiles";
    CGPSData fix;
    fix.latitude = 3730.0;  // 37.5 N, 127.0 E as NMEA degrees and minutes
    fix.longitude = 12700.0;
    fix.valid = 1;
    GpsTrack.Publish({fix});
    ASSERT_TRUE(view_.UpdatePosition(0));
    ASSERT_EQ(test::RunAndWait(view_, "markerPosition()").value_or(""), "37.500000,127.000000");

    // The centre of a tile near the marker, in the view's pixels (the marker at the view's
    // centre); the tile above when the marker would cover that centre.
    const double scale = std::ldexp(256.0, kPageZoom);
    const double px = (kLongitude + 180) / 360 * scale;
    const double py = (1 - std::asinh(std::tan(kLatitude * M_PI / 180)) / M_PI) / 2 * scale;
    TileXyz tile = test::TileAt(kLatitude, kLongitude, kPageZoom);
    if (std::hypot((tile.x + 0.5) * 256 - px, (tile.y + 0.5) * 256 - py) < 30) --tile.y;
    const QPoint at(static_cast<int>(300 + (tile.x + 0.5) * 256 - px),
                    static_cast<int>(300 + (tile.y + 0.5) * 256 - py));
    auto shows = [&](const QColor& expected) {
        QColor seen;
        const bool shown = test::WaitUntil(
            [&] {
                seen = view_.grab().toImage().pixelColor(at);
                return std::abs(seen.red() - expected.red()) <= 3 &&
                       std::abs(seen.green() - expected.green()) <= 3 &&
                       std::abs(seen.blue() - expected.blue()) <= 3;
            },
            5000);
        EXPECT_TRUE(shown) << "at " << at.x() << "," << at.y() << " expected "
                           << expected.name().toStdString() << ", seen " << seen.name().toStdString();
    };
    {
        SCOPED_TRACE("the first file");
        shows(test::TileColour(tile));
    }

    // Another file chosen while the page shows (as the settings do): the map draws from it,
    // not from what it kept of the first one.
    const std::string other = dir_ / "other.mbtiles";
    ASSERT_TRUE(test::WriteTileFile(other, test::TilesAround(kLatitude, kLongitude, 15, 15, 2),
                                    {{"format", "png"}}, "PNG", 180));
    ASSERT_EQ(UseOfflineTiles(other), "");
    ShowOfflineTiles(*view_.Browser()->page());
    SCOPED_TRACE("the second file");
    shows(test::TileColour(tile, 180));

    if (const QByteArray shots = qgetenv("KX480_MAP_SHOTS"); !shots.isEmpty())
        view_.grab().save(QString::fromUtf8(shots) + QStringLiteral("/map-offline-tiles.png"));
}

TEST(TileUrl, OnlyTileAddressesOfTheSchemeAreAccepted) {
    struct Case {
        const char* url;
        bool ok;
        int z, x, y;
    };
    const Case cases[] = {
        {"kxtiles://tiles/15/27948/12704", true, 15, 27948, 12704},
        {"kxtiles://tiles/15/27948/12704.png", true, 15, 27948, 12704},
        {"kxtiles://tiles/0/0/0?file=3", true, 0, 0, 0},
        {"kxtiles://tiles/15/27948", false, 0, 0, 0},
        {"kxtiles://tiles/15/27948/12704/1", false, 0, 0, 0},
        {"kxtiles://tiles/15/-1/2", false, 0, 0, 0},
        {"kxtiles://tiles/15/+1/2", false, 0, 0, 0},
        {"kxtiles://tiles/a/1/2", false, 0, 0, 0},
        {"kxtiles://tiles/99999999999/1/2", false, 0, 0, 0},
        {"kxtiles://other/15/1/2", false, 0, 0, 0},
        {"https://tiles/15/1/2", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto address = ParseTileUrl(QUrl(QString::fromLatin1(c.url)));
        ASSERT_EQ(address.has_value(), c.ok) << c.url;
        if (!address) continue;
        EXPECT_EQ(address->z, c.z) << c.url;
        EXPECT_EQ(address->x, c.x) << c.url;
        EXPECT_EQ(address->y, c.y) << c.url;
    }
}

}  // namespace
}  // namespace kx
