// The viewer end to end: opening and playing rows, the panels following the telemetry, the
// automatic advance, filters, navigation, keys, the context menu, layouts, snapshots, card
// removal, a cut-off card recording and a recording that cannot be opened.

#include "ViewerFixture.h"
#include "SmallAvi.h"
#include "card/VorkApi.h"
#include "controls/CDvMapPanelCtrl.h"
#include "map/CMapViewWnd.h"

#include "core/LanguageTable.h"
#include "core/StringIds.h"
#include "core/ViewerLayout.h"
#include "viewer/CAboutDlg.h"
#include "viewer/CardRemovalWatcher.h"
#include "controls/CDvButtonCtrl.h"
#include "controls/CDvGsensorCtrl.h"
#include "controls/CDvListCtrl.h"
#include "controls/CSkinVerticleScrollbar.h"
#include "controls/CDvScreenCtrl.h"
#include "controls/CDvSimpleSliderCtrl.h"
#include "controls/CDvSliderCtrl.h"
#include "controls/CDvSpeedCtrl.h"
#include "controls/CDvTextCtrl.h"
#include "controls/CDvVolumeCtrl.h"
#include "controls/ControlConstants.h"
#include "telemetry/TelemetryLookup.h"
#include "telemetry/TelemetryTrack.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <fstream>
#include <set>

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using sim::AudioKind;

// Three kinds, two-channel first: REC (09:00), EVT (09:01), PRK one channel (09:02).
const std::string& MixedFolder() {
    static TempDir dir;
    static const std::string folder = MakeFolder(dir / "mixed", {{"REC", "2024-03-07 09:00:00", 2, AudioKind::Aac, 4},
                                                                 {"EVT", "2024-03-07 09:01:00", 2, AudioKind::None, 2},
                                                                 {"PRK", "2024-03-07 09:02:00", 1, AudioKind::Pcm, 4}});
    return folder;
}

// Two short recordings for the automatic advance.
const std::string& ShortFolder() {
    static TempDir dir;
    static const std::string folder = MakeFolder(dir / "short", {{"REC", "2024-03-07 10:00:00", 1, AudioKind::None, 1},
                                                                 {"REC", "2024-03-07 10:01:00", 2, AudioKind::None, 1}});
    return folder;
}

QString LanguageText(int number) {
    const auto text = LanguageString(number);
    return text ? QString::fromStdString(*text) : QString();
}

TEST_F(ViewerTest, PlaysTheFirstRowAndThePanelsFollowTheTelemetry) {
    LoadAndWait(MixedFolder());
    EXPECT_EQ(opened_, 1);
    ASSERT_EQ(dlg_->List()->rowCount(), 3);
    EXPECT_EQ(dlg_->CurrentRow(), 0);
    EXPECT_EQ(dlg_->List()->MarkedRow(), 0);
    EXPECT_EQ(dlg_->CurrentFileName(), "REC_20240307_090000_2.avi");
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_TRUE(dlg_->Button(cmd::kPause)->isVisible());
    EXPECT_FALSE(dlg_->Button(cmd::kPlay)->isVisible());
    EXPECT_TRUE(dlg_->Button(cmd::kBoth)->isVisible());  // the name says two channels
    EXPECT_TRUE(dlg_->FrontScreen()->isVisible());
    EXPECT_TRUE(dlg_->PositionTimerRunning());
    // Offline with GPS data: the no-connection placeholder stands in for the map.
    EXPECT_TRUE(dlg_->HasGps());
    EXPECT_TRUE(dlg_->NoConnectionPlaceholder()->isVisible());
    EXPECT_FALSE(dlg_->NoDataPlaceholder()->isVisible());
    // No web view is made while the map is not shown, so the window keeps raster painting.
    EXPECT_FALSE(dlg_->MapView()->HasBrowser());
    ASSERT_GT(GsensorTrack.GetSize(), 0u);

    int lastSeek = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WaitPositionUpdate());
        if (State() != PlayState::Running) break;
        const int at = dlg_->SeekSlider()->value();
        EXPECT_GE(at, lastSeek);
        lastSeek = at;
        const auto time = static_cast<std::uint32_t>(at);
        double speed = -1;
        ASSERT_TRUE(FindSpeedAt(time, speed));
        EXPECT_DOUBLE_EQ(dlg_->SpeedDisplay()->Speed(), speed);
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(FindGsensorAt(time, x, y, z));
        const auto& axes = dlg_->Text(cmd::kText2)->Values();
        EXPECT_TRUE(axes.hasAxisData);
        EXPECT_DOUBLE_EQ(axes.x, x);
        EXPECT_DOUBLE_EQ(axes.z, z);
        float latitude = 0, longitude = 0;
        ASSERT_TRUE(FindPositionAt(time, latitude, longitude));
        EXPECT_FLOAT_EQ(dlg_->Text(cmd::kText4)->Values().latitude, latitude);
        EXPECT_FLOAT_EQ(dlg_->Text(cmd::kText4)->Values().longitude, longitude);
        EXPECT_GT(dlg_->Text(cmd::kText1)->Values().totalMs, 2900);
    }
    EXPECT_GT(lastSeek, 0);
    EXPECT_GT(dlg_->SpeedDisplay()->Speed(), 0.0);

    // The graph draws the Z axis (about 1 g) in its colour.
    const QImage graph = dlg_->Gsensor()->grab().toImage();
    bool zDrawn = false;
    for (int y = 0; y < graph.height() && !zDrawn; ++y)
        for (int x = 0; x < graph.width() && !zDrawn; ++x) zDrawn = graph.pixelColor(x, y) == kColorAxisZ;
    EXPECT_TRUE(zDrawn);
}

