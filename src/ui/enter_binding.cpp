#include "ui/enter_binding.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

namespace sarvik {

EnterBinding::EnterBinding(QWidget* window, std::function<void()> action)
    : QObject(window), window_(window), action_(std::move(action)) {
    qApp->installEventFilter(this);
}

bool EnterBinding::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || window_ == nullptr) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    // The press must be aimed at this window itself: not at a popup (an open list belongs to its own
    // popup window), nor while any popup is still open or a modal box stands in front.
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != window_ || QApplication::activePopupWidget() != nullptr) {
        return false;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != window_) {
        return false;
    }
    action_();
    return true;
}

}  // namespace sarvik
