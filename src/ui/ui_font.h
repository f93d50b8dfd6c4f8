// The program's fonts: every text is sized in pixels, so a larger size is never drawn smaller, and a
// missing family falls back to Arial, then to its metric twin Liberation Sans.
#pragma once

#include <QFont>
#include <QString>

namespace sarvik {

// A font of `family` at `pixel_size` pixels; where the family is missing, Arial, then Liberation Sans.
QFont ui_font(const QString& family, int pixel_size, bool bold = false);
// The font of every text that names none.
QFont default_ui_font();

}  // namespace sarvik
