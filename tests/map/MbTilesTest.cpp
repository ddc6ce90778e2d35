// Reading MBTiles files: tiles by XYZ numbering from TMS rows, the metadata and what a file
// that leaves some of it out still says, and the errors for files that are not tile files.

#include "TempDir.h"
#include "TileFile.h"
#include "map/tiles/MbTiles.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace kx {
namespace {

using test::TileXyz;

std::unique_ptr<MbTiles> OpenOrFail(const std::string& path) {
    auto opened = MbTiles::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) {
        ADD_FAILURE() << *error;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<MbTiles>>(opened));
}

std::string OpenError(const std::string& path) {
    auto opened = MbTiles::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    return "opened";
}

QImage Decode(const MapTile& tile) {
    return QImage::fromData(reinterpret_cast<const uchar*>(tile.bytes.data()),
                            static_cast<int>(tile.bytes.size()));
}

class MbTilesFile : public ::testing::Test {
protected:
    // z1 has three of its four tiles; (0, 0) and (0, 1) swap places when the row is not flipped.
    const std::vector<TileXyz> tiles_{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {2, 3, 1}};
    test::TempDir dir_;
    std::string path_ = dir_ / "tiles.mbtiles";
};

TEST_F(MbTilesFile, TilesAreFoundByXyzNumbering) {
    ASSERT_TRUE(test::WriteTileFile(path_, tiles_, {{"format", "png"}, {"name", "Test"}}));
    const auto file = OpenOrFail(path_);
    ASSERT_TRUE(file);

    struct Case {
        int z, x, y;
        bool found;
    };
    const Case cases[] = {
        {0, 0, 0, true},   {1, 0, 0, true},   {1, 0, 1, true},  {1, 1, 0, true},
        {2, 3, 1, true},   {1, 1, 1, false},  // not in the file
        {2, 3, 2, false},  // the TMS row of (2, 3, 1): only found by a reader that does not flip
        {1, 2, 0, false},  {1, 0, 2, false},  {1, -1, 0, false}, {0, 0, -1, false},  // off the grid
        {-1, 0, 0, false}, {31, 0, 0, false}, {3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << "/" << c.x << "/" << c.y);
        const auto tile = file->Tile(c.z, c.x, c.y);
        ASSERT_EQ(tile.has_value(), c.found);
        if (!tile) continue;
        EXPECT_EQ(tile->mimeType, "image/png");
        const QImage image = Decode(*tile);
        ASSERT_EQ(image.size(), QSize(256, 256));
        EXPECT_EQ(image.pixelColor(128, 128).name(), test::TileColour({c.z, c.x, c.y}).name());
    }
}

TEST_F(MbTilesFile, MetadataIsReadAndWhatItLeavesOutComesFromTheTiles) {
    ASSERT_TRUE(test::WriteTileFile(path_, tiles_,
                                    {{"name", "Seoul"}, {"format", "png"}, {"minzoom", "0"},
                                     {"maxzoom", "16"}, {"bounds", "126.9,37.4,127.1,37.6"},
                                     {"attribution", "Made here"}}));
    const auto full = OpenOrFail(path_);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Metadata().name, "Seoul");
    EXPECT_EQ(full->Metadata().format, "png");
    EXPECT_EQ(full->Metadata().attribution, "Made here");
    EXPECT_EQ(full->Metadata().minZoom, 0);
    EXPECT_EQ(full->Metadata().maxZoom, 16);
    EXPECT_EQ(full->Metadata().bounds, (std::vector<double>{126.9, 37.4, 127.1, 37.6}));

    // No format, no zoom range, bounds that are not four numbers.
    const std::string sparse = dir_ / "sparse.mbtiles";
    ASSERT_TRUE(test::WriteTileFile(sparse, {{1, 0, 0}, {2, 3, 1}}, {{"bounds", "1,2,3"}}));
    const auto file = OpenOrFail(sparse);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Metadata().format, "png");
    EXPECT_EQ(file->Metadata().minZoom, 1);
    EXPECT_EQ(file->Metadata().maxZoom, 2);
    EXPECT_FALSE(file->Metadata().bounds);
    EXPECT_TRUE(file->Tile(2, 3, 1));
}

TEST_F(MbTilesFile, JpegTilesComeAsJpeg) {
    ASSERT_TRUE(test::WriteTileFile(path_, tiles_, {{"format", "jpg"}}, "JPEG"));
    const auto file = OpenOrFail(path_);
    ASSERT_TRUE(file);
    const auto tile = file->Tile(1, 1, 0);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->mimeType, "image/jpeg");
    const QColor centre = Decode(*tile).pixelColor(128, 128);
    const QColor expected = test::TileColour({1, 1, 0});
    EXPECT_NEAR(centre.red(), expected.red(), 6);
    EXPECT_NEAR(centre.green(), expected.green(), 6);
    EXPECT_NEAR(centre.blue(), expected.blue(), 6);
}

TEST_F(MbTilesFile, FilesThatAreNotRasterTileFilesSayWhy) {
    auto sql = [&](const std::string& name, const char* statements) {
        const std::string path = dir_ / name;
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << name;
        sqlite3_close(db);
        return path;
    };
    const std::string text = dir_ / "notes.mbtiles";
    std::ofstream(text) << "these are not tiles\n";
    const std::string vectorTiles = dir_ / "vector.mbtiles";
    ASSERT_TRUE(test::WriteTileFile(vectorTiles, {{0, 0, 0}}, {{"format", "pbf"}}));

    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir_ / "missing.mbtiles", "no such file"},
        {dir_.path(), "not a file"},
        {text, "not an SQLite database"},
        {sql("empty.mbtiles", "CREATE TABLE other (a);"), "no metadata table"},
        {sql("no-tiles.mbtiles", "CREATE TABLE metadata (name, value);"), "no tiles table"},
        {sql("none.mbtiles",
             "CREATE TABLE metadata (name, value);"
             "CREATE TABLE tiles (zoom_level, tile_column, tile_row, tile_data);"),
         "holds no tiles"},
        {vectorTiles, "\"pbf\" tiles"},
    };
    for (const Case& c : cases) {
        const std::string error = OpenError(c.path);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
}

// The web engine asks for tiles from wherever it likes: reads from several threads at once
// each get their own tile's bytes.
TEST_F(MbTilesFile, ReadsFromSeveralThreadsGetTheirOwnTiles) {
    ASSERT_TRUE(test::WriteTileFile(path_, tiles_, {{"format", "png"}}));
    const auto file = OpenOrFail(path_);
    ASSERT_TRUE(file);
    std::vector<std::vector<std::uint8_t>> expected;
    for (const TileXyz& t : tiles_) expected.push_back(file->Tile(t.z, t.x, t.y)->bytes);

    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 500; ++n) {
                const std::size_t k = static_cast<std::size_t>(i + n) % tiles_.size();
                const auto tile = file->Tile(tiles_[k].z, tiles_[k].x, tiles_[k].y);
                if (!tile || tile->bytes != expected[k]) ++wrong[static_cast<std::size_t>(i)];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace kx
