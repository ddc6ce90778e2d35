#pragma once
// An MBTiles file: the SQLite tile package that tile tools write (a "metadata" table of
// name/value pairs and a "tiles" table or view of zoom_level, tile_column, tile_row and
// tile_data). Only raster tiles (PNG, JPEG, WebP) are served.
//
// Tiles are asked for in the XYZ numbering that web maps use (row 0 at the north); the file
// stores rows in TMS numbering (row 0 at the south), so row = 2^z - 1 - y.
//
// The file is opened read-only. One object may be read from several threads at once (the web
// engine asks for tiles wherever it likes): reads share one connection under a mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kx {

struct MbTilesMetadata {
    std::string name;
    std::string format;       // "png", "jpg" or "webp" as the file names it
    std::string attribution;  // as the file gives it (tile tools write HTML here)
    int minZoom = 0;
    int maxZoom = 0;
    // west, south, east, north in degrees; nullopt when the file gives none (or none readable)
    std::optional<std::vector<double>> bounds;
};

struct MapTile {
    std::vector<std::uint8_t> bytes;
    std::string mimeType;
};

class MbTiles {
public:
    // The opened file, or the reason it cannot be used, a sentence naming the file.
    static std::variant<std::unique_ptr<MbTiles>, std::string> Open(const std::string& path);
    ~MbTiles();
    MbTiles(const MbTiles&) = delete;
    MbTiles& operator=(const MbTiles&) = delete;

    const std::string& Path() const { return path_; }
    const MbTilesMetadata& Metadata() const { return metadata_; }
    // The tile at zoom z, column x and row y counted from the north; nullopt when the file has
    // none there (or the numbers lie outside the zoom's grid).
    std::optional<MapTile> Tile(int z, int x, int y) const;

private:
    MbTiles(std::string path, sqlite3* db, sqlite3_stmt* tileQuery, MbTilesMetadata metadata);

    std::string path_;
    sqlite3* db_;
    sqlite3_stmt* tileQuery_;
    MbTilesMetadata metadata_;
    mutable std::mutex mutex_;
};

// The MIME type of a raster tile format named in the metadata ("png", "jpg", "jpeg", "webp");
// empty for any other (vector "pbf" among them).
std::string TileMimeType(const std::string& format);

}  // namespace kx
