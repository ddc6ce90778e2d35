// The window over trips and events: recordings of one trip play straight through, the trip
// timeline, event marks and jumps, picture steps across recordings, the video on the whole
// screen, and the trip settings in the viewer's own settings file.

#include "ViewerFixture.h"
#include "controls/CDvGsensorCtrl.h"
#include "controls/CDvListCtrl.h"
#include "controls/CDvScreenCtrl.h"
#include "controls/CDvSliderCtrl.h"
#include "controls/CDvTextCtrl.h"
#include "map/CMapViewWnd.h"
#include "telemetry/TelemetryTrack.h"
#include "viewer/CommandIds.h"

#include <QMenu>
#include <QSettings>

#include <set>

namespace kx::test {
namespace {

sim::SimOptions Options(const char* kind, const char* start, double seconds, std::uint64_t seed = 1) {
    sim::SimOptions options;
    options.kind = kind;
    options.start = start;
    options.seconds = seconds;
    options.seed = seed;
    options.audio = sim::AudioKind::None;
    return options;
}

class TripsTest : public ViewerTest {
protected:
    std::string Make(const std::vector<sim::SimOptions>& recordings) {
        const std::string folder = dir_ / "trip";
        std::filesystem::create_directories(folder);
        for (const auto& options : recordings) {
            const auto result = sim::GenerateRecording(folder, options);
            EXPECT_TRUE(result.ok) << result.error;
        }
        return folder;
    }

    // Waits until the window shows `row` playing, however it got there.
    bool WaitRow(int row, int timeoutMs = 15000) {
        return QTest::qWaitFor([&] { return dlg_->CurrentRow() == row && !dlg_->IsOpening() && dlg_->IsRecordingOpen(); },
                               timeoutMs);
    }

    int Position() { return static_cast<int>(dlg_->Player().GetPositionMs()); }

