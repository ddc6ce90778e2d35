#pragma once
// The program's colours for everything Qt draws itself: dialogs, message boxes, drop-down
// popups, file and print dialogs, progress windows. The skinned controls paint their own
// colours; this keeps the rest in the same dark scheme, with light text on dark backgrounds
// everywhere, so no popup shows near-white text on white.

class QApplication;
class QPalette;

namespace kx {

// The dark palette of the program.
QPalette ProgramPalette();

// Fusion style with ProgramPalette, applied to the whole application.
void ApplyProgramStyle(QApplication& app);

}  // namespace kx
