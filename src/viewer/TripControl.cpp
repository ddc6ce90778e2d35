// The main window's trips and events: the list grouped into trips, the next recording of a
// trip built ahead so that playing goes straight on, the trip timeline, event marks and jumps,
// stepping one picture at a time, and the video on the whole screen.

#include "avi/CardRecordingRebuild.h"
#include "card/CardFileReader.h"
#include "core/DebugLog.h"
#include "controls/CDvGsensorCtrl.h"
#include "controls/CDvListCtrl.h"
#include "controls/CDvScreenCtrl.h"
#include "controls/CDvSliderCtrl.h"
#include "controls/CDvTextCtrl.h"
#include "core/ViewerOptions.h"
#include "map/CMapViewWnd.h"
#include "map/OfflineTiles.h"
#include "telemetry/TelemetryLookup.h"
#include "playback/RecordingBytes.h"
#include "playback/TelemetryPull.h"
#include "telemetry/TelemetryTrack.h"
#include "viewer/CDravikViewerDlg.h"
#include "viewer/ViewerSettings.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The next recording is built this long before the open one ends.
constexpr std::uint64_t kPrepareAheadMs = 5000;
// A jump to an event lands this long before it, so that the moment is seen coming.
constexpr std::int64_t kEventLeadInMs = 2000;

QString ClockText(std::int64_t ms) {
    const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
    return QString("%1:%2").arg(seconds / 60, 2, 10, QChar('0')).arg(seconds % 60, 2, 10, QChar('0'));
}

}  // namespace

// What the worker that builds the next recording ahead needs, taken on the UI thread.
struct CDravikViewerDlg::PrepareJob {
    int row = -1;
    trip::RowFile file;
    std::string cardName;
    bool card = false;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
};

// ---- settings ----------------------------------------------------------------------------------

void CDravikViewerDlg::LoadTripSettings() {
    const auto settings = OpenViewerSettings();
    trip::TripSettings t;
    t.gapMs = std::clamp(settings->value("trips/gapMs", t.gapMs).toInt(), 0, 3600000);
    t.harshG = std::clamp(settings->value("events/harshG", t.harshG).toDouble(), 0.05, 4.0);
    t.harshMinMs = std::clamp(settings->value("events/harshMinMs", t.harshMinMs).toInt(), 0, 10000);
    t.impactG = std::clamp(settings->value("events/impactG", t.impactG).toDouble(), 0.1, 8.0);
    t.mergeMs = std::clamp(settings->value("events/mergeMs", t.mergeMs).toInt(), 0, 60000);
    tripSettings_ = t;
}

void CDravikViewerDlg::SetTripSettings(const trip::TripSettings& settings) {
    tripSettings_ = settings;
    {
        const auto file = OpenViewerSettings();
        file->setValue("trips/gapMs", settings.gapMs);
        file->setValue("events/harshG", settings.harshG);
        file->setValue("events/harshMinMs", settings.harshMinMs);
        file->setValue("events/impactG", settings.impactG);
        file->setValue("events/mergeMs", settings.mergeMs);
    }
    DropPrepared();
    rowTrips_ = trip::GroupTrips(tripItems_, tripSettings_);
    list_->SetRowTrips(rowTrips_);
    list_->viewport()->update();
    StopEventSearch();
    tripEvents_.clear();
    eventsTripFirst_ = -1;
    if (IsRecordingOpen() && currentRow_ >= 0) FindTripEvents();
}

bool CDravikViewerDlg::ApplyOfflineTiles(const QString& path) {
    const std::string error = UseOfflineTiles(path.toStdString());
    if (!error.empty()) {
        ShowText(QString::fromStdString(error));
        return false;
    }
    SetOfflineTilesFile(path);
    if (mapView_ && mapView_->IsPageLoaded()) ShowOfflineTiles(*mapView_->Browser()->page());
    if (IsRecordingOpen()) UpdateMapArea();
    return true;
}

