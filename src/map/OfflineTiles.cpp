#include "map/OfflineTiles.h"

#include "map/TileSchemeHandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <mutex>
#include <utility>
#include <variant>

namespace kx {
namespace {

std::mutex tilesMutex;
std::shared_ptr<const MbTiles> tilesInUse;
int tilesGeneration = 0;

// The tile file's attribution, shown as text: the page takes HTML, and a tile file's text must
// not become markup there.
QString Attribution(const MbTiles& tiles) {
    const MbTilesMetadata& metadata = tiles.Metadata();
    QString text = QString::fromStdString(!metadata.attribution.empty() ? metadata.attribution
                                          : !metadata.name.empty()      ? metadata.name
                                                                        : std::string());
    if (text.isEmpty()) text = QFileInfo(QString::fromStdString(tiles.Path())).fileName();
    return text.toHtmlEscaped();
}

// The page's useTiles call for the tile file in use.
std::string UseTilesScript() {
    std::shared_ptr<const MbTiles> tiles;
    int generation = 0;
    {
        std::lock_guard lock(tilesMutex);
        tiles = tilesInUse;
        generation = tilesGeneration;
    }
    if (!tiles) return "window.useTiles && window.useTiles()";
    const MbTilesMetadata& metadata = tiles->Metadata();
    QJsonArray bounds;
    if (metadata.bounds)
        for (double value : *metadata.bounds) bounds.append(value);
    const QJsonArray arguments{
        QStringLiteral("%1://tiles/{z}/{x}/{y}?file=%2").arg(QLatin1String(kTileScheme)).arg(generation),
        metadata.minZoom, metadata.maxZoom, Attribution(*tiles),
        bounds.isEmpty() ? QJsonValue() : QJsonValue(bounds)};
    return "window.useTiles && window.useTiles.apply(null, " +
           QJsonDocument(arguments).toJson(QJsonDocument::Compact).toStdString() + ")";
}

}  // namespace

void InstallTileSchemeHandler(QWebEngineProfile& profile) {
    if (!profile.urlSchemeHandler(kTileScheme))
        profile.installUrlSchemeHandler(kTileScheme, new TileSchemeHandler(&profile));
}

std::string UseOfflineTiles(const std::string& path) {
    if (QCoreApplication::instance()) InstallTileSchemeHandler(*QWebEngineProfile::defaultProfile());
    std::shared_ptr<const MbTiles> tiles;
    std::string error;
    if (!path.empty()) {
        auto opened = MbTiles::Open(path);
        if (auto* reason = std::get_if<std::string>(&opened)) error = std::move(*reason);
        else tiles = std::move(std::get<std::unique_ptr<MbTiles>>(opened));
    }
    std::lock_guard lock(tilesMutex);
    tilesInUse = std::move(tiles);
    ++tilesGeneration;
    return error;
}

std::shared_ptr<const MbTiles> OfflineTiles() {
    std::lock_guard lock(tilesMutex);
    return tilesInUse;
}

bool OfflineTilesAvailable() { return OfflineTiles() != nullptr; }

void ShowOfflineTiles(QWebEnginePage& page) {
    InstallTileSchemeHandler(*page.profile());
    page.runJavaScript(QString::fromStdString(UseTilesScript()));
}

}  // namespace kx
