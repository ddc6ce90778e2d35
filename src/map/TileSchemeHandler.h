#pragma once
// The kxtiles: URL scheme that serves the offline tile file to the map page:
// kxtiles://tiles/{z}/{x}/{y} answers with the tile's bytes, or "not found" when the file has
// no such tile or no file is in use. A query (the page adds the file's generation so that a
// new file is never shown from the old one's cache) is ignored.
//
// The scheme has to be registered before the QApplication exists (RegisterTileScheme, which
// PrepareWebEngine calls); the handler is installed on a profile afterwards.

#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace kx {

inline constexpr char kTileScheme[] = "kxtiles";

void RegisterTileScheme();

struct TileAddress {
    int z = 0;
    int x = 0;
    int y = 0;
};

// z, x and y of kxtiles://tiles/z/x/y (an extension after y, such as ".png", is allowed);
// nullopt for anything else.
std::optional<TileAddress> ParseTileUrl(const QUrl& url);

class TileSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace kx
