#include "map/tiles/MbTiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

namespace kx {
namespace {

constexpr int kMaxZoom = 30;

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The format a tile's first bytes show: "png", "jpg", "webp", or empty.
std::string SniffFormat(const std::uint8_t* data, std::size_t size) {
    const auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return size >= at + magic.size() &&
               std::equal(magic.begin(), magic.end(), data + at,
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (starts("\x89PNG\r\n\x1a\n")) return "png";
    if (starts("\xff\xd8\xff")) return "jpg";
    if (starts("RIFF") && starts("WEBP", 8)) return "webp";
    return {};
}

std::optional<int> ParseInt(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > kMaxZoom) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::vector<double>> ParseBounds(const std::string& text) {
    std::vector<double> values;
    std::istringstream fields(text);
    for (std::string field; std::getline(fields, field, ',');) {
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
        if (end == field.c_str()) return std::nullopt;
        values.push_back(value);
    }
    if (values.size() != 4) return std::nullopt;
    return values;
}

}  // namespace

std::string TileMimeType(const std::string& format) {
    const std::string name = Lower(format);
    if (name == "png") return "image/png";
    if (name == "jpg" || name == "jpeg") return "image/jpeg";
    if (name == "webp") return "image/webp";
    return {};
}

std::variant<std::unique_ptr<MbTiles>, std::string> MbTiles::Open(const std::string& path) {
    const std::string quoted = "\"" + path + "\"";
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return "cannot open the tile file " + quoted + ": no such file";
    if (!std::filesystem::is_regular_file(path, error))
        return "cannot open the tile file " + quoted + ": it is not a file";

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return "cannot open the tile file " + quoted + ": " + reason;
    }
    auto fail = [&](const std::string& reason) {
        sqlite3_close(db);
        return quoted + " is not an MBTiles tile file: " + reason;
    };
    const auto why = [&](const char* table) -> std::string {
        if (sqlite3_errcode(db) == SQLITE_NOTADB) return "it is not an SQLite database";
        const std::string message = sqlite3_errmsg(db);
        if (message.rfind("no such table", 0) == 0) return std::string("it has no ") + table + " table";
        return message;
    };

    MbTilesMetadata metadata;
    bool hasMinZoom = false, hasMaxZoom = false;
    {
        Statement query;
        if (sqlite3_prepare_v2(db, "SELECT name, value FROM metadata", -1, &query.stmt, nullptr) != SQLITE_OK)
            return fail(why("metadata"));
        while (sqlite3_step(query.stmt) == SQLITE_ROW) {
            const std::string name = Lower(ColumnText(query.stmt, 0));
            const std::string value = ColumnText(query.stmt, 1);
            if (name == "name") metadata.name = value;
            else if (name == "format") metadata.format = Lower(value);
            else if (name == "attribution") metadata.attribution = value;
            else if (name == "bounds") metadata.bounds = ParseBounds(value);
            else if (name == "minzoom" && ParseInt(value)) {
                metadata.minZoom = *ParseInt(value);
                hasMinZoom = true;
            } else if (name == "maxzoom" && ParseInt(value)) {
                metadata.maxZoom = *ParseInt(value);
                hasMaxZoom = true;
            }
        }
    }

    sqlite3_stmt* tileQuery = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 "
                           "AND tile_row = ?3",
                           -1, &tileQuery, nullptr) != SQLITE_OK)
        return fail(why("tiles"));
    std::unique_ptr<MbTiles> tiles(new MbTiles(path, db, tileQuery, {}));

    // Files that leave out the zoom range or the format still say them through their tiles.
    Statement range;
    if (sqlite3_prepare_v2(db, "SELECT min(zoom_level), max(zoom_level) FROM tiles", -1,
                           &range.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(range.stmt) != SQLITE_ROW)
        return quoted + " is not an MBTiles tile file: " + sqlite3_errmsg(db);
    if (sqlite3_column_type(range.stmt, 0) == SQLITE_NULL)
        return "the tile file " + quoted + " holds no tiles";
    if (!hasMinZoom) metadata.minZoom = sqlite3_column_int(range.stmt, 0);
    if (!hasMaxZoom) metadata.maxZoom = sqlite3_column_int(range.stmt, 1);
    if (metadata.format.empty()) {
        Statement first;
        if (sqlite3_prepare_v2(db, "SELECT tile_data FROM tiles LIMIT 1", -1, &first.stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(first.stmt) == SQLITE_ROW)
            metadata.format = SniffFormat(static_cast<const std::uint8_t*>(sqlite3_column_blob(first.stmt, 0)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(first.stmt, 0)));
    }
    if (TileMimeType(metadata.format).empty())
        return "the tile file " + quoted + " holds " +
               (metadata.format.empty() ? std::string("tiles of an unknown format")
                                        : "\"" + metadata.format + "\" tiles") +
               "; the map shows raster tiles (png or jpg) only";
    tiles->metadata_ = std::move(metadata);
    return tiles;
}

MbTiles::MbTiles(std::string path, sqlite3* db, sqlite3_stmt* tileQuery, MbTilesMetadata metadata)
    : path_(std::move(path)), db_(db), tileQuery_(tileQuery), metadata_(std::move(metadata)) {}

MbTiles::~MbTiles() {
    sqlite3_finalize(tileQuery_);
    sqlite3_close(db_);
}

std::optional<MapTile> MbTiles::Tile(int z, int x, int y) const {
    if (z < 0 || z > kMaxZoom) return std::nullopt;
    const std::int64_t size = std::int64_t{1} << z;
    if (x < 0 || y < 0 || x >= size || y >= size) return std::nullopt;
    const std::int64_t row = size - 1 - y;

    std::lock_guard lock(mutex_);
    sqlite3_reset(tileQuery_);
    sqlite3_bind_int(tileQuery_, 1, z);
    sqlite3_bind_int(tileQuery_, 2, x);
    sqlite3_bind_int64(tileQuery_, 3, row);
    if (sqlite3_step(tileQuery_) != SQLITE_ROW) return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(tileQuery_, 0));
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(tileQuery_, 0));
    MapTile tile;
    tile.bytes.assign(data, data + bytes);
    const std::string format = SniffFormat(data, bytes);
    tile.mimeType = TileMimeType(format.empty() ? metadata_.format : format);
    sqlite3_reset(tileQuery_);
    return tile;
}

}  // namespace kx
