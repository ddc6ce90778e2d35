#pragma once
// The main window: a caption-less, skinned window that owns every panel, the playlist, the
// player and the recording source, and routes buttons, keys, menu items, timers and drops to
// playback control, the playlist and snapshot capture.
//
// Everything runs on the UI thread except the opening of a recording, which runs on one worker
// thread at a time (OpenRecordingWorker). The worker is cancelled cooperatively, never killed;
// it reaches the window only through calls queued to the UI thread, and while it runs the
// opening flag blocks every command.

#include "core/ViewerLayout.h"
#include "viewer/CommandIds.h"
#include "card/DriveDiscovery.h"
#include "card/RecordingSource.h"
#include "export/ExportClip.h"
#include "controls/IMainWindowLink.h"
#include "controls/ISeekTarget.h"
#include "playback/CPlaybackGraph.h"
#include "report/CReportPrinter.h"
#include "trip/Events.h"
#include "trip/SourceTrips.h"
#include "trip/TripSettings.h"
#include "trip/Trips.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QMenu;

namespace kx {

class AudioSink;
class CDvButtonCtrl;
class CDvGsensorCtrl;
class CDvListCtrl;
class CDvMapPanelCtrl;
class CDvScreenCtrl;
class CDvSimpleSliderCtrl;
class CDvSliderCtrl;
class CDvSpeedCtrl;
class CDvTextCtrl;
class CDvVolumeCtrl;
class CFileLoadDlg;
class CMapDlg;
class CMapNoConnectedWnd;
class CMapNoDataWnd;
class CMapViewWnd;
class CardRemovalWatcher;
class CZoomDlg;
struct CardMaintenanceHooks;

class CDravikViewerDlg : public QWidget, public IMainWindowLink, public ISeekTarget {
    Q_OBJECT
public:
    // How message boxes are shown: the text, whether it asks yes/no; returns true for OK/yes.
    // Tests replace it to record the messages instead of blocking on them.
    using MessageHandler = std::function<bool(const QString& text, bool yesNo)>;

    explicit CDravikViewerDlg(QWidget* parent = nullptr);
    ~CDravikViewerDlg() override;

    // Builds the window (the dialog initialisation): controls, layout, tooltips, timers.
    // `sound` is the sound device for the player (null: no sound).
    bool Initialise(AudioSink* sound);

    // Card images named on the command line stand for drives of their own.
    void SetCardImages(std::vector<CardImageOption> images);
    void SetDiscoveryRoots(DriveDiscoveryRoots roots);
    // Paths to load after the start-up notice, as if dropped on the window.
    void SetStartupPaths(std::vector<std::string> paths) { startupPaths_ = std::move(paths); }
    // The card image (or drive root) to load after the start-up notice.
    void SetStartupCard(const std::string& devicePath) { startupCard_ = devicePath; }
    void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }
    // Chooses the printer for the report (the print dialog unless set).
    void SetPrinterChooser(PrinterChooser chooser) { printerChooser_ = std::move(chooser); }
    // The wait before each opening (the player settles after the previous graph).
    void SetOpenSettleMs(int ms) { openSettleMs_ = ms; }
    // The scratch folder for rebuilt card recordings (the program's temp folder unless set).
    void SetTempFolder(std::string folder) { tempFolder_ = std::move(folder); }
    const std::string& TempFolderPath() const { return tempFolder_; }
    // How long the start-up notice and the loading notice stay (5000 and 3000 ms).
    void SetNoticeTimes(int startupMs, int loadingMs) { startupNoticeMs_ = startupMs, loadingNoticeMs_ = loadingMs; }

    // ---- commands ----------------------------------------------------------------------------
    // Every button, menu item and key ends here; ignored while a recording is being opened.
    void OnCommand(int id);
    void OnTimer(int id);
    // A volume with this root (mount point or card image) went away.
    void OnVolumeRemoved(const std::string& root);
    // Loads a source: the drive whose root equals the first path, else the computer entry with
    // these paths as dropped items, then the loading dialog fills the list (mode 3).
    void LoadDroppedPaths(const std::vector<std::string>& paths);
    // Loads the drive (card image or removable drive) with this root or device path (mode 2).
    bool LoadDrive(const std::string& rootOrDevice);
    // The context menu for the current language, built with the menu's ids.
    std::unique_ptr<QMenu> BuildContextMenu() const;
    // The menu that shows: the one above and, after a separator, the trip, event, frame and
    // full-screen commands (in English) with the events of the open recording.
    std::unique_ptr<QMenu> BuildMenuWithTrips() const;
    void PlayRow(int row);
    void ShowChannelView(ChannelView view);

