#pragma once
// The web map: a browser control that loads <program folder>/map/map.htm once and follows the
// GPS position of the playing moment through the page's positionChange function. One instance
// for the whole program; it moves between the main window's map panel and the floating map
// window (CDvMapPanelCtrl::MoveMapView).
//
// The browser itself is made when the view is first shown (or asked for): a web view in a
// window makes the whole window composed through OpenGL, which without a graphics card is
// software rendering of every repaint. The page named by Navigate loads once the browser exists.
//
// Script calls go through the bridge (RunScriptCommand): a page that is missing, still loading
// or lacks the function answers with empty text, and the next timer tick simply tries again.

#include "telemetry/TelemetryRecords.h"
#include "telemetry/TelemetryTrack.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QWebEngineView;

namespace kx {

inline constexpr int kIdMapView = 2091;

// A fix of the route drawn coloured by speed: its time on the viewer's timeline (ms), place in
// decimal degrees and speed in the units named with the route.
struct RoutePoint {
    std::int64_t ms = 0;
    double latitude = 0, longitude = 0;
    double speed = 0;
    bool operator==(const RoutePoint&) const = default;
};
struct RouteMark {
    std::int64_t ms = 0;
    std::string kind;
    bool operator==(const RouteMark&) const = default;
};
// Appends the valid fixes of a recording that starts `offsetMs` into the timeline, with speeds
// in mph when `miles`.
void AppendRoute(std::vector<RoutePoint>& route, const std::vector<CGPSData>& fixes, std::int64_t offsetMs, bool miles);

class CMapViewWnd : public QWidget {
    Q_OBJECT

public:
    using ScriptResult = std::function<void(const QString& text)>;

    explicit CMapViewWnd(QWidget* parent = nullptr);
    ~CMapViewWnd() override;

    bool Create(QWidget* parent, int id, const QRect& rect, bool visible = true);
    int ControlId() const { return id_; }

    // Navigated flag 0 and last position 0, 0.
    void Reset();
    // Last position 0, 0; the page stays loaded.
    void ForgetPosition() { lastLatitude_ = lastLongitude_ = 0; }
    // Loads the page from the program's folder, once; nothing when already navigated or when
    // the program's folder is unknown (the flag then stays clear).
    void Navigate();
    // The same with an explicit program folder.
    void Navigate(const std::string& programFolder);
    bool IsNavigated() const { return navigated_; }
    // True once the page finished loading successfully.
    bool IsPageLoaded() const { return pageLoaded_; }

    // Sends the position of the GPS fix at `timeMs` (the lookup's first fix at or after it).
    // Nothing is sent, and the last position stays, when the view is not navigated, the track
    // is empty, or the fix found is missing or not valid. True when a command was sent.
    bool UpdatePosition(std::uint32_t timeMs);
    // Sends the last position again.
    void ResendPosition();
    double LastLatitude() const { return lastLatitude_; }
    double LastLongitude() const { return lastLongitude_; }

    // The bridge: parses `command` and calls the page's function with string arguments.
    // `done` (optional) receives the function's result as text when it arrives, or empty text
    // when nothing could be called. Returns false when nothing was called.
    bool RunScriptCommand(const QString& command, ScriptResult done = {});

    // The route with times and speeds, and the events on it; sent now and whenever the page
    // loads again. An empty route leaves the plain track.
    void SetRoute(std::vector<RoutePoint> points, const std::string& units, std::vector<RouteMark> marks);
    const std::vector<RoutePoint>& Route() const { return route_; }

    // The browser, made now if it was not yet.
    QWebEngineView* Browser();
    // Whether the browser has been made.
    bool HasBrowser() const { return browser_ != nullptr; }

signals:
    // The page finished loading (ok false for a missing page).
    void pageLoaded(bool ok);
    // The user clicked the route: seek to this time on the timeline the route was sent with.
    void routeSeekRequested(qint64 ms);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnLoadFinished(bool ok);
    void SendTrackIfChanged();
    void SendRoute();
    void PollRouteClick();

    int id_ = 0;
    QWebEngineView* browser_ = nullptr;
    QString pendingPage_;  // the page to load once the browser exists
    bool navigated_ = false;
    bool pageLoaded_ = false;
    double lastLatitude_ = 0;
    double lastLongitude_ = 0;
    std::shared_ptr<const TrackSnapshot<CGPSData>> sentTrack_;
    std::vector<RoutePoint> route_;
    std::vector<RouteMark> marks_;
    std::string units_ = "km/h";
    QTimer* clickPoll_ = nullptr;
    bool pollPending_ = false;
};

}  // namespace kx