TEST_F(ViewerTest, AdvancesToTheNextRowAndStopsOnRowZeroAfterTheLast) {
    LoadAndWait(ShortFolder());
    ASSERT_EQ(dlg_->List()->rowCount(), 2);
    EXPECT_FALSE(dlg_->Button(cmd::kBoth)->isVisible());  // one channel
    // Row 0 ends and row 1 opens by itself.
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_EQ(dlg_->CurrentFileName(), "REC_20240307_100100_2.avi");
    // After the last row: row 0 selected, nothing plays, the front view again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return State() == PlayState::Stopped && dlg_->CurrentRow() == 0; }, 10000));
    EXPECT_EQ(finished_, 2);
    EXPECT_EQ(dlg_->View(), ChannelView::Front);
    EXPECT_FALSE(dlg_->FrontScreen()->isVisible());
    EXPECT_FALSE(dlg_->RearScreen()->isVisible());
    EXPECT_TRUE(dlg_->List()->selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(dlg_->SeekSlider()->isEnabled());
    // Play in Stopped plays the current row again.
    dlg_->OnCommand(cmd::kPlay);
    EXPECT_TRUE(WaitFinished(3));
    EXPECT_EQ(dlg_->CurrentFileName(), "REC_20240307_100000_1.avi");
}

TEST_F(ViewerTest, KindFiltersKeepTheCurrentRowOrFallBackToRowZero) {
    LoadAndWait(MixedFolder());
    dlg_->PlayRow(1);
    ASSERT_TRUE(WaitFinished(2));
    ASSERT_EQ(dlg_->CurrentFileName(), "EVT_20240307_090100_2.avi");

    dlg_->OnCommand(cmd::kKindEvent);
    ASSERT_EQ(dlg_->List()->rowCount(), 1);
    EXPECT_EQ(dlg_->CurrentRow(), 0);
    EXPECT_EQ(dlg_->List()->ItemText(0, 5).toStdString(), dlg_->CurrentFileName());
    EXPECT_TRUE(dlg_->Button(cmd::kKindEvent)->IsChecked());
    EXPECT_FALSE(dlg_->Button(cmd::kKindAll)->IsChecked());

    dlg_->OnCommand(cmd::kKindAll);
    ASSERT_EQ(dlg_->List()->rowCount(), 3);
    EXPECT_EQ(dlg_->CurrentRow(), 1);  // found again by its name

    dlg_->OnCommand(cmd::kMenuKindNormal);
    ASSERT_EQ(dlg_->List()->rowCount(), 1);
    EXPECT_EQ(dlg_->List()->ItemText(0, 5), "REC_20240307_090000_2.avi");
    EXPECT_EQ(dlg_->CurrentRow(), 0);  // not found: row 0, not played
    EXPECT_FALSE(dlg_->IsOpening());
    EXPECT_EQ(finished_, 2);
    EXPECT_EQ(dlg_->CurrentFileName(), "EVT_20240307_090100_2.avi");
}

TEST_F(ViewerTest, PrevOnRowZeroAndNextOnTheLastRowDoNothingAndADoubleClickPlaysASecondLater) {
    LoadAndWait(MixedFolder());
    dlg_->OnCommand(cmd::kPrev);
    EXPECT_FALSE(dlg_->IsOpening());
    EXPECT_EQ(State(), PlayState::Running);
    dlg_->OnCommand(cmd::kNext);
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    dlg_->PlayRow(2);
    ASSERT_TRUE(WaitFinished(3));
    dlg_->OnCommand(cmd::kNext);
    EXPECT_FALSE(dlg_->IsOpening());
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_EQ(dlg_->CurrentRow(), 2);

    emit dlg_->List()->cellDoubleClicked(0, 1);
    QTest::qWait(600);
    EXPECT_EQ(dlg_->CurrentRow(), 2);  // not yet
    EXPECT_EQ(finished_, 3);
    ASSERT_TRUE(WaitFinished(4, 5000));
    EXPECT_EQ(dlg_->CurrentRow(), 0);
    EXPECT_EQ(dlg_->CurrentFileName(), "REC_20240307_090000_2.avi");
}

TEST_F(ViewerTest, EveryCommandIsIgnoredWhileARecordingIsBeingOpened) {
    LoadAndWait(MixedFolder());
    dlg_->SetOpenSettleMs(1500);
    dlg_->PlayRow(1);
    ASSERT_TRUE(dlg_->IsOpening());
    const int level = dlg_->Volume()->Level();
    for (int id : {cmd::kSave, cmd::kMute, cmd::kMenuVolumeUp, cmd::kNext, cmd::kPrev, cmd::kKindEvent, cmd::kBoth,
                   cmd::kRearMirror, cmd::kMenuFaster})
        dlg_->OnCommand(id);
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    QTest::keyClick(dlg_.get(), Qt::Key_M);
    EXPECT_EQ(dlg_->Mode(), LayoutMode::Full);
    EXPECT_FALSE(dlg_->IsMuted());
    EXPECT_EQ(dlg_->Volume()->Level(), level);
    EXPECT_EQ(dlg_->List()->rowCount(), 3);
    EXPECT_EQ(dlg_->SpeedSlider()->value(), 50);
    EXPECT_FALSE(TheViewerOptions().rearMirror);
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg_->Mode(), LayoutMode::VideoOnly);
}

