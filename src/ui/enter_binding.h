// The Enter binding of one window: Return, Enter or keypad Enter pressed on any widget of that window runs
// the action. A key press that belongs to another window (a selector's open list, a message box, the other
// window of the program) never reaches it, so the Enter that picks in an open list only picks.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace sarvik {

class EnterBinding final : public QObject {
public:
    // Watches every key press of the application for the window `window`.
    EnterBinding(QWidget* window, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<void()> action_;
};

}  // namespace sarvik
