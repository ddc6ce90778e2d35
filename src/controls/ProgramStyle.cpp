#include "controls/ProgramStyle.h"

#include "controls/ControlConstants.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace kx {

QPalette ProgramPalette() {
    QPalette p;
    const QColor window = kColorPanelLight;     // dialog backgrounds
    const QColor base = kColorPanel;            // entry fields and list popups
    const QColor text{220, 220, 220};
    const QColor button{50, 50, 50};
    const QColor disabledText{110, 110, 110};
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, kColorWhite);
    p.setColor(QPalette::Highlight, kColorRowMarked);
    p.setColor(QPalette::HighlightedText, kColorWhite);
    p.setColor(QPalette::Link, QColor(80, 180, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 130, 255));
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(65, 65, 65));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(15, 15, 15));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // Tooltips stay black on white, as the main window sets them.
    p.setColor(QPalette::ToolTipBase, kColorWhite);
    p.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 60));
    return p;
}

void ApplyProgramStyle(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    app.setPalette(ProgramPalette());
}

}  // namespace kx