TEST_F(ViewerTest, KeysDrivePlaybackVolumeSpeedBrightnessAndTheLayout) {
    LoadAndWait(MixedFolder());
    QTest::keyClick(dlg_.get(), Qt::Key_Space);
    EXPECT_EQ(State(), PlayState::Paused);
    EXPECT_TRUE(dlg_->Button(cmd::kPlay)->isVisible());
    EXPECT_FALSE(dlg_->PositionTimerRunning());
    dlg_->OnCommand(cmd::kRewind);  // RW does nothing while paused
    QTest::keyClick(dlg_.get(), Qt::Key_Space);
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_TRUE(dlg_->PositionTimerRunning());

    for (int i = 0; i < 7; ++i) QTest::keyClick(dlg_.get(), Qt::Key_Up);
    EXPECT_EQ(dlg_->Volume()->Level(), 10);
    QTest::keyClick(dlg_.get(), Qt::Key_M);
    EXPECT_TRUE(dlg_->IsMuted());
    EXPECT_TRUE(dlg_->Volume()->IsDrawnMuted());
    QTest::keyClick(dlg_.get(), Qt::Key_Down);  // ends muting and steps down
    EXPECT_FALSE(dlg_->IsMuted());
    EXPECT_EQ(dlg_->Volume()->Level(), 9);

    dlg_->OnCommand(cmd::kMenuFaster);
    EXPECT_EQ(dlg_->SpeedSlider()->value(), 60);
    EXPECT_FLOAT_EQ(dlg_->SpeedValue(), 1.2f);
    QTest::keyClick(dlg_.get(), Qt::Key_S);
    EXPECT_EQ(dlg_->SpeedSlider()->value(), 50);
    EXPECT_FLOAT_EQ(dlg_->SpeedValue(), 1.0f);
    dlg_->OnCommand(cmd::kMenuDarken);
    dlg_->OnCommand(cmd::kMenuDarken);
    EXPECT_EQ(dlg_->BrightSlider()->value(), 30);
    QTest::keyClick(dlg_.get(), Qt::Key_B);
    EXPECT_EQ(dlg_->BrightSlider()->value(), 50);

    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg_->Mode(), LayoutMode::VideoOnly);
    EXPECT_FALSE(dlg_->List()->isVisible());
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg_->Mode(), LayoutMode::Full);
    EXPECT_TRUE(dlg_->List()->isVisible());

    // Ctrl+O pauses and shows the folder picker; cancelling it loads nothing.
    QString picker;
    QTimer::singleShot(300, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            picker = modal->metaObject()->className();
            modal->close();
        }
    });
    QTest::keyClick(dlg_.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(picker, "kx::CFolderPickerDlg");
    EXPECT_EQ(State(), PlayState::Paused);
    EXPECT_EQ(dlg_->List()->rowCount(), 3);
    QTest::keyClick(dlg_.get(), Qt::Key_Space);

    QTest::keyClick(dlg_.get(), Qt::Key_PageDown);
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    QTest::keyClick(dlg_.get(), Qt::Key_PageUp);
    ASSERT_TRUE(WaitFinished(3));
    EXPECT_EQ(dlg_->CurrentRow(), 0);
}

