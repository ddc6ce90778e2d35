/*
 * Gives tests ways to capture a widget's pixels as RGB32, to send it mouse presses, releases,
 * moves and drags directly through QApplication::sendEvent, and to switch the program-wide
 * language for the life of one scope. Mouse works out the held-button state from the event type,
 * and Click is a press followed by a release at the same point. LanguageScope reloads the language
 * table both when it is built and when it is destroyed.
 */
#pragma once
// Small helpers for driving and looking at widgets in tests.

#include "core/LanguageTable.h"
#include "core/ViewerOptions.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace kx::test {

inline QImage Render(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QRgb Rgb(QColor colour) { return colour.rgb(); }

inline void Mouse(QWidget& widget, QEvent::Type type, QPoint at,
                  Qt::MouseButton button = Qt::LeftButton) {
    // A press reports its button as held; a release or a move reports none held, which is the
    // state after the event.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), which, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void Drag(QWidget& widget, QPoint at) {
    // Unlike Mouse with MouseMove, this reports the left button as held, so the widget sees a
    // drag.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget.mapToGlobal(at)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void Click(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(widget, QEvent::MouseButtonPress, at, button);
    Mouse(widget, QEvent::MouseButtonRelease, at, button);
}

// Switches the language (or, with an index outside 0..11, takes the table away) for one test.
class LanguageScope {
public:
    // The previous index is saved before being overwritten so the destructor can put it back and
    // reload that table.
    explicit LanguageScope(int index) : saved_(TheViewerOptions().languageIndex) {
        TheViewerOptions().languageIndex = index;
        LoadLanguageLibrary(TheViewerOptions());
    }
    ~LanguageScope() {
        TheViewerOptions().languageIndex = saved_;
        LoadLanguageLibrary(TheViewerOptions());
    }

private:
    int saved_;
};

}  // namespace kx::test
