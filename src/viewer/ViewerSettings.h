#pragma once
// The viewer's own settings beyond the options file: $XDG_CONFIG_HOME/kx480-viewer/viewer.ini.
// "option.ini" keeps only its fixed lines; everything newer lives here.

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace kx {

// The settings file, opened afresh (QSettings writes it back when it goes).
std::unique_ptr<QSettings> OpenViewerSettings();

// The places the Open picker was last used in, newest first, at most ten.
QStringList PickerHistory();
// Puts `place` first in the history (once), keeping ten.
void RememberPickerPlace(const QString& place);

// The offline map tile file (an MBTiles file) the map uses at start-up; empty for online tiles.
QString OfflineTilesFile();
// Stores `path` (empty: none) for the next start. Using the file now is UseOfflineTiles
// (map/OfflineTiles.h).
void SetOfflineTilesFile(const QString& path);

}  // namespace kx