    void Pause() {
        dlg_->OnCommand(cmd::kPause);
        ASSERT_EQ(State(), PlayState::Paused);
    }
};

// The first recording ends at 09:05:03, exactly when the second begins, so the two form trip 0,
// while the one an hour later is trip 1, giving row trips {0, 0, 1}.
TEST_F(TripsTest, RecordingsOfOneTripPlayStraightThroughAndTheNextTripOpensAsBefore) {
    // Two recordings back to back, then one an hour later: two trips.
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 3), Options("REC", "2024-03-07 09:05:03", 3),
                                     Options("REC", "2024-03-07 10:05:00", 2)});
    // Holds the row most recently reported by the advanced signal and stays -1 if the window never
    // hands over to a following recording that way.
    int advancedTo = -1;
    QObject::connect(dlg_.get(), &CDravikViewerDlg::advanced, [&](int row) { advancedTo = row; });
    LoadAndWait(folder);
    EXPECT_EQ(dlg_->RowTrips(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(dlg_->List()->RowTrips(), dlg_->RowTrips());
    // finished_ only grows when openingFinished fires, so if it still equals this snapshot after
    // the hand-over, row 1 was not opened the ordinary way.
    const int openings = finished_;

    ASSERT_TRUE(QTest::qWaitFor([&] { return advancedTo == 1; }, 10000)) << "no hand-over to the second recording";
    EXPECT_EQ(finished_, openings) << "the second recording was opened the ordinary way";
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_EQ(dlg_->List()->MarkedRow(), 1);
    EXPECT_EQ(dlg_->List()->currentRow(), 1);
    // Column 5 of the list row must hold the same text as the name of the file that is now
    // playing.
    EXPECT_EQ(dlg_->CurrentFileName(), dlg_->List()->ItemText(1, 5).toStdString());
    EXPECT_EQ(State(), PlayState::Running);
    // A position under 1500 ms shows the player started the second recording near its beginning
    // rather than carrying on the first one's clock.
    EXPECT_LT(Position(), 1500);
    EXPECT_TRUE(dlg_->FrontScreen()->isVisible());
    // The G-sensor samples of the new recording arrive.
    EXPECT_TRUE(QTest::qWaitFor([] { return GsensorTrack.GetSize() > 0; }, 3000));

    // The next trip starts with an ordinary opening.
    ASSERT_TRUE(WaitFinished(openings + 1));
    // Row 2 belongs to trip 1, so it is reached through one more ordinary opening, and advancedTo
    // must still be 1 because no hand-over happened.
    EXPECT_TRUE(WaitRow(2));
    EXPECT_EQ(advancedTo, 1);
}

TEST_F(TripsTest, ACutOffCardRecordingOfTheTripIsRebuiltAheadAndPlaysStraightOn) {
    const std::string image = dir_ / "card.img";
    // stderr is joined to the captured output so that a failing tool run shows its message in the
    // assertion below.
    const auto made = RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool gen-card " + image +
                                 " --size 256M --recordings 2 --seconds 3 --drive 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    int advancedTo = -1;
    QObject::connect(dlg_.get(), &CDravikViewerDlg::advanced, [&](int row) { advancedTo = row; });
    dlg_->SetCardImages({{image, ""}});
    const int before = finished_;
    ASSERT_TRUE(dlg_->LoadDrive(image));
    ASSERT_TRUE(WaitFinished(before + 1));
    ASSERT_EQ(dlg_->List()->rowCount(), 2);
    EXPECT_EQ(dlg_->RowTrips(), (std::vector<int>{0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return advancedTo == 1; }, 10000));
    EXPECT_EQ(finished_, before + 1) << "the cut-off recording was opened the ordinary way";
    // Scans the viewer's temp folder for a file whose name ends in _REPAIR.avi; finding one is the
    // only evidence the test takes that the cut-off recording was rebuilt.
    bool rebuilt = false;
    for (const auto& entry : std::filesystem::directory_iterator(dlg_->TempFolderPath()))
        rebuilt = rebuilt || entry.path().filename().string().ends_with("_REPAIR.avi");
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_GT(dlg_->Player().GetDurationMs(), 0u);
    // No message may reach the handler during the load and the hand-over, even though one
    // recording had to be rebuilt.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TripsTest, PlayTripFromHereStopsAtTheEndOfTheTrip) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 2), Options("REC", "2024-03-07 09:05:02", 2),
                                     Options("REC", "2024-03-07 10:05:00", 2)});
    LoadAndWait(folder);
    // Collects the command ids carried in the actions' data; actions without valid data, such as
    // separators or submenu entries, are skipped.
    const auto menu = dlg_->BuildMenuWithTrips();
    ASSERT_TRUE(menu);
    std::set<int> ids;
    for (QAction* action : menu->actions())
        if (action->data().isValid()) ids.insert(action->data().toInt());
    for (int id : {cmd::kMenuPlayTrip, cmd::kMenuTripTimeline, cmd::kMenuNextEvent, cmd::kMenuFullScreen,
                   cmd::kMenuTripSettings, cmd::kMenuFrameForward})
        EXPECT_TRUE(ids.count(id)) << id;

    // Selecting row 0 first makes the play-trip command start from the first recording, which
    // costs exactly one ordinary opening.
    dlg_->List()->selectRow(0);
    const int before = finished_;
    dlg_->OnCommand(cmd::kMenuPlayTrip);
    ASSERT_TRUE(WaitFinished(before + 1));
    ASSERT_TRUE(WaitRow(1, 10000));
    // After the trip's last recording nothing plays and row 2 was never opened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return State() != PlayState::Running; }, 8000));
    // The extra wait gives an unwanted opening of row 2 time to show up in finished_ before the
    // count is checked.
    QTest::qWait(1500);
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_EQ(finished_, before + 1);
    // Once the trip has ended, the front video screen is hidden.
    EXPECT_FALSE(dlg_->FrontScreen()->isVisible());
}

