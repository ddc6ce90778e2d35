#include "controls/CDvGsensorCtrl.h"

#include "controls/CMemoryDC.h"
#include "controls/ControlConstants.h"
#include "controls/DotumFont.h"
#include "telemetry/TelemetryTrack.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>


namespace kx {
namespace {

int AxisValue(const CGSensorData& s, CDvGsensorCtrl::Axis axis) {
    switch (axis) {
        case CDvGsensorCtrl::Axis::X: return s.x;
        case CDvGsensorCtrl::Axis::Y: return s.y;
        case CDvGsensorCtrl::Axis::Z: return s.z;
    }
    return 0;
}

void DrawGrid(QPainter& p, const GsensorGeometry& g) {
    p.setPen(QPen(kColorGrid, 1, Qt::SolidLine));
    p.drawLine(g.plotLeft, g.plotTop, g.plotLeft, g.plotBottom);
    p.drawLine(g.plotRight, g.plotTop, g.plotRight, g.plotBottom);

    p.setPen(QPen(kColorGrid, 1, Qt::DotLine));
    for (int i = 1; i < kGsensorColumns; ++i) {
        const int x = g.plotLeft + i * g.columnWidth;
        p.drawLine(x, g.plotTop, x, g.plotBottom);
    }
    const int centre = g.Centre();
    for (int y : {centre, centre - g.quarter, centre + g.quarter})
        p.drawLine(g.plotLeft, y, g.plotRight, y);

    p.setFont(DotumFont(kFontGraphLabel));
    p.setPen(kColorGrid);
    TextOutAt(p, g.plotLeft - 10, g.plotTop - 5, "2");
    TextOutAt(p, g.plotLeft - 10, centre - 5, "0");
    TextOutAt(p, g.plotLeft - 14, g.plotBottom - 5, "-2");
}

}  // namespace

QPen CDvGsensorCtrl::CurvePen(QColor colour, const QPainter& painter) {
    // A hairline joins its segments without caps or mitres, as the pixels of consecutive line
    // segments; on a double-density screen it is two device pixels wide.
    QPen pen(colour);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    pen.setWidth(ratio >= 2.0 ? 2 : 0);
    return pen;
}

CDvGsensorCtrl::CDvGsensorCtrl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(kNameGsensorWnd);
}

bool CDvGsensorCtrl::Create(QWidget* parent, int id, const QRect& rect, bool visible) {
    setParent(parent);
    id_ = id;
    setGeometry(rect);
    setVisible(visible);
    return true;
}

GsensorGeometry CDvGsensorCtrl::Geometry(QSize client) {
    GsensorGeometry g;
    g.plotBottom = client.height() - kGsensorBottomInset;
    g.plotTop = kGsensorPlotTop;
    g.plotLeft = kGsensorLeftMargin;
    g.columnWidth = (client.width() - kGsensorRightMargin - kGsensorLeftMargin) / kGsensorColumns;
    g.quarter = (g.plotBottom - g.plotTop) / 4 + 5;
    g.plotRight = g.plotLeft + kGsensorColumns * g.columnWidth;
    return g;
}

QPolygon CDvGsensorCtrl::Curve(const std::vector<CGSensorData>& samples, Axis axis,
                               const GsensorGeometry& g) {
    QPolygon points;
    if (samples.empty()) return points;
    const std::uint32_t last = samples.back().time;
    // With the last sample at time 0 there is no horizontal scale: only the grid is drawn.
    if (last == 0) return points;
    const int half = (g.plotBottom - g.plotTop) / 2;
    const int centre = g.plotTop + half;
    const double amplitude = half * 0.5;
    const double xScale = static_cast<double>(g.plotRight - g.plotLeft) / last;

    points.reserve(static_cast<int>(samples.size()) + 2);
    points << QPoint(g.plotLeft, centre);
    int y = centre;
    for (const CGSensorData& s : samples) {
        if (s.time > last) continue;
        y = static_cast<int>(centre - AxisValue(s, axis) * kGsensorScale * amplitude);
        points << QPoint(static_cast<int>(g.plotLeft + s.time * xScale), y);
    }
    points << QPoint(g.plotRight, y);
    return points;
}

