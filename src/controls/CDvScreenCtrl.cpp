#include "controls/CDvScreenCtrl.h"

#include "controls/ControlConstants.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kx {

CDvScreenCtrl::CDvScreenCtrl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(kNameScreenWnd);
}

bool CDvScreenCtrl::Create(QWidget* parent, int id, const QRect& rect, bool visible) {
    setParent(parent);
    id_ = id;
    setGeometry(rect);
    setVisible(visible);
    return true;
}

void CDvScreenCtrl::PresentFrame(QImage frame) {
    {
        std::lock_guard lock(frameMutex_);
        frame_.swap(frame);
    }
    // The old picture is released here, outside the lock.
    RequestRepaint();
}

void CDvScreenCtrl::PresentPixels(const uchar* pixels, int width, int height, int bytesPerLine,
                                  QImage::Format format) {
    if (!pixels || width <= 0 || height <= 0) return;
    QImage frame = QImage(pixels, width, height, bytesPerLine, format).copy();
    // A picture of the screen's device-pixel size covers the screen at the screen's pixel ratio.
    if (width == targetWidth_.load() && height == targetHeight_.load()) frame.setDevicePixelRatio(ratio_.load());
    PresentFrame(std::move(frame));
}

void CDvScreenCtrl::ClearFrame() { PresentFrame(QImage()); }

QImage CDvScreenCtrl::CurrentFrame() const {
    std::lock_guard lock(frameMutex_);
    return frame_;
}

QSize CDvScreenCtrl::TargetPixelSize() const { return {targetWidth_.load(), targetHeight_.load()}; }

VideoSize CDvScreenCtrl::Size() const {
    if (!shown_) return {};
    return {targetWidth_.load(), targetHeight_.load()};
}

void CDvScreenCtrl::Present(const VideoPicture& picture) {
    // A picture for an empty window has no pixels: the screen keeps what it shows.
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return;
    // B, G, R, A bytes in memory are the 32-bit 0xAARRGGBB pixels of Format_RGB32.
    if (!picture.keep) {
        PresentPixels(picture.pixels, picture.width, picture.height, picture.stride, QImage::Format_RGB32);
        return;
    }
    // The stage's buffer is shown as it is: the image holds the stage's keep until the image
    // is released, and nothing writes to it (the pointer is non-const only so that setting the
    // pixel ratio does not copy the pixels).
    auto* keep = new std::shared_ptr<const void>(picture.keep);
    QImage frame(const_cast<uchar*>(picture.pixels), picture.width, picture.height, picture.stride,
                 QImage::Format_RGB32, [](void* held) { delete static_cast<std::shared_ptr<const void>*>(held); },
                 keep);
    if (picture.width == targetWidth_.load() && picture.height == targetHeight_.load())
        frame.setDevicePixelRatio(ratio_.load());
    PresentFrame(std::move(frame));
}

void CDvScreenCtrl::RequestRepaint() {
    if (repaintPending_.exchange(true)) return;
    // Queued by name: the call carries no data of ours across threads.
    QMetaObject::invokeMethod(this, "OnRepaintRequested", Qt::QueuedConnection);
}

void CDvScreenCtrl::OnRepaintRequested() {
    repaintPending_ = false;
    update();
}

void CDvScreenCtrl::paintEvent(QPaintEvent*) {
    const QImage frame = CurrentFrame();
    QPainter p(this);
    if (frame.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // The picture fills the whole screen: the owner gives the screen the picture's shape. The
    // graph converts pictures to the screen's device-pixel size, so they are copied pixel for
    // pixel; only a picture made for the size before a resize is stretched until the next one.
    const qreal ratio = devicePixelRatio();
    if (frame.devicePixelRatio() == ratio && frame.width() == std::lround(width() * ratio) &&
        frame.height() == std::lround(height() * ratio)) {
        p.drawImage(QPoint(0, 0), frame);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), frame);
}

void CDvScreenCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit contextMenuRequested(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CDvScreenCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CDvScreenCtrl::resizeEvent(QResizeEvent* event) {
    const qreal ratio = devicePixelRatio();
    ratio_ = ratio;
    targetWidth_ = static_cast<int>(std::lround(width() * ratio));
    targetHeight_ = static_cast<int>(std::lround(height() * ratio));
    QWidget::resizeEvent(event);
}

void CDvScreenCtrl::showEvent(QShowEvent* event) {
    shown_ = true;
    QWidget::showEvent(event);
}

void CDvScreenCtrl::hideEvent(QHideEvent* event) {
    shown_ = false;
    QWidget::hideEvent(event);
}

}  // namespace kx