TEST_F(TripsTest, TheTripTimelineSpansTheTripAndASeekOpensTheRightRecording) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 3), Options("REC", "2024-03-07 09:05:03", 3)});
    LoadAndWait(folder);
    // Without the trip timeline, the timeline covers only the open recording, which is about 3000
    // ms.
    EXPECT_NEAR(static_cast<double>(dlg_->TimelineLengthMs()), 3000, 40);
    QTest::keyClick(dlg_.get(), Qt::Key_T);
    ASSERT_TRUE(dlg_->TripTimelineOn());
    // The T key toggles the trip timeline, which then spans both 3 s recordings, about 6000 ms,
    // and sets the seek slider's maximum to that length.
    EXPECT_NEAR(static_cast<double>(dlg_->TimelineLengthMs()), 6000, 80);
    EXPECT_EQ(dlg_->SeekSlider()->maximum(), static_cast<int>(dlg_->TimelineLengthMs()));

    Pause();
    const int before = finished_;
    // 4500 ms on the 6000 ms trip timeline is past the 3000 ms boundary, so it should open row 1
    // at 4500 - 3000 = 1500 ms.
    dlg_->SeekMs(4500);  // what the seek bar calls
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_EQ(State(), PlayState::Paused) << "a paused trip stays paused";
    EXPECT_NEAR(Position(), 1500, 40);
    EXPECT_NEAR(static_cast<double>(dlg_->TimelinePositionMs()), 4500, 80);
    // With the trip timeline on, the text display's total matches the trip length, not the length
    // of one recording.
    EXPECT_EQ(dlg_->Text(cmd::kText1)->Values().totalMs, static_cast<int>(dlg_->TimelineLengthMs()));

    // Back into the first recording, and the timeline off again.
    dlg_->SeekMs(1000);
    // A seek to 1000 ms falls inside row 0, so it needs a second opening beyond the one for row 1.
    ASSERT_TRUE(WaitFinished(before + 2));
    EXPECT_EQ(dlg_->CurrentRow(), 0);
    EXPECT_NEAR(Position(), 1000, 40);
    QTest::keyClick(dlg_.get(), Qt::Key_T);
    EXPECT_FALSE(dlg_->TripTimelineOn());
    // Toggling back restores the single-recording length of about 3000 ms.
    EXPECT_NEAR(static_cast<double>(dlg_->TimelineLengthMs()), 3000, 40);
}

TEST_F(TripsTest, PictureStepsAreExactAndCrossIntoTheNeighbouringRecording) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 2), Options("REC", "2024-03-07 09:05:02", 2)});
    LoadAndWait(folder);
    Pause();
    dlg_->SeekMs(1000);  // picture 30 of 30 a second
    // The short wait lets the seek settle before the key steps are measured.
    QTest::qWait(100);
    QTest::keyClick(dlg_.get(), Qt::Key_Period);
    EXPECT_EQ(Position(), 1034);  // picture 31 spans 1033.3 .. 1066.7 ms
    EXPECT_EQ(dlg_->Text(cmd::kText1)->Values().currentMs, 1034);
    QTest::keyClick(dlg_.get(), Qt::Key_Comma);
    QTest::keyClick(dlg_.get(), Qt::Key_Comma);
    // Two steps back from 1034 go through 1000 to 967: each reported position is the start of a
    // picture (n × 1000 / 30 ms) rounded up, so picture 29 at 966.7 ms reads as 967.
    EXPECT_EQ(Position(), 967);  // picture 29

    // From the last picture of the first recording into the first of the second, and back.
    dlg_->SeekMs(1980);
    // 1980 ms lies in picture 59, the last one of the 2 s recording, so the next forward step has
    // to leave the recording.
    QTest::qWait(100);
    int before = finished_;
    // The Period key steps forward: it opens row 1 with one opening, keeps the player paused and
    // lands on the very first picture at 0.
    QTest::keyClick(dlg_.get(), Qt::Key_Period);
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_EQ(State(), PlayState::Paused);
    EXPECT_EQ(Position(), 0);
    before = finished_;
    QTest::keyClick(dlg_.get(), Qt::Key_Comma);
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(dlg_->CurrentRow(), 0);
    EXPECT_EQ(State(), PlayState::Paused);
    // Stepping back from row 1's first picture opens row 0 again at its last picture, which starts
    // at about 1966.7 ms.
    EXPECT_GE(Position(), 1966);
    // Steps do nothing while playing.
    dlg_->OnCommand(cmd::kPlay);
    // While the player is running, a step key must neither change the row nor pause playback.
    const int row = dlg_->CurrentRow();
    QTest::keyClick(dlg_.get(), Qt::Key_Comma);
    EXPECT_EQ(dlg_->CurrentRow(), row);
    EXPECT_EQ(State(), PlayState::Running);
}