void CDravikViewerDlg::OnTripSettingsDialog() {
    const bool paused = State() == PlayState::Running;
    if (paused) PausePlayback();
    QDialog dialog(this);
    dialog.setObjectName("TripSettingsDialog");
    dialog.setWindowTitle("More settings");
    auto* form = new QFormLayout(&dialog);
    auto* gap = new QDoubleSpinBox(&dialog);
    gap->setObjectName("tripGap");
    gap->setRange(0, 3600);
    gap->setDecimals(1);
    gap->setSuffix(" s");
    gap->setValue(tripSettings_.gapMs / 1000.0);
    auto* harsh = new QDoubleSpinBox(&dialog);
    harsh->setObjectName("harshG");
    harsh->setRange(0.05, 4.0);
    harsh->setSingleStep(0.05);
    harsh->setSuffix(" g");
    harsh->setValue(tripSettings_.harshG);
    auto* harshMin = new QSpinBox(&dialog);
    harshMin->setObjectName("harshMinMs");
    harshMin->setRange(0, 10000);
    harshMin->setSingleStep(100);
    harshMin->setSuffix(" ms");
    harshMin->setValue(tripSettings_.harshMinMs);
    auto* impact = new QDoubleSpinBox(&dialog);
    impact->setObjectName("impactG");
    impact->setRange(0.1, 8.0);
    impact->setSingleStep(0.1);
    impact->setSuffix(" g");
    impact->setValue(tripSettings_.impactG);
    auto* merge = new QDoubleSpinBox(&dialog);
    merge->setObjectName("mergeGap");
    merge->setRange(0, 60);
    merge->setDecimals(1);
    merge->setSuffix(" s");
    merge->setValue(tripSettings_.mergeMs / 1000.0);
    form->addRow("A trip goes on when the next recording starts within", gap);
    form->addRow("Harsh braking or swerving: X or Y away from rest by", harsh);
    form->addRow("for at least", harshMin);
    form->addRow("Impact: any axis away from rest by", impact);
    form->addRow("Events closer than this are one", merge);
    // Offline map tiles: an MBTiles file shown instead of the online map.
    auto* tiles = new QLineEdit(OfflineTilesFile(), &dialog);
    tiles->setObjectName("tilesFile");
    tiles->setPlaceholderText("none (online map)");
    auto* browseTiles = new QPushButton("Browse...", &dialog);
    auto* tilesRow = new QHBoxLayout;
    tilesRow->addWidget(tiles, 1);
    tilesRow->addWidget(browseTiles);
    form->addRow("Offline map tiles (MBTiles)", tilesRow);
    connect(browseTiles, &QPushButton::clicked, &dialog, [&dialog, tiles] {
        const QString chosen =
            QFileDialog::getOpenFileName(&dialog, "Offline map tiles", tiles->text(), "MBTiles (*.mbtiles);;All files (*)");
        if (!chosen.isEmpty()) tiles->setText(chosen);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults,
                                         &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, &dialog, [=] {
        const trip::TripSettings defaults;
        tiles->clear();
        gap->setValue(defaults.gapMs / 1000.0);
        harsh->setValue(defaults.harshG);
        harshMin->setValue(defaults.harshMinMs);
        impact->setValue(defaults.impactG);
        merge->setValue(defaults.mergeMs / 1000.0);
    });
    if (dialog.exec() == QDialog::Accepted) {
        trip::TripSettings t;
        t.gapMs = static_cast<int>(std::lround(gap->value() * 1000));
        t.harshG = harsh->value();
        t.harshMinMs = harshMin->value();
        t.impactG = impact->value();
        t.mergeMs = static_cast<int>(std::lround(merge->value() * 1000));
        SetTripSettings(t);
        const QString tileFile = tiles->text().trimmed();
        if (tileFile != OfflineTilesFile()) ApplyOfflineTiles(tileFile);
    }
    if (paused) ResumePlayback();
}

// ---- trips of the list ---------------------------------------------------------------------------

void CDravikViewerDlg::GroupListIntoTrips(const std::vector<PlaylistRow>& rows) {
    DropPrepared();
    StopEventSearch();
    tripItems_ = trip::TripItemsOfRows(source_, rows);
    rowFiles_.clear();
    rowFiles_.reserve(rows.size());
    for (const PlaylistRow& row : rows) rowFiles_.push_back(trip::RowFileOf(source_, row));
    rowTrips_ = trip::GroupTrips(tripItems_, tripSettings_);
    list_->SetRowTrips(rowTrips_);
    tripEvents_.clear();
    eventsTripFirst_ = -1;
    tripEndRow_ = -1;
    clipInRow_ = clipOutRow_ = -1;
    // The rows moved: the events are found again for the row that plays once it is known.
    PostUiStep([this] {
        if (IsRecordingOpen() && currentRow_ >= 0 && !IsOpening()) FindTripEvents();
    });
}

bool CDravikViewerDlg::SameTrip(int row, int other) const {
    const int n = static_cast<int>(rowTrips_.size());
    if (row < 0 || other < 0 || row >= n || other >= n || n != list_->rowCount()) return false;
    return rowTrips_[static_cast<std::size_t>(row)] == rowTrips_[static_cast<std::size_t>(other)];
}

int CDravikViewerDlg::TripFirstRow(int row) const {
    while (SameTrip(row, row - 1)) --row;
    return row;
}

int CDravikViewerDlg::TripLastRow(int row) const {
    while (SameTrip(row, row + 1)) ++row;
    return row;
}

void CDravikViewerDlg::PlayTripFrom(int row) {
    if (IsOpening() || row < 0 || row >= list_->rowCount()) return;
    DropPrepared();
    if (PlayingOrPaused()) StopPlayback(false);
    list_->selectRow(row);
    PlayRow(row);
    tripEndRow_ = TripLastRow(row);
}

// ---- straight through ------------------------------------------------------------------------------

bool CDravikViewerDlg::HasNextPrepared() const { return prepareJob_ != nullptr; }

void CDravikViewerDlg::MaybePrepareNext(std::uint64_t position, std::uint64_t duration) {
    if (prepareJob_ || IsOpening() || position + kPrepareAheadMs < duration) return;
    const int next = currentRow_ + 1;
    if (!SameTrip(currentRow_, next) || (tripEndRow_ >= 0 && currentRow_ >= tripEndRow_)) return;
    if (static_cast<std::size_t>(next) >= rowFiles_.size()) return;
    auto job = std::make_shared<PrepareJob>();
    job->row = next;
    job->file = rowFiles_[static_cast<std::size_t>(next)];
    job->card = source_.Kind() == SourceKind::Card && job->file.cardFileId >= 0;
    if (const RecordingInfo* info = source_.RowRecording(next)) job->cardName = info->cardName;
    if (job->cardName.empty()) job->cardName = job->file.name;
    prepareJob_ = job;
    const std::string scratch = tempFolder_;
    prepareThread_ = std::thread([this, job, scratch] {
        std::string path = job->file.path;
        std::uintptr_t context = kDiskContext;
        std::int32_t locator = kDiskLocator;
        if (job->card) {
            // A card recording that needs rebuilding is rebuilt now, while the open one plays.
            PreparedRecording prepared;
            {
                card::CardFileReader reader(job->file.block, job->file.cardPath, job->file.cardFileId);
                if (reader.IsOpen()) prepared = PrepareCardRecording(reader, job->cardName, scratch, &job->cancel);
            }
            if (prepared.play == PreparedRecording::Play::Original) {
                path = job->file.name;
                context = reinterpret_cast<std::uintptr_t>(job->file.block);
                locator = job->file.cardFileId;
            } else if (prepared.play == PreparedRecording::Play::Rebuilt) {
                path = prepared.path;
            } else {
                path.clear();  // the ordinary opening at the end says what is wrong
            }
        }
        if (!path.empty() && !job->cancel.load()) job->ok = player_.PrepareNext(path, context, locator);
        if (!job->ok.load() && !job->cancel.load())
            DebugLog("%s: not built ahead; it opens when the one before has ended", job->file.name.c_str());
        job->done = true;
    });
}

void CDravikViewerDlg::DropPrepared() {
    if (prepareJob_) prepareJob_->cancel = true;
    if (prepareThread_.joinable()) prepareThread_.join();
    if (prepareJob_) player_.DropNext();
    prepareJob_.reset();
    endWaitTicks_ = 0;
}

bool CDravikViewerDlg::WaitingForHandOver() const {
    return prepareJob_ && (!prepareJob_->done.load() || prepareJob_->ok.load());
}

void CDravikViewerDlg::OnPlayerAdvanced() {
    if (prepareJob_) OnAdvanced(prepareJob_->row);
}

void CDravikViewerDlg::OnAdvanced(int row) {
    // The player moved on by itself: the window follows with the end-of-row steps.
    if (!prepareJob_ || prepareJob_->row != row) return;
    if (prepareThread_.joinable()) prepareThread_.join();
    prepareJob_.reset();
    endWaitTicks_ = 0;
    currentRow_ = row;
    list_->selectRow(row);
    list_->scrollToItem(list_->item(row, 0));
    list_->SetMarkedRow(row);
    currentFileName_ = list_->ItemText(row, 5).toStdString();
    ApplyChannelButtons(currentFileName_);
    gsensor_->SetTimeSpan(static_cast<int>(player_.GetDurationMs()));
    if (eventsTripFirst_ != TripFirstRow(row)) FindTripEvents();
    else ApplyEventMarks();
    ReloadTelemetry();
    UpdatePosition();
    emit advanced(row);
}

void CDravikViewerDlg::ReloadTelemetry() {
    StopTelemetryReload();
    ClearGsensorTrack();
    ClearGpsTrack();
    gsensor_->update();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    telemetryCancel_ = cancel;
    telemetryThread_ = std::thread([this, cancel] {
        TelemetryLoad load;
        PullTelemetry(player_, load, cancel.get());
        if (cancel->load()) return;
        PublishTelemetry(std::move(load));
        PostUiStep([this, cancel] {
            if (cancel->load()) return;
            UpdateMapArea();
            gsensor_->update();
        });
    });
}

void CDravikViewerDlg::StopTelemetryReload() {
    if (telemetryCancel_) *telemetryCancel_ = true;
    if (telemetryThread_.joinable()) telemetryThread_.join();
    telemetryCancel_.reset();
}

// ---- events ----------------------------------------------------------------------------------------

void CDravikViewerDlg::FindTripEvents() {
    StopEventSearch();
    tripEvents_.clear();
    tripFixes_.clear();
    if (currentRow_ < 0 || static_cast<std::size_t>(currentRow_) >= rowFiles_.size()) {
        eventsTripFirst_ = -1;
        ApplyEventMarks();
        return;
    }
    const int first = TripFirstRow(currentRow_), last = TripLastRow(currentRow_);
    eventsTripFirst_ = first;
    // The open recording first, so that its marks show at once; then the rest of the trip.
    std::vector<std::pair<int, trip::RowFile>> files{{currentRow_, rowFiles_[static_cast<std::size_t>(currentRow_)]}};
    for (int row = first; row <= last; ++row)
        if (row != currentRow_) files.emplace_back(row, rowFiles_[static_cast<std::size_t>(row)]);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    eventsCancel_ = cancel;
    eventsThread_ = std::thread([this, files = std::move(files), cancel, settings = tripSettings_] {
        for (const auto& [row, file] : files) {
            if (cancel->load()) return;
            auto load = trip::ReadTelemetry(file);
            std::vector<trip::Event> events;
            std::vector<CGPSData> fixes;
            if (load) {
                events = trip::EventsOf(file.name, load->gsensor, settings);
                fixes = std::move(load->gps);
            }
            PostUiStep([this, row = row, events = std::move(events), fixes = std::move(fixes), cancel] {
                if (cancel->load()) return;
                tripEvents_[row] = events;
                tripFixes_[row] = fixes;
                ApplyEventMarks();
            });
        }
    });
    ApplyEventMarks();
}

void CDravikViewerDlg::StopEventSearch() {
    if (eventsCancel_) *eventsCancel_ = true;
    if (eventsThread_.joinable()) eventsThread_.join();
    eventsCancel_.reset();
}

void CDravikViewerDlg::ApplyEventMarks() {
    const auto it = tripEvents_.find(currentRow_);
    events_ = IsRecordingOpen() && it != tripEvents_.end() ? it->second : std::vector<trip::Event>{};
    std::vector<std::uint32_t> times;
    for (const trip::Event& e : events_) times.push_back(e.timeMs);
    gsensor_->SetEventMarks(std::move(times));
    std::vector<int> marks;
    if (tripTimeline_ && IsRecordingOpen() && currentRow_ >= 0) {
        const int first = TripFirstRow(currentRow_);
        for (const auto& [row, events] : tripEvents_) {
            if (!SameTrip(row, currentRow_)) continue;
            const auto offset = trip::TripOffsetMs(tripItems_, static_cast<std::size_t>(first), static_cast<std::size_t>(row));
            for (const trip::Event& e : events) marks.push_back(static_cast<int>(offset + e.timeMs));
        }
        std::sort(marks.begin(), marks.end());
    } else {
        for (const trip::Event& e : events_) marks.push_back(static_cast<int>(e.timeMs));
    }
    seek_->SetMarks(std::move(marks));
    ApplyClipMarks();
    SendRouteToMap();
    emit eventsChanged();
}

void CDravikViewerDlg::SendRouteToMap() {
    if (!mapView_) return;
    std::vector<RoutePoint> points;
    std::vector<RouteMark> marks;
    const bool miles = TheViewerOptions().speedInMiles;
    if (IsRecordingOpen() && currentRow_ >= 0) {
        const int first = tripTimeline_ ? TripFirstRow(currentRow_) : currentRow_;
        const int last = tripTimeline_ ? TripLastRow(currentRow_) : currentRow_;
        for (int row = first; row <= last; ++row) {
            const std::int64_t offset =
                row == first ? 0 : trip::TripOffsetMs(tripItems_, static_cast<std::size_t>(first), static_cast<std::size_t>(row));
            if (const auto fixes = tripFixes_.find(row); fixes != tripFixes_.end())
                AppendRoute(points, fixes->second, offset, miles);
            if (const auto events = tripEvents_.find(row); events != tripEvents_.end())
                for (const trip::Event& e : events->second)
                    marks.push_back({offset + e.timeMs, std::string(trip::EventKindName(e.kind))});
        }
    }
    mapView_->SetRoute(std::move(points), miles ? "mph" : "km/h", std::move(marks));
}

bool CDravikViewerDlg::JumpToEvent(int direction) {
    if (IsOpening() || !PlayingOrPaused()) return false;
    // Where each event is seen coming: a little before it, but not before the start of its own
    // recording (an event file's moment is its start). On the trip's timeline while it is on.
    std::vector<std::int64_t> targets;
    const auto lead = [](const trip::Event& e) { return std::max<std::int64_t>(std::int64_t{e.timeMs} - kEventLeadInMs, 0); };
    if (tripTimeline_ && currentRow_ >= 0) {
        const auto first = static_cast<std::size_t>(TripFirstRow(currentRow_));
        for (const auto& [row, events] : tripEvents_) {
            if (!SameTrip(row, currentRow_)) continue;
            const auto offset = trip::TripOffsetMs(tripItems_, first, static_cast<std::size_t>(row));
            for (const trip::Event& e : events) targets.push_back(offset + lead(e));
        }
    } else {
        for (const trip::Event& e : events_) targets.push_back(lead(e));
    }
    std::sort(targets.begin(), targets.end());
    const std::int64_t now = TimelinePositionMs();
    std::optional<std::int64_t> target;
    if (direction > 0) {
        const auto it = std::upper_bound(targets.begin(), targets.end(), now + 100);
        if (it != targets.end()) target = *it;
    } else {
        // Pressed again just after a jump, it goes on to the event before.
        const auto it = std::lower_bound(targets.begin(), targets.end(), now - 1000);
        if (it != targets.begin()) target = *std::prev(it);
    }
    if (!target) return false;
    SeekTimeline(*target);
    return true;
}

void CDravikViewerDlg::OnGsensorSeek(int ms) {
    if (IsOpening() || !PlayingOrPaused()) return;
    player_.SeekMs(ms);
    UpdatePosition();
    if (State() == PlayState::Paused) seek_->setValue(static_cast<int>(TimelinePositionMs()));
}

// ---- the trip timeline --------------------------------------------------------------------------

void CDravikViewerDlg::SetTripTimeline(bool on) {
    tripTimeline_ = on;
    ApplyEventMarks();
    UpdatePosition();
    seek_->setRange(0, static_cast<int>(TimelineLengthMs()));
    seek_->setValue(static_cast<int>(TimelinePositionMs()));
}

std::int64_t CDravikViewerDlg::TimelineLengthMs() {
    const auto duration = static_cast<std::int64_t>(player_.GetDurationMs());
    if (!tripTimeline_ || currentRow_ < 0 || static_cast<std::size_t>(currentRow_) >= tripItems_.size()) return duration;
    const auto first = static_cast<std::size_t>(TripFirstRow(currentRow_));
    const auto last = static_cast<std::size_t>(TripLastRow(currentRow_));
    return trip::TripOffsetMs(tripItems_, first, last) + std::max(tripItems_[last].lengthMs,
                                                                  last == static_cast<std::size_t>(currentRow_) ? duration : 0);
}

std::int64_t CDravikViewerDlg::TimelinePositionMs() {
    const auto position = static_cast<std::int64_t>(player_.GetPositionMs());
    if (!tripTimeline_ || currentRow_ < 0 || static_cast<std::size_t>(currentRow_) >= tripItems_.size()) return position;
    return trip::TripOffsetMs(tripItems_, static_cast<std::size_t>(TripFirstRow(currentRow_)),
                              static_cast<std::size_t>(currentRow_)) +
           position;
}

void CDravikViewerDlg::SeekTimeline(std::int64_t ms) {
    if (IsOpening() || !PlayingOrPaused()) return;
    const bool paused = State() == PlayState::Paused;
    if (!tripTimeline_ || currentRow_ < 0 || static_cast<std::size_t>(currentRow_) >= tripItems_.size()) {
        player_.SeekMs(static_cast<int>(std::max<std::int64_t>(ms, 0)));
    } else {
        const auto first = static_cast<std::size_t>(TripFirstRow(currentRow_));
        const auto last = static_cast<std::size_t>(TripLastRow(currentRow_));
        const trip::TripPlace place = trip::PlaceInTrip(tripItems_, first, last, ms);
        if (static_cast<int>(place.item) == currentRow_) {
            player_.SeekMs(static_cast<int>(place.ms));
        } else {
            // Another recording of the trip: it opens at that time, paused if this one was.
            const int keepEnd = tripEndRow_;
            DropPrepared();
            StopPlayback(false);
            pendingSeekMs_ = static_cast<int>(place.ms);
            pendingPause_ = paused;
            list_->selectRow(static_cast<int>(place.item));
            list_->scrollToItem(list_->item(static_cast<int>(place.item), 0));
            PlayRow(static_cast<int>(place.item));
            tripEndRow_ = keepEnd;
            return;
        }
    }
    UpdatePosition();
    if (paused) seek_->setValue(static_cast<int>(TimelinePositionMs()));
}

void CDravikViewerDlg::OnOpenedRow() {
    // The last steps of an opening: where a trip seek or a frame step asked to start, and the
    // events of the trip.
    if (pendingSeekMs_ >= 0 && pendingPause_) {
        PausePlayback();
        player_.SeekMs(pendingSeekMs_);
    }
    pendingSeekMs_ = -1;
    pendingPause_ = false;
    if (eventsTripFirst_ != TripFirstRow(currentRow_) || tripEvents_.find(currentRow_) == tripEvents_.end())
        FindTripEvents();
    else
        ApplyEventMarks();
    UpdatePosition();
    seek_->setRange(0, static_cast<int>(TimelineLengthMs()));
    seek_->setValue(static_cast<int>(TimelinePositionMs()));
}

// ---- pictures one at a time, full screen ----------------------------------------------------------

void CDravikViewerDlg::StepFrame(int direction) {
    if (IsOpening() || State() != PlayState::Paused || direction == 0) return;
    if (const auto target = player_.FrameStepTargetMs(direction > 0 ? 1 : -1)) {
        player_.SeekMs(*target);
        UpdatePosition();
        seek_->setValue(static_cast<int>(TimelinePositionMs()));
        return;
    }
    // Past the first or the last picture: the neighbouring recording of the trip, paused at
    // its first or last picture.
    const int other = currentRow_ + (direction > 0 ? 1 : -1);
    if (!SameTrip(currentRow_, other) || static_cast<std::size_t>(other) >= tripItems_.size()) return;
    const std::int64_t length = tripItems_[static_cast<std::size_t>(other)].lengthMs;
    const int keepEnd = tripEndRow_;
    DropPrepared();
    StopPlayback(false);
    pendingSeekMs_ = direction > 0 ? 0 : static_cast<int>(std::max<std::int64_t>(length - 1, 0));
    pendingPause_ = true;
    list_->selectRow(other);
    list_->scrollToItem(list_->item(other, 0));
    PlayRow(other);
    tripEndRow_ = keepEnd;
}

void CDravikViewerDlg::SetVideoFullScreen(bool on) {
    if (on == videoFullScreen_) return;
    if (on) {
        if (!front_->isVisible() && !rear_->isVisible()) return;  // nothing to show
        wasMaximized_ = isMaximized();
        normalGeometry_ = geometry();
        if (!blackout_) {
            blackout_ = new QWidget(this);
            blackout_->setObjectName("FullScreenBackground");
            blackout_->setAutoFillBackground(true);
            QPalette palette = blackout_->palette();
            palette.setColor(QPalette::Window, Qt::black);
            blackout_->setPalette(palette);
            blackout_->installEventFilter(this);
        }
        videoFullScreen_ = true;
        showFullScreen();
    } else {
        videoFullScreen_ = false;
        if (blackout_) blackout_->hide();
        if (wasMaximized_) {
            showMaximized();
        } else {
            showNormal();
            setGeometry(normalGeometry_);
        }
    }
    RunLayout();
    player_.RepositionChannels();
    setFocus();
}

// ---- the menu ---------------------------------------------------------------------------------------

std::unique_ptr<QMenu> CDravikViewerDlg::BuildMenuWithTrips() const {
    auto menu = BuildContextMenu();
    if (menu) AddTripMenuItems(*menu);
    return menu;
}

void CDravikViewerDlg::AddTripMenuItems(QMenu& menu) const {
    const bool open = IsRecordingOpen() && currentRow_ >= 0;
    const auto add = [](QMenu& to, const QString& text, int id, bool enabled) {
        QAction* action = to.addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
        return action;
    };
    menu.addSeparator();
    const int selected = list_->currentRow() >= 0 ? list_->currentRow() : currentRow_;
    add(menu, "Play trip from here", cmd::kMenuPlayTrip, selected >= 0 && selected < list_->rowCount());
    QAction* timeline = add(menu, "Trip timeline (T)", cmd::kMenuTripTimeline, true);
    timeline->setCheckable(true);
    timeline->setChecked(tripTimeline_);
    add(menu, "Next event (N)", cmd::kMenuNextEvent, open && !seek_->Marks().empty());
    add(menu, "Previous event (Shift+N)", cmd::kMenuPrevEvent, open && !seek_->Marks().empty());
    QMenu* events = menu.addMenu("Events");
    events->setObjectName("EventsPopup");
    events->setEnabled(open && !events_.empty());
    for (std::size_t i = 0; i < events_.size() && cmd::kMenuEventFirst + static_cast<int>(i) <= cmd::kMenuEventLast; ++i) {
        const trip::Event& e = events_[i];
        QString text = ClockText(e.timeMs) + "  " + QString::fromUtf8(trip::EventKindName(e.kind).data(),
                                                                      static_cast<int>(trip::EventKindName(e.kind).size()));
        if (e.axis) text += QString("  %1 %2 g").arg(QChar(e.axis).toUpper()).arg(e.peakG, 0, 'f', 2);
        add(*events, text, cmd::kMenuEventFirst + static_cast<int>(i), true);
    }
    add(menu, "Next frame (.)", cmd::kMenuFrameForward, open);
    add(menu, "Previous frame (,)", cmd::kMenuFrameBack, open);
    add(menu, videoFullScreen_ ? "Leave full screen (F11)" : "Full screen (F11)", cmd::kMenuFullScreen, open);
    add(menu, "Mark clip in (I)", cmd::kMenuClipIn, open);
    add(menu, "Mark clip out (O)", cmd::kMenuClipOut, open);
    add(menu, "Export clip... (Ctrl+E)", cmd::kMenuExportClip, open && !exporting_);
    add(menu, "More settings... (trips, events, offline map)", cmd::kMenuTripSettings, true);
}

}  // namespace kx
