#include "map/TileSchemeHandler.h"

#include "map/OfflineTiles.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace kx {

void RegisterTileScheme() {
    if (!QWebEngineUrlScheme::schemeByName(kTileScheme).name().isEmpty()) return;
    QWebEngineUrlScheme scheme(kTileScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // The map page is a local file, and local pages load nothing from remote schemes (the web
    // engine's LocalContentCanAccessRemoteUrls is off): the tiles come from a local scheme.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

std::optional<TileAddress> ParseTileUrl(const QUrl& url) {
    if (url.scheme() != QLatin1String(kTileScheme) || url.host() != QLatin1String("tiles"))
        return std::nullopt;
    QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 3) return std::nullopt;
    if (const qsizetype dot = parts[2].indexOf(QLatin1Char('.')); dot >= 0) parts[2].truncate(dot);
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        bool ok = !part.isEmpty();
        for (QChar c : part) ok = ok && c.isDigit();
        values[i] = ok ? part.toInt(&ok) : 0;
        if (!ok) return std::nullopt;
    }
    return TileAddress{values[0], values[1], values[2]};
}

void TileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto address = ParseTileUrl(job->requestUrl());
    if (!address) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    const auto tiles = OfflineTiles();
    auto tile = tiles ? tiles->Tile(address->z, address->x, address->y) : std::nullopt;
    if (!tile) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(reinterpret_cast<const char*>(tile->bytes.data()),
                    static_cast<int>(tile->bytes.size()));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(tile->mimeType), buffer);
}

}  // namespace kx
