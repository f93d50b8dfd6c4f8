// The keys of a tool window: Escape closes it, and the main window's undo and redo keys work in it too (an
// entry with the focus takes them for its own text first, as in the main window).
#pragma once

#include <functional>

class QWidget;

namespace sarvik {

void add_window_keys(QWidget* window, std::function<void()> undo, std::function<void()> redo);

}  // namespace sarvik
