// kx480-tool report: the viewer's two-page report of a moment, printed to PDF without a window.

#include "RunCommand.h"
#include "TempDir.h"
#include "TileFile.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <filesystem>

using namespace kx::test;

namespace {

CommandResult Tool(const std::string& args) {
    return RunCommand(std::string(KX_TOOL_PATH) + " " + args + " 2>/dev/null");
}

}  // namespace

TEST(ReportTool, PrintsBothPagesOfAMomentAndRefusesBadInput) {
    TempDir dir;
    ScopedEnv online("KX480_ONLINE", "0");
    const std::string recording = dir / "REC_20240307_090000_2.avi";
    ASSERT_EQ(Tool("gen " + recording + " --channels 2 --seconds 2").status, 0);
    const std::string pdf = dir / "report.pdf";
    const CommandResult r = Tool("report " + recording + " --at 1000 -o " + pdf);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("pages=2 position_ms=1000 channels=2 map=1"), std::string::npos) << r.output;
    const std::string text = RunCommand("pdftotext -layout " + pdf + " -").output;
    EXPECT_NE(text.find("Page 1 of 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2 of 2"), std::string::npos);
    EXPECT_NE(text.find("KX480 Viewer"), std::string::npos);
    EXPECT_EQ(RunCommand("pdfinfo " + pdf + " | awk '/^Pages:/ {print $2}'").output, "2\n");

    // Another model prints no title.
    ASSERT_EQ(Tool("report " + recording + " --at 500 --model 1 -o " + pdf).status, 0);
    EXPECT_EQ(RunCommand("pdftotext " + pdf + " -").output.find("KX480 Viewer"), std::string::npos);

    EXPECT_NE(Tool("report " + recording + " -o " + pdf).status, 0);                      // no --at
    EXPECT_NE(Tool("report " + (dir / "missing.avi") + " --at 0 -o " + pdf).status, 0);  // no recording
}

// With --tiles the map picture on page 2 is drawn from the tile file (the test's run says
// offline, so nothing else draws tiles), and a file that is not a tile file is refused before
// anything is printed.
TEST(ReportTool, TheMapPictureComesFromATileFile) {
    TempDir dir;
    ScopedEnv online("KX480_ONLINE", "0");
    const std::string recording = dir / "REC_20240307_090000_1.avi";
    ASSERT_EQ(Tool("gen " + recording + " --channels 1 --seconds 2").status, 0);
    const std::string where = Tool("lookup " + recording + " --at 1000").output;
    double latitude = 0, longitude = 0;
    ASSERT_EQ(std::sscanf(where.c_str() + where.find("lat="), "lat=%lf lon=%lf", &latitude, &longitude), 2) << where;
    const std::string tiles = dir / "here.mbtiles";
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");  // the tiles' labels are drawn with fonts
    int argc = 1;
    char name[] = "kx_report_tool_tests";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    ASSERT_TRUE(WriteTileFile(tiles, TilesAround(latitude, longitude, 12, 16, 2), {{"format", "png"}}));

    // Pixels of page 2 in the tiles' own colours (saturated and light; the route is a thin line).
    const auto tileColoured = [&](const std::string& pdf) {
        const std::string png = dir / "page";
        if (RunCommand("pdftoppm -f 2 -l 2 -r 72 -png -singlefile " + pdf + " " + png).status != 0) return -1;
        const QImage page(QString::fromStdString(png + ".png"));
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                n += c.hsvSaturation() > 120 && c.value() > 200;
            }
        return n;
    };
    const std::string plain = dir / "plain.pdf";
    const std::string tiled = dir / "tiled.pdf";
    ASSERT_EQ(Tool("report " + recording + " --at 1000 -o " + plain).status, 0);
    const CommandResult r = Tool("report " + recording + " --at 1000 --tiles " + tiles + " -o " + tiled);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("map=1"), std::string::npos) << r.output;
    const int without = tileColoured(plain);
    const int with = tileColoured(tiled);
    ASSERT_GE(without, 0);
    EXPECT_GT(with, without + 5000) << "tile-coloured pixels: " << with << " with the file, " << without << " without";

    const std::string refused = dir / "refused.pdf";
    const CommandResult bad =
        RunCommand(std::string(KX_TOOL_PATH) + " report " + recording + " --at 1000 --tiles " + recording + " -o " + refused + " 2>&1");
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_NE(bad.output.find(recording), std::string::npos) << bad.output;
    EXPECT_FALSE(std::filesystem::exists(refused));
}