TEST_F(TripsTest, EventsAreMarkedListedAndJumpedTo) {
    // A 12 s drive with the simulator's bumps (and braking), and an event recording after it.
    const auto drive = Options("REC", "2024-03-07 09:05:00", 12, 3);
    // DriveEvents gives the events the simulator put into this drive; the window's detected events
    // must match them in count and, within 300 ms, in time.
    const auto truth = sim::DriveEvents(drive);
    ASSERT_FALSE(truth.empty());
    const std::string folder = Make({drive, Options("EVT", "2024-03-07 09:05:12", 2)});
    LoadAndWait(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg_->Events().empty(); }, 5000));
    const auto& events = dlg_->Events();
    ASSERT_EQ(events.size(), truth.size());
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_NEAR(events[i].timeMs, truth[i].timeMs, 300) << i;
    std::vector<int> times;
    for (const auto& e : events) times.push_back(static_cast<int>(e.timeMs));
    // The seek slider's marks are exactly the event times, truncated to whole milliseconds.
    EXPECT_EQ(dlg_->SeekSlider()->Marks(), times);
    EXPECT_EQ(dlg_->Gsensor()->EventMarks().size(), events.size());

    // The menu lists them; an item jumps to its event (two seconds ahead of it).
    const auto menu = dlg_->BuildMenuWithTrips();
    // The events submenu is found by its object name and must hold one action per event.
    QMenu* list = menu->findChild<QMenu*>("EventsPopup");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->actions().size(), static_cast<qsizetype>(events.size()));
    Pause();
    dlg_->OnCommand(list->actions().back()->data().toInt());
    // An event's menu item seeks to 2000 ms before the event, clamped at 0 for events in the first
    // two seconds.
    EXPECT_NEAR(Position(), std::max<int>(static_cast<int>(events.back().timeMs) - 2000, 0), 40);

    // N and Shift+N go from event to event.
    dlg_->SeekMs(0);
    QTest::keyClick(dlg_.get(), Qt::Key_N);
    // The expected target of N from 0 is the first event whose jump point lies more than 100 ms
    // after 0; events whose jump point is at or near the current position are not counted as next.
    int next = -1;
    for (const auto& e : events)
        if (next < 0 && static_cast<int>(e.timeMs) - 2000 > 100) next = static_cast<int>(e.timeMs) - 2000;
    ASSERT_GT(next, 0);
    EXPECT_NEAR(Position(), next, 40);
    dlg_->SeekMs(11000);
    QTest::keyClick(dlg_.get(), Qt::Key_N, Qt::ShiftModifier);
    // Shift+N from 11000 ms must go back by more than one second, to an earlier event's jump
    // point.
    EXPECT_LT(Position(), 11000 - 1000);

    // With the trip timeline on the next event of the trip is the event recording's start.
    QTest::keyClick(dlg_.get(), Qt::Key_T);
    // (The marks of the event recording: its start, and whatever the simulator's short drive shows.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->SeekSlider()->Marks().size() > events.size(); }, 5000));
    // On the trip timeline, the mark right after the drive's own events is 12000 ms, where the
    // event recording starts after the 12 s drive.
    EXPECT_EQ(dlg_->SeekSlider()->Marks()[events.size()], 12000);
    dlg_->SeekMs(11800);
    const int before = finished_;
    QTest::keyClick(dlg_.get(), Qt::Key_N);
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    // From 11800 ms the next event is the start of the event recording, so N opens row 1 at
    // position 0.
    EXPECT_EQ(Position(), 0);
}

TEST_F(TripsTest, TheMapGetsTheTripsRouteAndAClickOnItSeeksAcrossRecordings) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 3), Options("REC", "2024-03-07 09:05:03", 3)});
    LoadAndWait(folder);
    auto* map = dlg_->MapView();
    ASSERT_TRUE(map);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map->Route().empty(); }, 5000));
    // Before the trip timeline is on, the map route covers only the open recording, so its last
    // point is under 3000 ms.
    EXPECT_LT(map->Route().back().ms, 3000) << "the open recording's route only";
    QTest::keyClick(dlg_.get(), Qt::Key_T);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map->Route().empty() && map->Route().back().ms >= 3000; }, 5000));
    // The trip route joins both recordings, and its point times must never go backwards.
    for (std::size_t i = 1; i < map->Route().size(); ++i) EXPECT_LE(map->Route()[i - 1].ms, map->Route()[i].ms);
    Pause();
    const int before = finished_;
    // A route seek to 4000 ms on the trip timeline should open row 1 at 4000 - 3000 = 1000 ms.
    emit map->routeSeekRequested(4000);  // what the page asks for after a click
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_NEAR(Position(), 1000, 40);
}

