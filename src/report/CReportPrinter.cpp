/*
 * Lays out and prints a two-page report. ReportPages builds each page as lists of text lines and
 * picture rectangles placed at integer percentages of the printable area. DrawPage draws one page,
 * taking each picture from the ReportInputs. Print paints both pages on a paged device, and
 * PrintReport first asks for the printer. ReportFont sizes Arial by its cell height, and
 * IsBlankPicture decides whether the map is printed.
 */
#include "report/CReportPrinter.h"

#include "core/LanguageTable.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

QString LangText(int number) {
    const auto text = LanguageString(number);
    // A missing language string gives an empty text, so a heading prints only its prefix, such as
    // "1. ".
    return text ? QString::fromStdString(*text) : QString();
}

}  // namespace

QFont ReportFont(int cellHeight) {
    QFont font("Arial");
    font.setWeight(QFont::Normal);
    // Measured at a large em so that rounding in the metrics does not matter, then scaled.
    constexpr int kProbeEm = 1000;
    font.setPixelSize(kProbeEm);
    const QFontMetricsF metrics(font);
    // Cell height per pixel of em. For example, an ascent plus descent of 1117 at em 1000 gives
    // 1.117, so a 100-pixel cell asks for a pixel size of round(100 / 1.117) = 90. Zero metrics
    // fall back to 1.0.
    const double cellPerEm = metrics.ascent() + metrics.descent() > 0 ? (metrics.ascent() + metrics.descent()) / kProbeEm : 1.0;
    // The result is kept at least 1, since a pixel size must be positive.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight / cellPerEm))));
    return font;
}

bool IsBlankPicture(const QImage& picture) {
    if (picture.isNull()) return true;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // The top-left pixel is the reference colour; the first pixel that differs from it ends the
    // scan with false.
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first) return false;
    }
    return true;
}

std::array<ReportPage, 2> ReportPages(int W, int H, const ReportInputs& in, const QDateTime& printedAt) {
    // Integer percentages that truncate: with W = 4960, X(5) = 248 and X(33) = 1636.
    const auto X = [W](int percent) { return W * percent / 100; };
    const auto Y = [H](int percent) { return H * percent / 100; };
    // For any other model the title lines are still added, but with empty text.
    const QString title = in.modelIndex == 0 ? QStringLiteral("KX480 Viewer") : QString();
    const QString stamp = printedAt.toString("yyyy-MM-dd HH:mm:ss");

    std::array<ReportPage, 2> pages;
    // Each page gets the same header and footer: the title and time stamp at 5 % height, and the
    // title and page number at 95 %.
    for (int i = 0; i < 2; ++i) {
        auto& texts = pages[static_cast<std::size_t>(i)].texts;
        texts.push_back({title, X(5), Y(5), 20});
        texts.push_back({stamp, X(80), Y(5), 20});
        texts.push_back({title, X(5), Y(95), 20});
        texts.push_back({QString::asprintf("Page %d of 2", i + 1), X(80), Y(95), 20});
    }

    ReportPage& one = pages[0];
    one.texts.push_back({title, X(30), Y(10), 40});
    one.texts.push_back({"1. " + LangText(200), X(5), Y(15), 25});
    one.texts.push_back({"-" + LangText(201), X(8), Y(18), 20});
    one.texts.push_back({"-" + LangText(202), X(10), Y(20), 20});
    // QRect takes x, y, width and height, so channel 1 spans 60 % by 26 % of the area from the
    // point (20 %, 24 %).
    one.images.push_back({ReportPicture::Channel1, QRect(X(20), Y(24), X(60), Y(26))});
    // The second channel's heading and picture are added only when the count is exactly 2.
    if (in.channelCount == 2) {
        one.texts.push_back({"-" + LangText(203), X(10), Y(56), 20});
        one.images.push_back({ReportPicture::Channel2, QRect(X(20), Y(60), X(60), Y(26))});
    }

    ReportPage& two = pages[1];
    two.texts.push_back({"2. " + LangText(204), X(5), Y(15), 25});
    two.texts.push_back({QString::asprintf("%s : %.08f", LangText(128).toUtf8().constData(), in.latitude), X(8), Y(18), 20});
    two.texts.push_back({QString::asprintf("%s : %.08f", LangText(129).toUtf8().constData(), in.longitude), X(8), Y(20), 20});
    two.texts.push_back({LangText(126), X(8), Y(22), 20});
    // The map appears only when its picture is not a single colour and both coordinates are
    // nonzero, so a position with a latitude or longitude of exactly 0 also leaves it out.
    if (!IsBlankPicture(in.mapPicture) && in.latitude != 0 && in.longitude != 0)
        two.images.push_back({ReportPicture::Map, QRect(X(20), Y(25), X(40), Y(20))});
    two.texts.push_back({"3. " + LangText(205), X(5), Y(50), 25});
    two.texts.push_back({LangText(206), X(8), Y(53), 20});
    two.texts.push_back({QString::asprintf("%s : X = %.08f, Y = %.08f, Z = %.08f", LangText(206).toUtf8().constData(),
                                           in.x, in.y, in.z),
                         X(8), Y(56), 20});
    return pages;
}

CReportPrinter::CReportPrinter(QPagedPaintDevice& device) : device_(device) {}

void CReportPrinter::DrawPage(QPainter& painter, const ReportPage& page, const ReportInputs& in) {
    for (const auto& text : page.texts) {
        // A new font for every line: Arial, a cell of 5 device pixels per size unit.
        painter.setFont(ReportFont(5 * text.size));
        painter.setPen(Qt::black);
        painter.drawText(QRect(text.x, text.y, device_.width(), 5 * text.size * 2), Qt::AlignLeft | Qt::AlignTop,
                         text.text);
    }
    for (const auto& image : page.images) {
        // Any picture kind other than Channel1 or Channel2 is taken from the map picture.
        const QImage* picture = image.picture == ReportPicture::Channel1   ? &in.channel1
                                : image.picture == ReportPicture::Channel2 ? &in.channel2
                                                                           : &in.mapPicture;
        // A picture that could not be had leaves its rectangle blank.
        if (picture->isNull()) continue;
        QImage source = *picture;
        if (image.picture == ReportPicture::Map)
            // The map is taken at the size it is printed at, as its window showed it.
            source = source.scaled(image.rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(image.rect, source);
    }
}

bool CReportPrinter::Print(const ReportInputs& inputs) {
    QPainter painter;
    // False when painting cannot begin, with nothing drawn.
    if (!painter.begin(&device_)) return false;
    const int W = device_.width();
    const int H = device_.height();
    for (int i = 0; i < 2; ++i) {
        // A page break comes before every page after the first.
        if (i > 0 && !device_.newPage()) return false;
        // The layout is rebuilt for each page with the current time, so each page's time stamp is
        // the moment that page starts.
        const auto pages = ReportPages(W, H, inputs, QDateTime::currentDateTime());
        DrawPage(painter, pages[static_cast<std::size_t>(i)], inputs);
    }
    return painter.end();
}

bool PrintReport(QWidget* parent, const ReportInputs& inputs, const PrinterChooser& choose) {
    QPrinter printer(QPrinter::HighResolution);
    const QString name = LangText(57344);
    // Without language string 57344, the document is named after the viewer.
    printer.setDocName(name.isEmpty() ? QStringLiteral("KX480 Viewer") : name);
    // A supplied chooser replaces the print dialog. A false from either one returns before
    // anything is printed.
    if (choose) {
        if (!choose(printer, parent)) return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    CReportPrinter report(printer);
    return report.Print(inputs);
}

}  // namespace kx
