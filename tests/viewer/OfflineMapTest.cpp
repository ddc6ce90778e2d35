// The map without a connection: with an offline tile file in use the window shows the map panel
// where the no-connection placeholder would stand, and the page draws from the file.

#include "TileFile.h"
#include "ViewerFixture.h"

#include "controls/CDvMapPanelCtrl.h"
#include "map/CMapViewWnd.h"
#include "map/OfflineTiles.h"
#include "map/OnlineState.h"
#include "viewer/ViewerSettings.h"

#include <QSettings>

namespace kx::test {
namespace {

const std::string& GpsFolder() {
    static TempDir dir;
    static const std::string folder =
        MakeFolder(dir / "drive", {{"REC", "2024-03-07 09:00:00", 1, sim::AudioKind::None, 3}});
    return folder;
}

// The fixture says offline (KX480_ONLINE=0).
class OfflineMapTest : public ViewerTest {
protected:
    void TearDown() override {
        UseOfflineTiles("");
        ViewerTest::TearDown();
    }
    std::string tiles_ = dir_ / "seoul.mbtiles";
};

TEST_F(OfflineMapTest, ATileFileShowsTheMapInsteadOfTheNoConnectionPlaceholder) {
    ASSERT_TRUE(WriteTileFile(tiles_, TilesAround(37.5, 127.0, 13, 16, 1), {{"format", "png"}}));
    ASSERT_FALSE(InternetConnected());

    // A file that is not a tile file leaves the placeholder.
    EXPECT_NE(UseOfflineTiles(dir_ / "missing.mbtiles"), "");
    EXPECT_FALSE(OfflineTilesAvailable());
    LoadAndWait(GpsFolder());
    ASSERT_TRUE(dlg_->HasGps());
    EXPECT_TRUE(dlg_->NoConnectionPlaceholder()->isVisible());
    EXPECT_FALSE(dlg_->MapPanel()->isVisible());
    EXPECT_FALSE(dlg_->MapView()->HasBrowser());

    ASSERT_EQ(UseOfflineTiles(tiles_), "");
    EXPECT_TRUE(OfflineTilesAvailable());
    dlg_->PlayRow(0);
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_FALSE(dlg_->NoConnectionPlaceholder()->isVisible());
    EXPECT_TRUE(dlg_->MapPanel()->isVisible());
    EXPECT_TRUE(dlg_->MapView()->IsNavigated());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->MapView()->IsPageLoaded(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg_->MapView()->LastLatitude() != 0; }, 5000));
}

TEST_F(OfflineMapTest, ChosenInTheSettingsTheFileShowsAtOnceAndIsKept) {
    ASSERT_TRUE(WriteTileFile(tiles_, TilesAround(37.5, 127.0, 13, 16, 1), {{"format", "png"}}));
    LoadAndWait(GpsFolder());
    ASSERT_TRUE(dlg_->NoConnectionPlaceholder()->isVisible());

    // A file that cannot be used: a message, the placeholder stays, nothing is kept.
    EXPECT_FALSE(dlg_->ApplyOfflineTiles(QString::fromStdString(dir_ / "missing.mbtiles")));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains("missing.mbtiles"));
    EXPECT_EQ(OfflineTilesFile(), QString());
    EXPECT_TRUE(dlg_->NoConnectionPlaceholder()->isVisible());

    ASSERT_TRUE(dlg_->ApplyOfflineTiles(QString::fromStdString(tiles_)));
    EXPECT_EQ(OfflineTilesFile(), QString::fromStdString(tiles_));
    EXPECT_FALSE(dlg_->NoConnectionPlaceholder()->isVisible());
    EXPECT_TRUE(dlg_->MapPanel()->isVisible());
    // Back to online tiles: offline, the placeholder again.
    ASSERT_TRUE(dlg_->ApplyOfflineTiles({}));
    EXPECT_EQ(OfflineTilesFile(), QString());
    EXPECT_TRUE(dlg_->NoConnectionPlaceholder()->isVisible());
}

TEST(OfflineTilesSetting, LivesInTheViewersOwnFile) {
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    EXPECT_EQ(OfflineTilesFile(), QString());
    SetOfflineTilesFile(QStringLiteral("/maps/seoul.mbtiles"));
    EXPECT_EQ(OfflineTilesFile(), QStringLiteral("/maps/seoul.mbtiles"));
    const QSettings file(QString::fromStdString(dir / "config/kx480-viewer/viewer.ini"),
                         QSettings::IniFormat);
    EXPECT_EQ(file.value("map/tiles").toString(), QStringLiteral("/maps/seoul.mbtiles"));
    SetOfflineTilesFile({});
    EXPECT_EQ(OfflineTilesFile(), QString());
}

}  // namespace
}  // namespace kx::test
