// kx480-viewer [PATH...] [--card IMAGE[:ROOT]] [--view front|rear|both] [--screenshot FILE]
//              [--quit-after SECONDS] [--tiles FILE.mbtiles]
//
// Starts the viewer. Folders and files named on the command line, or a card image, are loaded
// after the start-up notice as a drop would load them. --screenshot saves a picture of the
// window just before --quit-after ends the program (for scripted runs without a display), which
// also prints the number of pictures the playing recording dropped.
// --view picks the channel view once a two-channel recording plays, as its button would.
// --tiles shows the map from an offline tile file (MBTiles) for this run instead of the one
// the settings name; a file that cannot be used is reported and the map uses online tiles.

#include "sound/QtAudioSink.h"
#include "viewer/CDravikViewerDlg.h"
#include "card/DriveDiscovery.h"
#include "map/OfflineTiles.h"
#include "map/WebEngineSetup.h"
#include "viewer/ViewerSettings.h"
#include "controls/ProgramStyle.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct CommandLine {
    std::vector<std::string> paths;
    std::vector<kx::CardImageOption> cards;
    std::string screenshot;
    std::string tiles;
    double quitAfter = 0;
    std::optional<kx::ChannelView> view;
    bool ok = true;
    bool help = false;
};

constexpr const char* kUsage =
    "usage: kx480-viewer [PATH...] [--card IMAGE[:ROOT]] [--view front|rear|both] [--screenshot FILE]"
    " [--quit-after SECONDS] [--tiles FILE.mbtiles]\n"
    "options:\n"
    "  PATH...                            folders and recording files, loaded after the start-up notice\n"
    "                                     as a drop on the window would load them\n"
    "  --card IMAGE[:ROOT]                a card image standing for a card in a reader; ROOT is a folder\n"
    "                                     standing for its mounted first partition\n"
    "  --view front|rear|both             the channel view once a two-channel recording plays\n"
    "  --screenshot FILE                  save a picture of the window just before --quit-after ends\n"
    "                                     the program\n"
    "  --quit-after SECONDS               end the program after SECONDS, printing the pictures the\n"
    "                                     playing recording dropped\n"
    "  --tiles FILE.mbtiles               show the map from an offline tile file (MBTiles) for this run\n"
    "                                     instead of the one the settings name\n"
    "  --help                             this text\n";

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") line.help = true;
        else if (arg == "--card" && hasValue) line.cards.push_back(kx::ParseCardImageOption(argv[++i]));
        else if (arg == "--screenshot" && hasValue) line.screenshot = argv[++i];
        else if (arg == "--quit-after" && hasValue) line.quitAfter = std::atof(argv[++i]);
        else if (arg == "--tiles" && hasValue) line.tiles = argv[++i];
        else if (arg == "--view" && hasValue) {
            const std::string view = argv[++i];
            if (view == "front") line.view = kx::ChannelView::Front;
            else if (view == "rear") line.view = kx::ChannelView::Rear;
            else if (view == "both") line.view = kx::ChannelView::Both;
            else line.ok = false;
        }
        else if (arg.rfind("--", 0) == 0) line.ok = false;
        else line.paths.push_back(arg);
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.help || !line.ok) {
        (line.ok ? std::cout : std::cerr) << kUsage;
        return line.ok ? 0 : 2;
    }
    kx::PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("kx480-viewer");
    // Titles of message boxes and dialogs that have none of their own.
    QApplication::setApplicationDisplayName("KX480 Viewer");
    kx::ApplyProgramStyle(app);

    const std::string tiles =
        line.tiles.empty() ? kx::OfflineTilesFile().toStdString() : line.tiles;
    if (const std::string error = kx::UseOfflineTiles(tiles); !error.empty())
        std::cerr << "kx480-viewer: " << error << "; the map uses online tiles\n";

    kx::QtAudioSink sound;
    int result = 0;
    {
        kx::CDravikViewerDlg window;
        window.SetCardImages(line.cards);
        if (!line.cards.empty()) window.SetStartupCard(line.cards.front().image);
        else window.SetStartupPaths(line.paths);
        window.Initialise(&sound);
        window.show();
        if (line.view)
            QObject::connect(&window, &kx::CDravikViewerDlg::openingFinished, &window,
                             [&window, view = *line.view](bool opened) {
                                 if (opened) window.ShowChannelView(view);
                             });
        if (line.quitAfter > 0) {
            QTimer::singleShot(static_cast<int>(line.quitAfter * 1000), &window, [&window, &line] {
                if (!line.screenshot.empty()) {
                    if (window.grab().save(QString::fromStdString(line.screenshot)))
                        std::printf("screenshot: %s\n", line.screenshot.c_str());
                    else
                        std::fprintf(stderr, "kx480-viewer: cannot save %s\n", line.screenshot.c_str());
                    std::fflush(stdout);
                }
                // For scripted runs: how many pictures the playing recording dropped so far.
                if (const kx::CMediaGraph* graph = window.Player().MediaGraph()) {
                    std::printf("dropped_pictures: %llu\n", static_cast<unsigned long long>(graph->DroppedPictures()));
                    std::fflush(stdout);
                }
                // Closing from inside a modal loop (the loading notice) must end that loop too.
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top != &window && top->isVisible()) top->close();
                window.close();
                QApplication::quit();
            });
        }
        result = QApplication::exec();
    }
    return result;
}