TEST_F(ViewerTest, ContextMenuOfEachLanguageCarriesEveryCommand) {
    const int positions[12] = {2, 4, 0, 6, 20, 16, 10, 12, 18, 14, 22, 8};
    std::set<QString> firstItems;
    for (int language = 0; language < 12; ++language) {
        TheViewerOptions().languageIndex = language;
        const auto menu = dlg_->BuildContextMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->objectName(), QString("CommandPopup%1").arg(positions[language]));
        std::set<int> ids;
        std::function<void(QMenu*)> collect = [&](QMenu* m) {
            for (QAction* action : m->actions()) {
                if (action->menu()) collect(action->menu());
                else if (action->data().isValid()) ids.insert(action->data().toInt());
            }
        };
        collect(menu.get());
        std::set<int> expected;
        for (int id = cmd::kMenuOpen; id <= cmd::kMenuKindParking; ++id) expected.insert(id);
        EXPECT_EQ(ids, expected) << language;
        QString texts;
        for (QAction* action : menu->actions()) texts += action->text() + "|";
        firstItems.insert(texts);
    }
    EXPECT_EQ(firstItems.size(), 12u);  // each language has its own texts
    TheViewerOptions().languageIndex = 12;
    EXPECT_FALSE(dlg_->BuildContextMenu());
}

TEST_F(ViewerTest, LayoutGeometryAtTheMinimumSizeInBothLayouts) {
    EXPECT_EQ(dlg_->size(), QSize(kMinimumWidth, kMinimumHeight));
    EXPECT_EQ(dlg_->minimumSize(), QSize(kMinimumWidth, kMinimumHeight));
    LoadAndWait(MixedFolder());
    EXPECT_EQ(dlg_->VideoArea(), QRect(12, 50, 720, 421));
    EXPECT_EQ(dlg_->FrontScreen()->geometry(), QRect(12, 58, 720, 405));
    dlg_->OnCommand(cmd::kBoth);
    EXPECT_EQ(dlg_->FrontScreen()->geometry(), QRect(12, 159, 360, 202));
    EXPECT_EQ(dlg_->RearScreen()->geometry(), QRect(372, 159, 360, 202));
    EXPECT_EQ(dlg_->List()->geometry(), QRect(747, 358, 262, 377));
    EXPECT_EQ(dlg_->Button(cmd::kClose)->geometry(), QRect(983, 9, 30, 24));

    dlg_->OnCommand(cmd::kSave);
    EXPECT_EQ(dlg_->VideoArea(), QRect(0, 0, 1034, 586));
    EXPECT_EQ(dlg_->FrontScreen()->geometry(), QRect(0, 148, 517, 290));
    EXPECT_EQ(dlg_->Button(cmd::kSave)->geometry(), QRect(984, 676, 32, 31));
    EXPECT_TRUE(dlg_->Button(cmd::kSave)->isVisible());
    for (int id : {cmd::kOpen, cmd::kAbout, cmd::kKindAll}) EXPECT_FALSE(dlg_->Button(id)->isVisible());
    // Min, Max and Close stay in both layouts.
    for (int id : {cmd::kMin, cmd::kMax, cmd::kClose}) EXPECT_TRUE(dlg_->Button(id)->isVisible());
    EXPECT_FALSE(dlg_->NoConnectionPlaceholder()->isVisible());
    EXPECT_FALSE(dlg_->Text(cmd::kText2)->isVisible());
}

