#pragma once
// Tiny MBTiles files made at test time: every tile a plain colour of its own (TileColour) with
// its z/x/y written in a corner, drawn with QPainter and stored as PNG (or JPEG) in TMS rows,
// as tile tools store them.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace kx::test {

struct TileXyz {
    int z = 0;
    int x = 0;
    int y = 0;  // counted from the north, as the map asks
};

// A colour that differs between neighbouring tiles and zoom levels; files made with another
// `hueShift` differ on every tile.
inline QColor TileColour(const TileXyz& t, int hueShift = 0) {
    const int hue = (t.z * 97 + t.x * 53 + t.y * 29 + hueShift) % 360;
    return QColor::fromHsv(hue, 160, 230).toRgb();
}

inline QByteArray TileImage(const TileXyz& t, const char* format = "PNG", int hueShift = 0) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(TileColour(t, hueShift));
    QPainter painter(&image);
    painter.setPen(QColor(60, 60, 60));
    painter.drawRect(0, 0, 255, 255);
    painter.drawText(QRect(6, 4, 200, 20), Qt::AlignLeft,
                     QStringLiteral("%1/%2/%3").arg(t.z).arg(t.x).arg(t.y));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The XYZ tile holding a place at zoom z.
inline TileXyz TileAt(double latitude, double longitude, int z) {
    const double n = std::ldexp(1.0, z);
    const double lat = latitude * M_PI / 180;
    const int x = static_cast<int>(std::floor((longitude + 180) / 360 * n));
    const int y = static_cast<int>(std::floor((1 - std::asinh(std::tan(lat)) / M_PI) / 2 * n));
    return {z, x, y};
}

// Writes an MBTiles file with `tiles` and the metadata rows given (an empty map writes a
// metadata table without rows). False when SQLite failed.
inline bool WriteTileFile(const std::string& path, const std::vector<TileXyz>& tiles,
                          const std::map<std::string, std::string>& metadata,
                          const char* imageFormat = "PNG", int hueShift = 0) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db,
                           "CREATE TABLE metadata (name TEXT, value TEXT);"
                           "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER,"
                           " tile_row INTEGER, tile_data BLOB);"
                           "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?1, ?2)", -1, &insert, nullptr) == SQLITE_OK;
    for (const auto& [name, value] : metadata) {
        if (!ok) break;
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr) == SQLITE_OK;
    for (const TileXyz& t : tiles) {
        if (!ok) break;
        const QByteArray bytes = TileImage(t, imageFormat, hueShift);
        sqlite3_bind_int(insert, 1, t.z);
        sqlite3_bind_int(insert, 2, t.x);
        sqlite3_bind_int(insert, 3, (1 << t.z) - 1 - t.y);
        sqlite3_bind_blob(insert, 4, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

// The tiles around a place at zoom levels `from` to `to`: `reach` tiles on every side.
inline std::vector<TileXyz> TilesAround(double latitude, double longitude, int from, int to,
                                        int reach) {
    std::vector<TileXyz> tiles;
    for (int z = from; z <= to; ++z) {
        const TileXyz centre = TileAt(latitude, longitude, z);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) tiles.push_back({z, centre.x + dx, centre.y + dy});
    }
    return tiles;
}

}  // namespace kx::test
