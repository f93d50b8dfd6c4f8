#include "ui/screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace sarvik {

void fit_to_screen(QWidget* window, QSize wanted) {
    QScreen* on = window->screen();
    if (on == nullptr) {
        return;
    }
    QRect available = on->availableGeometry();
    // At a fractional scale (150 %) the area's logical size is rounded, and so are a window's position
    // and size when they become device pixels, each by up to one: two logical pixels less at the right
    // and at the bottom keep the window inside the screen's last device pixel.
    const qreal ratio = on->devicePixelRatio();
    if (ratio != std::floor(ratio)) {
        available.adjust(0, 0, -2, -2);
    }
    QSize frame = window->frameGeometry().size() - window->size();
    if (frame.isNull() && !window->isVisible()) {
        frame = QSize(16, 40);  // not framed yet: room for a usual title bar and borders
    }
    QSize size = wanted.boundedTo(available.size() - frame).expandedTo(window->minimumSizeHint());
    if (size != window->size()) {
        window->resize(size);
    }
    if (window->isVisible()) {
        QRect placed(window->frameGeometry().topLeft(), size + frame);
        int x = std::clamp(placed.x(), available.left(),
                           std::max(available.left(), available.right() - placed.width() + 1));
        int y = std::clamp(placed.y(), available.top(),
                           std::max(available.top(), available.bottom() - placed.height() + 1));
        if (x != placed.x() || y != placed.y()) {
            window->move(x, y);
        }
    }
}

ScreenFit::ScreenFit(QWidget* window, QSize wanted) : QObject(window), window_(window), wanted_(wanted) {
    window->installEventFilter(this);
    fit();
}

void ScreenFit::fit() {
    fit_to_screen(window_, wanted_);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Show && !shown_once_) {
            shown_once_ = true;
            placing_.start();
            QTimer::singleShot(0, this, [this] { fit(); });
        } else if (event->type() == QEvent::Move && placing_.isValid() && placing_.elapsed() < 2000) {
            QTimer::singleShot(0, this, [this] { fit(); });
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sarvik
