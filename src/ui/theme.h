// The program's look: the Fusion style with a blue accent scheme, light or dark as the operating system is.
#pragma once

class QApplication;

namespace sarvik {

// Sets the style, the font and the palette for the system's mode and keeps following the system's changes.
void apply_theme(QApplication& app);

bool dark_mode_active();

}  // namespace sarvik
