#include "viewer/ViewerSettings.h"

#include "core/ProgramPaths.h"

#include <QDir>
#include <QSettings>

namespace kx {

namespace {

constexpr int kHistoryLength = 10;
constexpr const char* kHistoryKey = "picker/history";
constexpr const char* kTilesKey = "map/tiles";

}  // namespace

std::unique_ptr<QSettings> OpenViewerSettings() {
    const QString folder = QString::fromStdString(UserConfigFolder());
    QDir().mkpath(folder);
    return std::make_unique<QSettings>(folder + "/viewer.ini", QSettings::IniFormat);
}

QStringList PickerHistory() {
    QStringList places = OpenViewerSettings()->value(kHistoryKey).toStringList();
    places.removeAll(QString());
    while (places.size() > kHistoryLength) places.removeLast();
    return places;
}

void RememberPickerPlace(const QString& place) {
    if (place.isEmpty()) return;
    QStringList places = PickerHistory();
    places.removeAll(place);
    places.prepend(place);
    while (places.size() > kHistoryLength) places.removeLast();
    OpenViewerSettings()->setValue(kHistoryKey, places);
}

QString OfflineTilesFile() { return OpenViewerSettings()->value(kTilesKey).toString(); }

void SetOfflineTilesFile(const QString& path) {
    auto settings = OpenViewerSettings();
    if (path.isEmpty()) settings->remove(kTilesKey);
    else settings->setValue(kTilesKey, path);
}

}  // namespace kx