TEST_F(ViewerTest, CaptureSavesEachChannelAndTheFallbackFolderIsWrittenToTheOptions) {
    LoadAndWait(MixedFolder());
    TheViewerOptions().saveFolder = dir_ / "gone";  // deleted since the last start
    ScopedEnv documents("XDG_DOCUMENTS_DIR", dir_ / "docs");
    ScopedEnv home("HOME", dir_.path());
    dlg_->OnCommand(cmd::kCapture);
    EXPECT_EQ(State(), PlayState::Paused);
    const std::string folder = TheViewerOptions().saveFolder;
    EXPECT_NE(folder, dir_ / "gone");
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind("REC_20240307_090000_2-", 0), 0u);
    EXPECT_NE(names[0].find("(Track1).jpg"), std::string::npos);
    EXPECT_NE(names[1].find("(Track2).jpg"), std::string::npos);
    QImage front(QString::fromStdString(folder + "/" + names[0]));
    EXPECT_EQ(front.size(), QSize(320, 180));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].startsWith(QString::fromStdString(folder + "/" + names[0])));
    EXPECT_TRUE(messages_[0].endsWith(LanguageText(kStrMsgSnapshotSaved)));

    // A one-channel recording gives only the Track1 file; a stopped one nothing.
    dlg_->PlayRow(2);
    ASSERT_TRUE(WaitFinished(2));
    dlg_->OnCommand(cmd::kPause);  // a slow machine must not reach the end first
    dlg_->OnCommand(cmd::kCapture);
    int track2 = 0, files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        track2 += entry.path().filename().string().find("PRK") != std::string::npos &&
                  entry.path().filename().string().find("Track2") != std::string::npos;
    }
    EXPECT_EQ(files, 3);
    EXPECT_EQ(track2, 0);
}

TEST_F(ViewerTest, RemovingTheListedVolumeResetsEverythingAndAnotherChangesNothing) {
    LoadAndWait(MixedFolder());
    ASSERT_EQ(dlg_->CurrentCardDrive(), MixedFolder());
    dlg_->OnVolumeRemoved("/media/another-card");
    dlg_->OnVolumeRemoved(MixedFolder() + "-other");  // a sibling whose name starts the same
    EXPECT_EQ(dlg_->List()->rowCount(), 3);
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_TRUE(messages_.empty());

    // The volume that holds the listed folder.
    dlg_->OnVolumeRemoved(fs::path(MixedFolder()).parent_path().string());
    EXPECT_EQ(dlg_->List()->rowCount(), 0);
    EXPECT_NE(State(), PlayState::Running);
    EXPECT_FALSE(dlg_->FrontScreen()->isVisible());
    EXPECT_FALSE(dlg_->Button(cmd::kKindAll)->IsButtonEnabled());
    EXPECT_FALSE(dlg_->Button(cmd::kBoth)->isVisible());
    EXPECT_FALSE(dlg_->Button(cmd::kCapture)->IsButtonEnabled());
    EXPECT_EQ(dlg_->SpeedDisplay()->Speed(), 0.0);
    EXPECT_TRUE(dlg_->CurrentCardDrive().empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], LanguageText(kStrMsgNoRecordings));
}

