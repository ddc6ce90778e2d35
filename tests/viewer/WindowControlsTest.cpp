// The main window as a user handles it: presses on controls never move the window, the
// volume bar drags, the top band moves and maximises, Min/Max/Close in both layouts, picture
// settings redraw a paused picture, double clicks during an opening, speed in miles.

#include "ViewerFixture.h"
#include "ForeignMedia.h"
#include "SmallAvi.h"

#include <filesystem>

#include "core/StringIds.h"
#include "controls/CDvButtonCtrl.h"
#include "controls/CDvGsensorCtrl.h"
#include "controls/CDvListCtrl.h"
#include "controls/CDvScreenCtrl.h"
#include "controls/CDvSliderCtrl.h"
#include "controls/CDvSpeedCtrl.h"
#include "controls/CDvTextCtrl.h"
#include "controls/CDvVolumeCtrl.h"
#include "telemetry/TelemetryLookup.h"

#include <QApplication>
#include <QMouseEvent>

#include <fstream>

namespace kx::test {
namespace {

using sim::AudioKind;

const std::string& TwoRecordings() {
    static TempDir dir;
    static const std::string folder = MakeFolder(dir / "two", {{"REC", "2024-03-07 09:00:00", 2, AudioKind::None, 4},
                                                               {"REC", "2024-03-07 09:01:00", 2, AudioKind::None, 4}});
    return folder;
}

// A press, moves and a release with the left button, sent to `target` (ignored presses reach
// the parents as they would from the window system).
// The pointer's screen positions are fixed at the press, as a real pointer's are: a window that
// moves under it does not move the pointer.
void Drag(QWidget* target, QPoint from, QPoint to, int steps = 4) {
    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(origin + at), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

double MeanLevel(const QImage& image) {
    double sum = 0;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) sum += grey.constScanLine(y)[x];
    return grey.isNull() ? 0 : sum / (grey.width() * grey.height());
}

TEST_F(ViewerTest, PressesOnControlsNeverMoveTheWindowAndTheVolumeBarDrags) {
    LoadAndWait(TwoRecordings());
    const QPoint home = dlg_->pos();

    CDvVolumeCtrl* volume = dlg_->Volume();
    std::vector<int> reported;
    QObject::connect(volume, &CDvVolumeCtrl::volumeLevelChanged, [&](int level) { reported.push_back(level); });
    const int w = volume->width(), h = volume->height();
    Drag(volume, {1, h / 2}, {w - 1, h / 2}, 10);
    EXPECT_EQ(dlg_->pos(), home);
    EXPECT_EQ(volume->Level(), CDvVolumeCtrl::LevelAt(w - 1, w));
    ASSERT_GE(reported.size(), 3u);  // the level follows the drag
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), volume->Level());

    // The video, the graph, the speed box and a text panel let their presses through, and the
    // window still stays.
    for (QWidget* control : std::initializer_list<QWidget*>{dlg_->FrontScreen(), dlg_->Gsensor(), dlg_->SpeedDisplay(),
                                                            dlg_->Text(cmd::kText1)}) {
        Drag(control, {5, 5}, {205, 105});
        EXPECT_EQ(dlg_->pos(), home) << control->metaObject()->className();
    }
}

TEST_F(ViewerTest, TheTopBandMovesPastTheDragDistanceAndADoubleClickMaximises) {
    const QPoint home = dlg_->pos();
    const QPoint band(500, 25);  // between About and Min
    ASSERT_EQ(dlg_->childAt(band), nullptr);
    // A click, or a wobble inside the drag distance, leaves the window where it is.
    Drag(dlg_.get(), band, band + QPoint(1, 1));
    EXPECT_EQ(dlg_->pos(), home);
    // Held and moved further, the window follows (by hand: the offscreen platform has no
    // window manager to move it).
    Drag(dlg_.get(), band, band + QPoint(60, 40), 6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg_->pos() == home + QPoint(60, 40); }, 2000))
        << dlg_->pos().x() << "," << dlg_->pos().y();

    QTest::mouseDClick(dlg_.get(), Qt::LeftButton, Qt::NoModifier, band);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg_->isMaximized(); }, 2000));
    QTest::mouseDClick(dlg_.get(), Qt::LeftButton, Qt::NoModifier, band);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg_->isMaximized(); }, 2000));
}

TEST_F(ViewerTest, MinMaxAndCloseStayInBothLayouts) {
    for (LayoutMode mode : {LayoutMode::Full, LayoutMode::VideoOnly}) {
        if (dlg_->Mode() != mode) dlg_->OnCommand(cmd::kSave);
        ASSERT_EQ(dlg_->Mode(), mode);
        for (int id : {cmd::kMin, cmd::kMax, cmd::kClose}) {
            CDvButtonCtrl* button = dlg_->Button(id);
            EXPECT_TRUE(button->isVisible()) << id;
            // Nothing covers it: the window finds the button itself at its centre.
            const QPoint centre = button->geometry().center();
            EXPECT_EQ(dlg_->childAt(centre), button) << id;
        }
        for (int id : {cmd::kOpen, cmd::kAbout}) EXPECT_EQ(dlg_->Button(id)->isVisible(), mode == LayoutMode::Full);
    }
}