    // ---- state, for the panels and tests ------------------------------------------------------
    bool IsOpening() const { return openingToken_.load() != 0; }
    LayoutMode Mode() const { return mode_; }
    ChannelView View() const { return view_; }
    int CurrentRow() const { return currentRow_; }
    const std::string& CurrentFileName() const { return currentFileName_; }
    const std::string& CurrentCardDrive() const { return currentCardDrive_; }
    bool IsMuted() const { return muted_; }
    float SpeedValue() const { return speedValue_; }
    bool HasGps() const { return hasGps_; }
    bool StartedMark() const { return started_.load(); }
    int OpenAttempts() const { return openAttempts_.load(); }
    bool PositionTimerRunning() const;
    CPlaybackGraph& Player() { return player_; }
    CRecordingSource& Source() { return source_; }
    CDvButtonCtrl* Button(int id) const;
    CDvListCtrl* List() const { return list_; }
    CDvTextCtrl* Text(int id) const;
    CDvSliderCtrl* SeekSlider() const { return seek_; }
    CZoomDlg* ZoomWindow() const { return zoomDlg_.get(); }
    CDvSimpleSliderCtrl* SpeedSlider() const { return speedSlider_; }
    CDvSimpleSliderCtrl* BrightSlider() const { return brightSlider_; }
    CDvVolumeCtrl* Volume() const { return volume_; }
    CDvSpeedCtrl* SpeedDisplay() const { return speedDisplay_; }
    CDvGsensorCtrl* Gsensor() const { return gsensor_; }
    CDvScreenCtrl* FrontScreen() const { return front_; }
    CDvScreenCtrl* RearScreen() const { return rear_; }
    QWidget* NoDataPlaceholder() const;
    QWidget* NoConnectionPlaceholder() const;
    CDvMapPanelCtrl* MapPanel() const { return mapPanel_; }
    CMapViewWnd* MapView() const { return mapView_; }
    QWidget* FileLoadDialog() const;
    // The video area of the current layout.
    QRect VideoArea() const;

    // ---- trips and events ----------------------------------------------------------------------
    // The trip number of every list row (rows of one trip play straight through).
    const std::vector<int>& RowTrips() const { return rowTrips_; }
    // The events of the open recording, in time order.
    const std::vector<trip::Event>& Events() const { return events_; }
    const trip::TripSettings& TripSettings() const { return tripSettings_; }
    // Applies new trip and event settings (the list is grouped again, events found again).
    void SetTripSettings(const trip::TripSettings& settings);
    // Shows the map from this MBTiles file from now on and keeps it for the next start (empty:
    // online tiles). False, with a message, when the file cannot be used; the map then shows the
    // online tiles and the setting stays as it was.
    bool ApplyOfflineTiles(const QString& path);
    // Plays `row` and the rest of its trip, then stops.
    void PlayTripFrom(int row);
    // Whether the seek bar and the time text span the whole trip.
    bool TripTimelineOn() const { return tripTimeline_; }
    void SetTripTimeline(bool on);
    // The trip timeline's length and the position on it (ms); the open recording's when it is off.
    std::int64_t TimelineLengthMs();
    std::int64_t TimelinePositionMs();
    // Seeks on the current timeline (the trip's when it is on), opening another recording of
    // the trip when the time lies in it.
    void SeekTimeline(std::int64_t ms);
    // Jumps to the next (+1) or previous (-1) event; false when there is none that way.
    bool JumpToEvent(int direction);
    // While paused: one picture forward (+1) or back (-1), into the next or previous recording
    // of the trip at the edges.
    void StepFrame(int direction);
    // The video area alone on the whole screen.
    bool IsVideoFullScreen() const { return videoFullScreen_; }
    void SetVideoFullScreen(bool on);
    // Whether the recording after the open one is being built ahead or is ready.
    bool HasNextPrepared() const;

    // ---- evidence clips ---------------------------------------------------------------------------
    // Marks the clip's in (I) or out (O) point at the playing position.
    void MarkClipIn() { MarkClipPoint(true); }
    void MarkClipOut() { MarkClipPoint(false); }
    // The in and out points on the current timeline (-1: not set or not on it).
    std::int64_t ClipInMs();
    std::int64_t ClipOutMs();
    // A request for the marked range (else 30 s from the position), with its recordings in
    // order; `why` says what is wrong when there is nothing that can be exported.
    std::optional<clip::ClipRequest> ClipRequestFromMarks(std::string& why);
    // Runs the export on a worker with a progress dialog and Cancel; the window stays live.
    // The result is also shown as a message.
    clip::ClipResult RunClipExport(const clip::ClipRequest& request);
    // Makes the export quiet (no progress dialog), for tests.
    void SetClipProgressShown(bool shown) { clipProgressShown_ = shown; }