TEST_F(ViewerTest, ACutOffRecordingOnACardImageIsRebuiltAndPlayed) {
    const std::string image = dir_ / "card.img";
    const auto made = RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool gen-card " + image +
                                 " --size 256M --recordings 8 --seconds 2 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    dlg_->SetCardImages({{image, ""}});
    const int before = finished_;
    ASSERT_TRUE(dlg_->LoadDrive(image));
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(opened_, 1);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(dlg_->Source().Kind(), SourceKind::Card);
    ASSERT_EQ(dlg_->List()->rowCount(), 8);
    EXPECT_TRUE(dlg_->Button(cmd::kMerge)->IsButtonEnabled());
    // Row 6 is the recording cut off by a power loss (INFINITE, 09:06).
    ASSERT_EQ(dlg_->List()->ItemText(6, 5), "REC_20240307_090600_2.avi");
    dlg_->PlayRow(6);
    ASSERT_TRUE(WaitFinished(before + 2));
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_EQ(opened_, 2);
    bool repaired = false;
    for (const auto& entry : fs::directory_iterator(dlg_->TempFolderPath()))
        repaired = repaired || entry.path().filename().string().ends_with("_REPAIR.avi");
    EXPECT_TRUE(repaired);
    EXPECT_GT(dlg_->Player().GetDurationMs(), 0u);
    EXPECT_EQ(dlg_->Player().GetVideoPinCount(), 2);
    // Removing the card image resets the list; the map gives way to the no-data placeholder
    // and its Map button goes, while the page stays loaded for the next recording.
    const bool navigated = dlg_->MapView() && dlg_->MapView()->IsNavigated();
    dlg_->OnVolumeRemoved(image);
    EXPECT_EQ(dlg_->List()->rowCount(), 0);
    EXPECT_FALSE(dlg_->MapPanel()->isVisible());
    EXPECT_FALSE(dlg_->Button(cmd::kMap)->isVisible());
    EXPECT_TRUE(dlg_->NoDataPlaceholder()->isVisible());
    if (dlg_->MapView()) {
        EXPECT_EQ(dlg_->MapView()->IsNavigated(), navigated);
    }
}

// A card recording cut off before its first intact chunk cannot be rebuilt, and a second try
// would fail the same way: the user gets message 266 once, in the interface's language, and
// no English diagnostics.
TEST_F(ViewerTest, ACardRecordingThatCannotBeRebuiltGivesOneMessage) {
    const std::string image = dir_ / "card.img";
    ASSERT_EQ(RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool gen-card " + image +
                         " --size 256M --recordings 1 --seconds 1 2>&1").status, 0);
    // The header of a real recording, then a movi list whose first chunk runs past the end.
    WriteSmallAvi(dir_ / "cut.avi", {.frames = 5, .finish = false});
    std::string bytes = ReadFileBytes(dir_ / "cut.avi");
    const std::size_t movi = bytes.find("movi");
    ASSERT_NE(movi, std::string::npos);
    bytes.resize(movi + 4);
    bytes += std::string("00dc\xff\xff\x00\x00", 8) + std::string(100, 'x');
    std::uint8_t block[kVorkBlockBytes] = {};
    ASSERT_EQ(KX_Vork_Device_Open(image.c_str(), 130, block), 0);
    const int file = KX_Vork_File_Create(block, "NORMAL", "REC_20240101_000000_1.avi");
    ASSERT_GT(file, 0);
    ASSERT_EQ(KX_Vork_File_Write(block, bytes.data(), static_cast<int>(bytes.size()), file), static_cast<int>(bytes.size()));
    KX_Vork_File_Close(block, file);
    KX_Vork_Device_Close(block);

    dlg_->SetCardImages({{image, ""}});
    const int before = finished_;
    ASSERT_TRUE(dlg_->LoadDrive(image));
    ASSERT_EQ(dlg_->List()->ItemText(0, 5), "REC_20240101_000000_1.avi");
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(opened_, 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], LanguageText(kStrMsgCannotPlay));
    EXPECT_FALSE(dlg_->IsOpening());
}

// A recording whose video no decoder here takes opens (its sound and telemetry still play),
// and the user is told once which codec it is instead of watching a black screen.
TEST_F(ViewerTest, AStreamWithoutADecoderIsNamedInAMessage) {
    const std::string folder = dir_ / "unknown";
    fs::create_directories(folder);
    const std::string path = folder + "/REC_20240307_090000_1.avi";
    WriteSmallAvi(path, {.sound = true, .frames = 10});
    std::string bytes = ReadFileBytes(path);
    // The video's codec tag, in the stream header's handler and the BITMAPINFOHEADER.
    for (std::size_t at = 0; (at = bytes.find("H264", at)) != std::string::npos && at < 2048; at += 4)
        bytes.replace(at, 4, "ZZZZ");
    WriteFileBytes(path, bytes);
    LoadAndWait(folder);
    EXPECT_EQ(opened_, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], LanguageText(kStrMsgCannotDecode) + "\n'ZZZZ'");
}

