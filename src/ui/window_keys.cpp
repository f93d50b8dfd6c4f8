#include "ui/window_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <utility>

namespace sarvik {

void add_window_keys(QWidget* window, std::function<void()> undo, std::function<void()> redo) {
    auto add = [window](const QKeySequence& keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, window);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, window, std::move(action));
    };
    add(QKeySequence(Qt::Key_Escape), [window] { window->close(); });
    if (undo) {
        add(QKeySequence(Qt::CTRL | Qt::Key_Z), std::move(undo));
    }
    if (redo) {
        add(QKeySequence(Qt::CTRL | Qt::Key_Y), redo);
        add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), std::move(redo));
    }
}

}  // namespace sarvik