TEST_F(TripsTest, TheGsensorGraphShowsThePositionAndAClickSeeks) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 3)});
    LoadAndWait(folder);
    ASSERT_TRUE(QTest::qWaitFor([] { return GsensorTrack.GetSize() > 0; }, 3000));
    Pause();
    dlg_->SeekMs(600);
    auto* graph = dlg_->Gsensor();
    // Geometry is computed from the graph's current size, and XOfTime maps 2000 ms to a pixel
    // column relative to the time of the last sample.
    const auto geometry = CDvGsensorCtrl::Geometry(graph->size());
    const auto last = GsensorTrack.Get()->records.back().time;
    const int x = CDvGsensorCtrl::XOfTime(2000, last, geometry);
    ASSERT_GT(x, 0);
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(x, graph->height() / 2));
    // Mapping the clicked column back with TimeAtX gives the time the click should seek to; pixel
    // rounding keeps it within 60 ms of 2000.
    const int expected = CDvGsensorCtrl::TimeAtX(x, last, geometry);
    EXPECT_NEAR(expected, 2000, 60);
    EXPECT_NEAR(Position(), expected, 40);
    EXPECT_EQ(graph->PlayingMs(), Position());
}

TEST_F(TripsTest, TheVideoFillsTheScreenAndEscapeOrF11LeaveIt) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 3)});
    LoadAndWait(folder);
    const LayoutMode mode = dlg_->Mode();
    const QRect normal = dlg_->FrontScreen()->geometry();
    QTest::keyClick(dlg_.get(), Qt::Key_F11);
    ASSERT_TRUE(dlg_->IsVideoFullScreen());
    QTest::qWait(300);
    // The picture keeps its shape: as wide or as high as the window, centred.
    const QRect screen = dlg_->FrontScreen()->geometry();
    EXPECT_TRUE(dlg_->rect().contains(screen));
    // The picture keeps its aspect ratio, so it matches either the window's width or its height.
    EXPECT_TRUE(screen.width() == dlg_->width() || screen.height() == dlg_->height());
    EXPECT_NEAR(screen.center().x(), dlg_->rect().center().x(), 1);
    EXPECT_NEAR(screen.center().y(), dlg_->rect().center().y(), 1);
    auto* sheet = dlg_->findChild<QWidget*>("FullScreenBackground");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Nothing but the picture shows: where the list was, the sheet or the screen is on top.
    QWidget* top = dlg_->childAt(dlg_->List()->geometry().center());
    EXPECT_TRUE(top == sheet || top == dlg_->FrontScreen() || top == dlg_->RearScreen());
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg_->IsVideoFullScreen());
    // Escape only leaves full screen and must not also change the layout mode.
    EXPECT_EQ(dlg_->Mode(), mode) << "Escape in full screen does not switch the layout";
    QTest::qWait(300);
    EXPECT_FALSE(sheet->isVisible());
    // After leaving full screen, the front screen goes back to exactly its earlier geometry.
    EXPECT_EQ(dlg_->FrontScreen()->geometry(), normal);
    // A double click on the picture, then F11.
    QTest::mouseDClick(dlg_->FrontScreen(), Qt::LeftButton);
    EXPECT_TRUE(dlg_->IsVideoFullScreen());
    QTest::keyClick(dlg_.get(), Qt::Key_F11);
    EXPECT_FALSE(dlg_->IsVideoFullScreen());
}

TEST_F(TripsTest, ClipMarksSpanTheTripAndTheExportWritesThatRange) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 3), Options("REC", "2024-03-07 09:05:03", 3)});
    LoadAndWait(folder);
    Pause();
    dlg_->SeekMs(2000);
    QTest::keyClick(dlg_.get(), Qt::Key_I);
    EXPECT_EQ(dlg_->ClipInMs(), 2000);
    EXPECT_EQ(dlg_->SeekSlider()->ClipIn(), 2000);
    QTest::keyClick(dlg_.get(), Qt::Key_T);
    const int before = finished_;
    dlg_->SeekMs(4500);
    ASSERT_TRUE(WaitFinished(before + 1));
    // With the trip timeline on and row 1 open at 1500 ms, the O key sets the clip end at trip
    // time 4500 and keeps the earlier clip start.
    QTest::keyClick(dlg_.get(), Qt::Key_O);
    EXPECT_EQ(dlg_->ClipInMs(), 2000);
    EXPECT_NEAR(static_cast<double>(dlg_->ClipOutMs()), 4500, 40);
    EXPECT_EQ(dlg_->SeekSlider()->ClipOut(), static_cast<int>(dlg_->ClipOutMs()));

    std::string why;
    // On failure the request is empty and why holds the reason; here the range 2000–4500 covers
    // both recordings.
    auto request = dlg_->ClipRequestFromMarks(why);
    ASSERT_TRUE(request) << why;
    ASSERT_EQ(request->recordings.size(), 2u);
    EXPECT_EQ(request->fromMs, 2000);
    EXPECT_NEAR(static_cast<double>(request->toMs), 4500, 40);
    request->output = dir_ / "clip.mp4";
    request->gpx = dir_ / "clip.gpx";
    dlg_->SetClipProgressShown(false);
    const clip::ClipResult result = dlg_->RunClipExport(*request);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_FALSE(messages_.empty());
    EXPECT_TRUE(messages_.back().contains("clip.mp4")) << messages_.back().toStdString();
    EXPECT_TRUE(messages_.back().contains("clip.gpx"));
    // The exported clip's duration, measured by ffprobe, must be the marked range, (4500 - 2000) /
    // 1000 = 2.5 s, within 0.05 s.
    const auto probe = RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + (dir_ / "clip.mp4") + " 2>&1");
    ASSERT_EQ(probe.status, 0) << probe.output;
    EXPECT_NEAR(std::stod(probe.output), static_cast<double>(request->toMs - request->fromMs) / 1000.0, 0.05);
    // The marks go with the list.
    dlg_->OnCommand(cmd::kKindAll);
    // Changing the list's kind filter clears the clip marks, shown by a clip start of -1.
    EXPECT_EQ(dlg_->ClipInMs(), -1);
}