TEST_F(ViewerTest, PictureSettingsRedrawAPausedPicture) {
    LoadAndWait(TwoRecordings());
    dlg_->OnCommand(cmd::kBoth);
    QTest::qWait(600);
    dlg_->OnCommand(cmd::kPause);
    ASSERT_EQ(State(), PlayState::Paused);
    QTest::qWait(300);
    const QImage normal = dlg_->FrontScreen()->CurrentFrame();
    ASSERT_FALSE(normal.isNull());

    // Darker with the menu, then B: each redraws the paused picture.
    dlg_->OnCommand(cmd::kMenuDarken);
    dlg_->OnCommand(cmd::kMenuDarken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MeanLevel(dlg_->FrontScreen()->CurrentFrame()) < MeanLevel(normal) - 5; }, 3000));
    QTest::keyClick(dlg_.get(), Qt::Key_B);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(MeanLevel(dlg_->FrontScreen()->CurrentFrame()) - MeanLevel(normal)) < 1.0; }, 3000));

    // The rear mirror: the paused rear picture turns round at once.
    const QImage rear = dlg_->RearScreen()->CurrentFrame().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(rear.isNull());
    dlg_->OnCommand(cmd::kRearMirror);
    const QImage turned = rear.mirrored(true, false);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dlg_->RearScreen()->CurrentFrame().convertToFormat(QImage::Format_RGB32) == turned; }, 3000));
    EXPECT_EQ(State(), PlayState::Paused);
}

TEST_F(ViewerTest, ADoubleClickDuringAnOpeningPlaysOnceTheOpeningEnds) {
    LoadAndWait(TwoRecordings());
    dlg_->SetOpenSettleMs(600);
    dlg_->PlayRow(0);
    ASSERT_TRUE(dlg_->IsOpening());
    const QRect row1 = dlg_->List()->visualItemRect(dlg_->List()->item(1, 0));
    QTest::mouseDClick(dlg_->List()->viewport(), Qt::LeftButton, Qt::NoModifier, row1.center());
    ASSERT_TRUE(WaitFinished(2));
    // The pending row waits for timer 4 and then plays.
    ASSERT_TRUE(WaitFinished(3, 5000));
    EXPECT_EQ(dlg_->CurrentRow(), 1);
    EXPECT_EQ(dlg_->CurrentFileName(), "REC_20240307_090100_2.avi");
}

// A phone's MP4 dropped beside the camera's recordings: listed after them by its file time as
// kind "UnKnown", played (its sound decodes: no message), and captured like any recording.
TEST_F(ViewerTest, AnMp4FromAnotherCameraListsPlaysAndIsCaptured) {
    const std::string folder = dir_ / "mixed";
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    const std::string clip = folder + "/clip.mp4";
    ASSERT_TRUE(MakeForeignFile(dir_.path(), clip, "-f lavfi -i sine=frequency=440:duration=2",
                                "-c:v libx264 -c:a aac -shortest"));
    fs::last_write_time(clip, fs::file_time_type::clock::now());  // newer than the camera's files
    WriteSmallAvi(folder + "/REC_20240307_090000_1.avi", {.sound = true, .frames = 10});
    LoadAndWait(folder);
    ASSERT_EQ(dlg_->List()->rowCount(), 2);
    EXPECT_EQ(dlg_->List()->ItemText(1, 3), "UnKnown");
    EXPECT_EQ(dlg_->List()->ItemText(1, 5), "clip.mp4");

    const int before = finished_;
    dlg_->PlayRow(1);
    ASSERT_TRUE(WaitFinished(before + 1));
    EXPECT_EQ(State(), PlayState::Running);
    EXPECT_EQ(dlg_->Player().GetDurationMs(), 2000u);
    EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();

    TheViewerOptions().saveFolder = dir_ / "shots";
    fs::create_directories(dir_ / "shots");
    dlg_->OnCommand(cmd::kCapture);
    std::vector<std::string> shots;
    for (const auto& entry : fs::directory_iterator(dir_ / "shots")) shots.push_back(entry.path().string());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find("(Track1).jpg"), std::string::npos);
    EXPECT_EQ(QImage(QString::fromStdString(shots[0])).size(), QSize(kForeignWidth, kForeignHeight));
}

// Speed in miles: the record's km/h times 0.621371, converted once.
class ViewerInMilesTest : public ViewerTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "config/kx480-viewer");
        std::ofstream(dir_ / "config/kx480-viewer/option.ini") << "[OPTION]\r\nSPEED=1\r\n";
        ViewerTest::SetUp();
    }
};

TEST_F(ViewerInMilesTest, TheSpeedDisplayShowsMilesPerHourConvertedOnce) {
    ASSERT_TRUE(TheViewerOptions().speedInMiles);
    LoadAndWait(TwoRecordings());
    bool checked = false;
    for (int i = 0; i < 6 && !checked; ++i) {
        ASSERT_TRUE(WaitPositionUpdate());
        const auto time = static_cast<std::uint32_t>(dlg_->SeekSlider()->value());
        TheViewerOptions().speedInMiles = false;
        double kmh = 0;
        const bool found = FindSpeedAt(time, kmh);
        TheViewerOptions().speedInMiles = true;
        if (!found || kmh < 10) continue;
        EXPECT_NEAR(dlg_->SpeedDisplay()->Speed(), kmh * 0.621371, 1e-6) << "at " << time << " ms";
        checked = true;
    }
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace kx::test
