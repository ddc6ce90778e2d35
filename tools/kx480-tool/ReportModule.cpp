// kx480-report.so: kx480-tool report FILE --at MS -o OUT.pdf [--model N] [--tiles FILE]. The viewer's
// two-page report of a moment of a recording, printed to a PDF file by the same printing code,
// without a window: the channel pictures from the player, the panel values from the
// recording's telemetry, and the map picture from an offscreen map view when there is a GPS
// position.

#include "ArgParser.h"
#include "RecordingCheck.h"
#include "HiddenWindow.h"
#include "MediaCommands.h"
#include "core/ProgramPaths.h"
#include "core/ViewerOptions.h"
#include "map/CMapViewWnd.h"
#include "map/OfflineTiles.h"
#include "map/WebEngineSetup.h"
#include "playback/CPlaybackGraph.h"
#include "playback/TelemetryPull.h"
#include "report/ChannelPicture.h"
#include "report/CReportPrinter.h"
#include "telemetry/TelemetryLookup.h"
#include "telemetry/TelemetryPacket.h"
#include "telemetry/TelemetryTrack.h"
#include "trip/SourceTrips.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace kx::tool {

namespace {

constexpr int kPictureWaitMs = 10000;
constexpr int kMapWaitMs = 20000;

// Runs the event loop until `done` or the time is up.
template <class Done>
bool WaitFor(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The map view's picture of the position at `timeMs`, as the viewer's docked map shows it.
QImage MapPicture(std::uint32_t timeMs, const std::string& name) {
    CMapViewWnd view;
    view.Create(nullptr, kIdMapView, QRect(0, 0, 276, 203), true);
    view.show();
    bool loaded = false, ok = false;
    QObject::connect(&view, &CMapViewWnd::pageLoaded, [&](bool success) { loaded = true, ok = success; });
    view.Navigate(DataFolderWith("map/map.htm"));
    if (!WaitFor([&] { return loaded; }, kMapWaitMs) || !ok) return {};
    // The route coloured by speed with the recording's events, as the viewer's map shows it.
    std::vector<RoutePoint> route;
    const bool miles = TheViewerOptions().speedInMiles;
    AppendRoute(route, GpsTrack.Get()->records, 0, miles);
    std::vector<RouteMark> marks;
    for (const trip::Event& e : trip::EventsOf(name, GsensorTrack.Get()->records, {}))
        marks.push_back({e.timeMs, std::string(trip::EventKindName(e.kind))});
    view.SetRoute(std::move(route), miles ? "mph" : "km/h", std::move(marks));
    view.UpdatePosition(timeMs);
    // The page draws the route and the marker; tiles that do arrive in this time are shown.
    WaitFor([] { return false; }, 1500);
    return view.grab().toImage();
}

int ReportCommand(const Args& args) {
    const auto call = ParseReportCall(args);
    if (!call) return kExitFailure;
    const std::string& path = call->path;
    const std::string& out = call->out;
    const long long at = call->atMs;
    // The tile file is checked before the recording is opened: a wrong one fails at once.
    if (const std::string error = UseOfflineTiles(call->tiles); !error.empty()) {
        std::cerr << "kx480-tool report: " << error << '\n';
        return kExitFailure;
    }

    HiddenPlayer hidden;
    CPlaybackGraph& player = hidden.player;
    if (!hidden.Open(path)) {
        std::cerr << "kx480-tool report: " << path << " is not a readable recording (the player cannot open it)\n";
        return kExitUnreadable;
    }
    TelemetryLoad load;
    PullTelemetry(player, load);
    PublishTelemetry(std::move(load));
    player.Run();
    player.Pause();
    player.SeekMs(static_cast<int>(at));
    if (!player.MediaGraph()->WaitForPictures(kPictureWaitMs)) {
        std::cerr << "kx480-tool report: " << path << " shows no picture at " << at << " ms\n";
        return kExitFailure;
    }

    ReportInputs inputs;
    ChannelImage image;
    if (player.GrabChannelImage(0, image)) inputs.channel1 = ChannelPicture(image);
    inputs.channelCount = player.GetVideoPinCount();
    if (inputs.channelCount == 2 && player.GrabChannelImage(1, image)) inputs.channel2 = ChannelPicture(image);
    const auto time = static_cast<std::uint32_t>(player.GetPositionMs());
    float latitude = 0, longitude = 0;
    FindPositionAt(time, latitude, longitude);
    inputs.latitude = latitude;
    inputs.longitude = longitude;
    FindGsensorAt(time, inputs.x, inputs.y, inputs.z);
    inputs.modelIndex = static_cast<int>(call->model);
    if (latitude != 0 && longitude != 0) inputs.mapPicture = MapPicture(time, std::filesystem::path(path).filename().string());
    player.CloseRecording();

    const bool printed = PrintReport(nullptr, inputs, [&out](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(out));
        return true;
    });
    if (!printed) {
        std::cerr << "kx480-tool report: cannot write " << out << '\n';
        return kExitFailure;
    }
    std::cout << "report=" << out << " pages=2 position_ms=" << time << " channels=" << inputs.channelCount
              << " map=" << (inputs.mapPicture.isNull() ? 0 : 1) << '\n';
    return kExitOk;
}

}  // namespace

}  // namespace kx::tool

extern "C" __attribute__((visibility("default"))) int kx480_report_command(const char* command, int argc,
                                                                            const char* const* argv) {
    if (std::string(command ? command : "") != "report") return kx::tool::kExitFailure;
    // No window is shown: the offscreen platform unless a display is there to use.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    kx::PrepareWebEngine("--disable-gpu");
    int qtArgc = 1;
    char name[] = "kx480-tool";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    return kx::tool::ReportCommand(kx::tool::Args(argv, argv + argc));
}
