// The report's layout rules that need no printer: the font's cell height and when the map
// picture goes on page 2.

#include "report/CReportPrinter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(ReportFont, TheCellNotTheEmIsTheGivenHeight) {
    // The sizes the pages use (20, 25, 40 units of 5 pixels) and a small one.
    for (const int cell : {100, 125, 200, 30}) {
        SCOPED_TRACE(cell);
        const QFont font = ReportFont(cell);
        const QFontMetricsF metrics(font);
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), cell, cell * 0.03 + 1);
        EXPECT_LT(font.pixelSize(), cell);  // the em is smaller than the cell
        EXPECT_EQ(font.weight(), QFont::Normal);
    }
}

TEST(ReportPages, TheMapGoesOnPage2OnlyWithAPositionAndAPictureThatShowsSomething) {
    QImage blank(200, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage track = blank;
    {
        QPainter painter(&track);
        painter.setPen(QPen(Qt::blue, 3));
        painter.drawLine(10, 10, 190, 90);
    }
    const struct {
        const char* what;
        QImage picture;
        double latitude;
        bool shown;
    } cases[] = {
        {"a track and a marker", track, 37.5, true},
        {"no tiles, nothing drawn", blank, 37.5, false},
        {"no map window", QImage(), 37.5, false},
        {"no position", track, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportInputs in;
        in.mapPicture = c.picture;
        in.latitude = c.latitude;
        in.longitude = 127.0;
        const auto pages = ReportPages(1000, 1400, in, QDateTime());
        const auto& images = pages[1].images;
        const bool shown = std::any_of(images.begin(), images.end(),
                                       [](const ReportImage& i) { return i.picture == ReportPicture::Map; });
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace
}  // namespace kx
