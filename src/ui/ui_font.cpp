#include "ui/ui_font.h"

#include <QStringList>

namespace sarvik {

QFont ui_font(const QString& family, int pixel_size, bool bold) {
    QFont f(family);
    QStringList families{family};
    for (const char* fallback : {"Arial", "Liberation Sans"}) {
        if (!families.contains(fallback)) {
            families << fallback;
        }
    }
    f.setFamilies(families);
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    return f;
}

QFont default_ui_font() {
    return ui_font("Arial", 13);
}

}  // namespace sarvik