TEST_F(ViewerTest, ARecordingThatCannotBeOpenedGivesTheMessageAfterThreeAttempts) {
    const std::string folder = dir_ / "broken";
    fs::create_directories(folder);
    std::ofstream(folder + "/REC_20240307_090000_2.avi") << std::string(5000, 'x');
    LoadAndWait(folder);
    EXPECT_EQ(opened_, 0);
    EXPECT_EQ(dlg_->OpenAttempts(), 3);
    ASSERT_EQ(messages_.size(), 3u);
    for (const auto& message : messages_) EXPECT_EQ(message, LanguageText(kStrMsgCannotPlay));
    EXPECT_FALSE(dlg_->FrontScreen()->isVisible());
    EXPECT_FALSE(dlg_->IsOpening());
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST(CardRemovalWatcher, ReportsMountPointsAndCardImagesThatGoAway) {
    TempDir dir;
    const std::string table = dir / "mountinfo";
    const auto write = [&](const std::string& text) { std::ofstream(table, std::ios::trunc) << text; };
    write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
          "40 22 8:17 / /media/user/CARD\\040ONE rw - vfat /dev/sdb1 rw\n"
          "41 22 8:33 / /media/user/OTHER rw - vfat /dev/sdc1 rw\n");
    const std::string image = dir / "card.img";
    std::ofstream(image) << "x";
    CardRemovalWatcher watcher(nullptr, table);
    watcher.WatchFile(image);
    std::vector<std::string> removed;
    QObject::connect(&watcher, &CardRemovalWatcher::volumeRemoved,
                     [&](const QString& root) { removed.push_back(root.toStdString()); });
    watcher.Check();
    EXPECT_TRUE(removed.empty());

    write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n41 22 8:33 / /media/user/OTHER rw - vfat /dev/sdc1 rw\n");
    fs::remove(image);
    watcher.Check();
    EXPECT_EQ(removed, (std::vector<std::string>{"/media/user/CARD ONE", image}));
    watcher.Check();  // reported once
    EXPECT_EQ(removed.size(), 2u);
}

TEST_F(ViewerTest, AboutBoxOffersTheCardInformationView) {
    bool seen = false;
    QTimer::singleShot(100, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        seen = about != nullptr;
        if (!about) return;
        EXPECT_NE(about->CardInfoButton(), nullptr);
        // Nothing loaded: the card view refuses with a message box of its own, closed here.
        QTimer::singleShot(100, [] {
            if (QWidget* box = QApplication::activeModalWidget(); box && !qobject_cast<CAboutDlg*>(box)) box->close();
        });
        about->OnCardInfo();
        about->accept();
    });
    dlg_->OnCommand(cmd::kAbout);
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// A language index with no table: no texts anywhere, and everything still plays.
class ViewerWithoutLanguageTest : public ViewerTest {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "config/kx480-viewer");
        std::ofstream(dir_ / "config/kx480-viewer/option.ini") << "[OPTION]\r\nLANGUAGE=12\r\n";
        ViewerTest::SetUp();
    }
};

TEST_F(ViewerWithoutLanguageTest, RecordingsStillListAndPlayWithoutTexts) {
    ASSERT_EQ(TheViewerOptions().languageIndex, 12);
    LoadAndWait(MixedFolder());
    EXPECT_EQ(opened_, 1);
    ASSERT_EQ(dlg_->List()->rowCount(), 3);
    EXPECT_TRUE(dlg_->List()->ItemText(0, 3).isEmpty());  // no kind text
    EXPECT_EQ(dlg_->CurrentFileName(), "REC_20240307_090000_2.avi");
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_TRUE(dlg_->Button(cmd::kOpen)->toolTip().isEmpty());
    EXPECT_FALSE(dlg_->BuildContextMenu());  // no menu of that language
    dlg_->OnCommand(cmd::kNext);
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace kx::test
