#include "map/CMapViewWnd.h"

#include "core/DebugLog.h"
#include "core/ProgramPaths.h"
#include "map/MapBridge.h"
#include "map/OfflineTiles.h"
#include "telemetry/TelemetryLookup.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>


namespace kx {

void AppendRoute(std::vector<RoutePoint>& route, const std::vector<CGPSData>& fixes, std::int64_t offsetMs, bool miles) {
    for (const CGPSData& fix : fixes) {
        if (!fix.valid) continue;
        route.push_back({offsetMs + fix.time, NmeaToDegrees(fix.latitude), NmeaToDegrees(fix.longitude),
                         miles ? fix.speed * kMilesPerKilometre : fix.speed});
    }
}

CMapViewWnd::CMapViewWnd(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DvMapViewWnd"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page keeps a click on the route until asked; asking four times a second is cheap.
    clickPoll_ = new QTimer(this);
    clickPoll_->setInterval(250);
    connect(clickPoll_, &QTimer::timeout, this, &CMapViewWnd::PollRouteClick);
}

void CMapViewWnd::SetRoute(std::vector<RoutePoint> points, const std::string& units, std::vector<RouteMark> marks) {
    if (points == route_ && marks == marks_ && units == units_) return;
    route_ = std::move(points);
    marks_ = std::move(marks);
    units_ = units;
    SendRoute();
}

void CMapViewWnd::SendRoute() {
    if (!pageLoaded_) return;
    QString command = QStringLiteral("route('%1'").arg(QString::fromStdString(units_));
    command.reserve(static_cast<qsizetype>(route_.size()) * 48 + 16);
    for (const RoutePoint& p : route_)
        command += QString::asprintf(", '%lld', '%.6f', '%.6f', '%.1f'", static_cast<long long>(p.ms), p.latitude,
                                     p.longitude, p.speed);
    command += QLatin1Char(')');
    RunScriptCommand(command);
    QString events = QStringLiteral("routeEvents(");
    for (const RouteMark& m : marks_)
        events += QString::asprintf("'%lld', '%s', ", static_cast<long long>(m.ms), m.kind.c_str());
    events += QLatin1Char(')');
    RunScriptCommand(events);
    if (route_.empty()) clickPoll_->stop();
    else clickPoll_->start();
}

void CMapViewWnd::PollRouteClick() {
    if (!pageLoaded_ || pollPending_) return;
    pollPending_ = true;
    QPointer<CMapViewWnd> self(this);
    RunScriptCommand(QStringLiteral("takeSeek()"), [self](const QString& text) {
        if (!self) return;
        self->pollPending_ = false;
        bool ok = false;
        const qint64 ms = text.toLongLong(&ok);
        if (ok && ms >= 0) emit self->routeSeekRequested(ms);
    });
}

QWebEngineView* CMapViewWnd::Browser() {
    if (browser_) return browser_;
    browser_ = new QWebEngineView(this);
    layout()->addWidget(browser_);
    connect(browser_, &QWebEngineView::loadStarted, this, [this] { pageLoaded_ = false; });
    connect(browser_, &QWebEngineView::loadFinished, this, &CMapViewWnd::OnLoadFinished);
    if (!pendingPage_.isEmpty()) browser_->load(QUrl::fromLocalFile(std::exchange(pendingPage_, QString())));
    return browser_;
}

void CMapViewWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Browser();
}

CMapViewWnd::~CMapViewWnd() = default;

bool CMapViewWnd::Create(QWidget* parent, int id, const QRect& rect, bool visible) {
    setParent(parent);
    id_ = id;
    setGeometry(rect);
    setVisible(visible);
    return true;
}

void CMapViewWnd::Reset() {
    navigated_ = false;
    lastLatitude_ = 0;
    lastLongitude_ = 0;
}

void CMapViewWnd::Navigate() { Navigate(DataFolderWith("map/map.htm")); }

void CMapViewWnd::Navigate(const std::string& programFolder) {
    if (navigated_ || programFolder.empty()) return;
    const QString page = QString::fromStdString(programFolder) + QStringLiteral("/map/map.htm");
    if (browser_) browser_->load(QUrl::fromLocalFile(page));
    else pendingPage_ = page;
    navigated_ = true;
}

void CMapViewWnd::OnLoadFinished(bool ok) {
    pageLoaded_ = ok;
    if (ok && OfflineTilesAvailable()) ShowOfflineTiles(*browser_->page());
    if (!ok) DebugLog("map: the page did not load");
    // A page loaded again has lost its track and route.
    sentTrack_.reset();
    pollPending_ = false;
    SendRoute();
    emit pageLoaded(ok);
}

// The page draws the recording's route so that it shows even where no map tile loads; it is
// sent again whenever a new recording's fixes have been published.
void CMapViewWnd::SendTrackIfChanged() {
    auto track = GpsTrack.Get();
    if (!pageLoaded_ || track == sentTrack_) return;
    QString command = QStringLiteral("track(");
    for (const CGPSData& fix : track->records) {
        if (!fix.valid) continue;
        command += QString::asprintf("'%lf', '%lf', ", NmeaToDegrees(fix.latitude),
                                     NmeaToDegrees(fix.longitude));
    }
    command += QLatin1Char(')');
    if (RunScriptCommand(command)) sentTrack_ = std::move(track);
}

bool CMapViewWnd::UpdatePosition(std::uint32_t timeMs) {
    if (!navigated_) return false;
    const auto track = GpsTrack.Get();
    if (track->records.empty()) return false;
    const CGPSData* fix = FindRecordAt(*track, timeMs);
    if (!fix || !fix->valid) return false;
    lastLatitude_ = NmeaToDegrees(fix->latitude);
    lastLongitude_ = NmeaToDegrees(fix->longitude);
    SendTrackIfChanged();
    RunScriptCommand(QString::fromStdString(PositionCommand(lastLatitude_, lastLongitude_)));
    return true;
}

void CMapViewWnd::ResendPosition() {
    SendTrackIfChanged();
    RunScriptCommand(QString::fromStdString(PositionCommand(lastLatitude_, lastLongitude_)));
}

bool CMapViewWnd::RunScriptCommand(const QString& command, ScriptResult done) {
    const auto call = ParseScriptCommand(command.toStdString());
    if (!call || !pageLoaded_ || !browser_) {
        if (done) done(QString());
        return false;
    }
    const QString script = QString::fromStdString(ScriptCallText(*call));
    browser_->page()->runJavaScript(script, [done = std::move(done)](const QVariant& result) {
        if (done) done(result.isNull() ? QString() : result.toString());
    });
    return true;
}

}  // namespace kx