    // IMainWindowLink
    bool IsBusy() const override { return IsOpening(); }
    void FocusDesignatedControl() override;
    void DropFiles(const QStringList& paths) override;
    // ISeekTarget
    bool IsRecordingOpen() const override;
    void SeekMs(std::int64_t milliseconds) override;

signals:
    // The worker finished an opening (whatever its outcome); for tests and the start-up script.
    void openingFinished(bool opened);
    // Timer 1 ran.
    void positionUpdated();
    // Playing went straight on into `row`, which the player had built ahead.
    void advanced(int row);
    // The events of the open recording (or its trip) were found.
    void eventsChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    // Runs the steps the opener queued for the UI thread.
    void RunUiSteps();

private:
    struct OpenRequest;

    // initialisation
    void CreateControls();
    CDvButtonCtrl* MakeButton(int id, int face, bool visible = true);
    void LoadButtonImages();
    void SetMuteImages();
    void LoadTooltips(bool afterSettings);
    QTimer* MakeTimer(int id, int periodMs, bool singleShot);

    // layout and painting
    void RunLayout();
    void PlaceScreensForView();
    void PaintBackground(QPainter& painter);
    bool HandleKey(QKeyEvent* event);

    // playback control
    void PausePlayback();
    void ResumePlayback();
    void StopPlayback(bool hideScreens);
    void EnablePlayingControls();
    void DisablePlayingControls();
    void UpdatePosition();
    void OnPlay();
    void OnRewind();
    void OnForward();
    void OnSpeedSlider(int position);
    void OnSpeedDefault();
    void StepSpeedSlider(int delta);
    void OnBrightSlider(int position);
    void StepBrightSlider(int delta);
    void OnBrightDefault();
    void ApplyBrightness(int level);
    void RedrawPausedPicture();
    void OnVolumeLevel(int level);
    void StepVolume(int delta);
    void Unmute();
    void OnMute();
    void OnRearMirror();
    void ApplyRearMirrorIfPlaying();
    void ApplyChannelButtons(const std::string& fileName);
    PlayState State() const;
    bool PlayingOrPaused() const;
    void HideScreens();
    void ClearTempFolder();

    // playlist and opener
    void FillPlaylist(bool all, RecordingKind kind);
    void OnKindFilter(int id);
    void OnPrev();
    void OnNext();
    void OnOpen();
    void OnMerge();
    void ShowEmptySource();
    void RunFileLoadDialog(int mode);
    void FillFromLoadDialog();
    void OpenRecordingWorker(std::shared_ptr<OpenRequest> request);
    bool OpenRow(OpenRequest& request);
    bool RunOnUi(OpenRequest& request, std::function<void()> step);
    void PostUiStep(std::function<void()> step);
    void UpdateMapArea();
    void OnListDoubleClick(int row);
    void FinishWorker();
    void ApplyMapArea();
    std::string loadPath_;

    // other commands
    void OnCapture();
    void OnToggleLayout();
    void OnAbout();
    void OnSettings();
    void OnPrint();
    void OnZoom();
    ReportInputs GatherReportInputs();
    // The card list and the card format the settings dialog works with.
    CardMaintenanceHooks CardHooks();
    void OnMapButton();
    void DockMap();
    void OnCloseCommand();
    void OnCardRemoved();
    // The language text `stringId` between `prefix` and `suffix`; skipped without a table.
    bool ShowMessage(int stringId, const QString& prefix = {}, bool yesNo = false, const QString& suffix = {});
    bool ShowText(const QString& text, bool yesNo = false);
    void TellIfUnreadable(const SourceDrive& drive);
    void ShowContextMenu(const QPoint& globalPos);
    void AddTripMenuItems(QMenu& menu) const;

    // trips, events, frames and full screen
    struct PrepareJob;
    void GroupListIntoTrips(const std::vector<PlaylistRow>& rows);
    bool SameTrip(int row, int other) const;
    int TripFirstRow(int row) const;
    int TripLastRow(int row) const;
    void MaybePrepareNext(std::uint64_t position, std::uint64_t duration);
    void DropPrepared();
    void OnAdvanced(int row);
    void OnPlayerAdvanced();
    // The recording built ahead is being built or is ready to take over.
    bool WaitingForHandOver() const;
    // Reads the telemetry of the open recording off the UI thread and publishes it.
    void ReloadTelemetry();
    void StopTelemetryReload();
    // Finds the events of every recording of the open one's trip off the UI thread.
    void FindTripEvents();
    void StopEventSearch();
    void ApplyEventMarks();
    // The route of the open recording (of its trip with the trip timeline on), coloured by
    // speed on the map, with the events on it.
    void SendRouteToMap();
    void OnGsensorSeek(int ms);
    void OnOpenedRow();
    void OnTripSettingsDialog();
    void OnExportClipDialog();
    void MarkClipPoint(bool in);
    void ApplyClipMarks();
    std::int64_t TimelineOfPoint(int row, std::int64_t ms);
    void LoadTripSettings();

