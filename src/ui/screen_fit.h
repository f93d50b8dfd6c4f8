// Keeps a top-level window inside its screen's available area, whatever the screen's size and scale: the
// window takes its wanted size where the area allows and shrinks down to its minimum where it does not.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>

class QWidget;

namespace sarvik {

// Sizes `window` to `wanted` bounded by the available area (less its frame) and, once shown, moves it
// back inside that area.
void fit_to_screen(QWidget* window, QSize wanted);

// Fits its window at once and again while the window system places it: the window system frames and
// places a window after it is shown, on some desktops only a moment later, so every move in the first
// two seconds after the first show is checked against the screen.
class ScreenFit final : public QObject {
public:
    ScreenFit(QWidget* window, QSize wanted);

    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QSize wanted_;
    bool shown_once_ = false;
    QElapsedTimer placing_;
};

}  // namespace sarvik
