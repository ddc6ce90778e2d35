#pragma once
// The offline tile file the map shows instead of online tiles: one for the whole program,
// chosen at start-up (the settings or --tiles) or later in the settings. With a tile file in
// use the map counts as available whatever the network says.
//
// The page gets its tiles through the program's own URL scheme, kxtiles://tiles/{z}/{x}/{y}
// (TileSchemeHandler), not through a local web server.

#include "map/OnlineState.h"
#include "map/tiles/MbTiles.h"

#include <memory>
#include <string>

class QWebEnginePage;
class QWebEngineProfile;

namespace kx {

// Opens `path` and uses it from now on; an empty path goes back to online tiles. On failure
// the reason (a sentence naming the file) is returned and online tiles are used.
//
// It also installs the tile scheme's handler on the default profile (once a QApplication
// exists). A page asks a profile for the schemes it can load when it loads, so start-up calls
// this before the map page loads, with or without a file: a file chosen later then shows on
// the page as it is (ShowOfflineTiles).
std::string UseOfflineTiles(const std::string& path);
void InstallTileSchemeHandler(QWebEngineProfile& profile);

// The tile file in use, or null.
std::shared_ptr<const MbTiles> OfflineTiles();
// OfflineTilesAvailable() (declared with the online check) is true while one is in use.

// Makes `page` show the tiles in use: calls the page's useTiles with the tile file's URL
// template, zoom levels, bounds and attribution, or without arguments (online tiles) when no
// file is in use. The template carries a generation number, so that the page never shows a
// tile it kept from an earlier file.
void ShowOfflineTiles(QWebEnginePage& page);

}  // namespace kx