    // owned objects
    CRecordingSource source_;
    CPlaybackGraph player_;
    std::vector<std::string> startupPaths_;
    std::vector<CardImageOption> cardImages_;
    DriveDiscoveryRoots discoveryRoots_;
    std::string startupCard_;
    MessageHandler messageHandler_;
    PrinterChooser printerChooser_;

    // controls
    std::map<int, CDvButtonCtrl*> buttons_;
    std::map<int, int> buttonFaces_;
    std::map<int, CDvTextCtrl*> texts_;
    CDvListCtrl* list_ = nullptr;
    CDvSliderCtrl* seek_ = nullptr;
    CDvSimpleSliderCtrl* speedSlider_ = nullptr;
    CDvSimpleSliderCtrl* brightSlider_ = nullptr;
    CDvVolumeCtrl* volume_ = nullptr;
    CDvSpeedCtrl* speedDisplay_ = nullptr;
    CDvGsensorCtrl* gsensor_ = nullptr;
    CDvScreenCtrl* front_ = nullptr;
    CDvScreenCtrl* rear_ = nullptr;
    CDvMapPanelCtrl* mapPanel_ = nullptr;
    CMapViewWnd* mapView_ = nullptr;
    CMapNoDataWnd* noData_ = nullptr;
    CMapNoConnectedWnd* noConnection_ = nullptr;
    std::unique_ptr<CMapDlg> mapDlg_;
    std::unique_ptr<CZoomDlg> zoomDlg_;
    QPointer<CFileLoadDlg> loadDlg_;
    CardRemovalWatcher* removalWatcher_ = nullptr;
    std::map<int, QTimer*> timers_;

    // state
    LayoutMode mode_ = LayoutMode::Full;
    ChannelView view_ = ChannelView::Front;
    int currentRow_ = -1;
    int pendingRow_ = -1;
    bool muted_ = false;
    float speedValue_ = 1.0f;
    std::string currentFileName_;
    std::string currentCardDrive_;
    std::string tempFolder_;
    bool hasGps_ = false;
    std::atomic<bool> started_{false};
    bool online_ = false;
    bool closing_ = false;
    bool initialised_ = false;
    bool kindEnabled_[4] = {false, false, false, false};  // all, normal, event, parking
    int openSettleMs_ = 500;
    int startupNoticeMs_ = 5000;
    int loadingNoticeMs_ = 3000;
    QPoint dragOffset_;
    QPoint pressGlobal_;
    bool movePending_ = false;  // pressed on the background; moves once the pointer travels
    bool dragging_ = false;     // moving by hand

    // trips and events
    trip::TripSettings tripSettings_;
    std::vector<trip::TripItem> tripItems_;  // per list row
    std::vector<trip::RowFile> rowFiles_;    // per list row
    std::vector<int> rowTrips_;              // trip number per list row
    std::vector<trip::Event> events_;        // of the open recording
    std::map<int, std::vector<trip::Event>> tripEvents_;  // per row of the open trip, as found
    std::map<int, std::vector<CGPSData>> tripFixes_;      // the same rows' GPS fixes
    int eventsTripFirst_ = -1;               // first row of the trip tripEvents_ belongs to
    bool tripTimeline_ = false;
    int tripEndRow_ = -1;       // playing stops after this row ("Play trip from here"); -1: no end
    int pendingSeekMs_ = -1;    // where the row being opened starts (trip timeline, frame steps)
    bool pendingPause_ = false;  // and whether it stays paused there
    std::shared_ptr<PrepareJob> prepareJob_;
    std::thread prepareThread_;
    int endWaitTicks_ = 0;  // position updates seen at the end while the next is handed over
    std::thread telemetryThread_;
    std::shared_ptr<std::atomic<bool>> telemetryCancel_;
    std::thread eventsThread_;
    std::shared_ptr<std::atomic<bool>> eventsCancel_;
    // evidence clips: the in and out points as a row and a time in it
    int clipInRow_ = -1, clipOutRow_ = -1;
    std::int64_t clipInMs_ = 0, clipOutMs_ = 0;
    bool clipProgressShown_ = true;
    bool exporting_ = false;
    bool videoFullScreen_ = false;
    bool wasMaximized_ = false;
    QRect normalGeometry_;
    QWidget* blackout_ = nullptr;

    // the worker that opens a recording
    // The opening flag: the token of the running opening, 0 when none.
    std::atomic<int> openingToken_{0};
    int lastToken_ = 0;
    std::atomic<int> openAttempts_{0};
    std::thread worker_;
    std::shared_ptr<OpenRequest> workerRequest_;
    std::mutex uiStepsMutex_;
    std::deque<std::function<void()>> uiSteps_;
};

}  // namespace kx