TEST_F(TripsTest, WithoutMarksTheClipRunsThirtySecondsButNotPastTheTripsEnd) {
    // Two recordings of 3 s a trip, and one on its own 10 minutes later.
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 3), Options("REC", "2024-03-07 09:05:03", 3),
                                     Options("REC", "2024-03-07 09:15:00", 3)});
    LoadAndWait(folder);
    ASSERT_EQ(dlg_->RowTrips(), (std::vector<int>{0, 0, 1}));
    Pause();
    dlg_->SeekMs(1000);
    std::string why;
    // With no marks, the clip starts at the position, 1000 ms, and would run 30 s, but the trip
    // ends at 6000 ms, so toMs is 6000 and both recordings are included.
    auto request = dlg_->ClipRequestFromMarks(why);
    ASSERT_TRUE(request) << why;
    EXPECT_EQ(request->recordings.size(), 2u);
    EXPECT_NEAR(static_cast<double>(request->fromMs), 1000, 40);
    EXPECT_NEAR(static_cast<double>(request->toMs), 6000, 40);

    // Emitting the list's double-click signal for row 2 opens that row the way a user's double
    // click would.
    emit dlg_->List()->cellDoubleClicked(2, 1);
    ASSERT_TRUE(WaitRow(2));
    Pause();
    dlg_->SeekMs(500);
    request = dlg_->ClipRequestFromMarks(why);
    ASSERT_TRUE(request) << why;
    EXPECT_EQ(request->recordings.size(), 1u);
    // Row 2 is a trip of its own, so a clip from 500 ms ends at its 3000 ms length.
    EXPECT_NEAR(static_cast<double>(request->toMs), 3000, 40);
}

TEST_F(TripsTest, TripSettingsGoToTheViewersOwnFileAndRegroupTheList) {
    const std::string folder = Make({Options("REC", "2024-03-07 09:05:00", 2), Options("REC", "2024-03-07 09:05:04", 2)});
    LoadAndWait(folder);
    EXPECT_EQ(dlg_->RowTrips(), (std::vector<int>{0, 0}));  // 2 s after the end: within 3 s
    trip::TripSettings settings = dlg_->TripSettings();
    settings.gapMs = 1000;
    settings.impactG = 1.5;
    dlg_->SetTripSettings(settings);
    // The second recording starts 2 s after the first one ends, so a gap limit of 1000 ms splits
    // them into two trips at once.
    EXPECT_EQ(dlg_->RowTrips(), (std::vector<int>{0, 1}));
    // The fixture points XDG_CONFIG_HOME at dir_/config, so the viewer's settings file is expected
    // under that folder, with the trip gap and impact threshold in separate groups.
    QSettings file(QString::fromStdString(dir_ / "config/kx480-viewer/viewer.ini"), QSettings::IniFormat);
    EXPECT_EQ(file.value("trips/gapMs").toInt(), 1000);
    EXPECT_DOUBLE_EQ(file.value("events/impactG").toDouble(), 1.5);
    // A new window reads them back.
    CDravikViewerDlg other;
    ASSERT_TRUE(other.Initialise(nullptr));
    EXPECT_EQ(other.TripSettings().gapMs, 1000);
    EXPECT_DOUBLE_EQ(other.TripSettings().impactG, 1.5);
}

}  // namespace
}  // namespace kx::test