int CDvGsensorCtrl::XOfTime(std::uint32_t ms, std::uint32_t last, const GsensorGeometry& g) {
    if (last == 0) return -1;
    const double xScale = static_cast<double>(g.plotRight - g.plotLeft) / last;
    return static_cast<int>(g.plotLeft + std::min(ms, last) * xScale);
}

int CDvGsensorCtrl::TimeAtX(int x, std::uint32_t last, const GsensorGeometry& g) {
    if (last == 0 || g.plotRight <= g.plotLeft) return -1;
    const int clamped = std::clamp(x, g.plotLeft, g.plotRight);
    return static_cast<int>(std::lround(static_cast<double>(clamped - g.plotLeft) * last / (g.plotRight - g.plotLeft)));
}

void CDvGsensorCtrl::SetEventMarks(std::vector<std::uint32_t> times) {
    events_ = std::move(times);
    update();
}

void CDvGsensorCtrl::SetPlayingMs(int ms) {
    playingMs_ = ms;
    // Repainted only when the line moves by a pixel.
    const auto snapshot = GsensorTrack.Get();
    const std::uint32_t last = snapshot->records.empty() ? 0 : snapshot->records.back().time;
    const int x = ms < 0 ? -1 : XOfTime(static_cast<std::uint32_t>(ms), last, Geometry(size()));
    if (x == playingX_) return;
    playingX_ = x;
    update();
}

void CDvGsensorCtrl::Paint(QPainter& p, QSize size, const std::vector<CGSensorData>& samples,
                           const std::vector<std::uint32_t>& events, int playingMs) {
    const GsensorGeometry g = Geometry(size);
    p.fillRect(QRect(QPoint(0, 0), size), kColorBackground);
    DrawGrid(p, g);
    const std::pair<Axis, QColor> axes[] = {
        {Axis::X, kColorAxisX}, {Axis::Y, kColorAxisY}, {Axis::Z, kColorAxisZ}};
    for (const auto& [axis, colour] : axes) {
        const QPolygon curve = Curve(samples, axis, g);
        if (curve.isEmpty()) continue;
        p.setPen(CurvePen(colour, p));
        p.drawPolyline(curve);
    }
    const std::uint32_t last = samples.empty() ? 0 : samples.back().time;
    // Events: a small triangle on the top edge of the plot and a dotted line down it.
    for (std::uint32_t t : events) {
        const int x = XOfTime(t, last, g);
        if (x < 0) continue;
        p.setPen(QPen(kColorEventMark, 1, Qt::DotLine));
        p.drawLine(x, g.plotTop, x, g.plotBottom);
        p.setPen(Qt::NoPen);
        p.setBrush(kColorEventMark);
        p.drawPolygon(QPolygon({QPoint(x - 4, g.plotTop), QPoint(x + 4, g.plotTop), QPoint(x, g.plotTop + 6)}));
        p.setBrush(Qt::NoBrush);
    }
    if (playingMs >= 0) {
        const int x = XOfTime(static_cast<std::uint32_t>(playingMs), last, g);
        if (x >= 0) {
            p.setPen(QPen(kColorWhite, 1));
            p.drawLine(x, g.plotTop, x, g.plotBottom);
        }
    }
}

void CDvGsensorCtrl::paintEvent(QPaintEvent*) {
    CMemoryDC surface;
    if (!surface.Create(this, width(), height())) return;
    const auto snapshot = GsensorTrack.Get();
    Paint(surface.Painter(), size(), snapshot->records, events_, playingMs_);
    QPainter window(this);
    surface.CopyTo(window);
}

void CDvGsensorCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        emit contextMenuRequested(event->globalPosition().toPoint());
    if (event->button() == Qt::LeftButton) {
        const auto snapshot = GsensorTrack.Get();
        const std::uint32_t last = snapshot->records.empty() ? 0 : snapshot->records.back().time;
        const int ms = TimeAtX(event->position().toPoint().x(), last, Geometry(size()));
        if (ms >= 0) emit seekRequested(ms);
    }
    QWidget::mousePressEvent(event);
}

}  // namespace kx
