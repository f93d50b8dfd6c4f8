// A read-only selector that changes only when the user means it to: the wheel over it scrolls what lies
// beneath instead of changing its value, and typed letters pick nothing. Arrows, Space, F4 and Alt+Down
// open and move as usual, and in its open list the wheel, the arrows and Enter pick.
#pragma once

#include <QComboBox>
#include <QKeyEvent>
#include <QWheelEvent>

namespace sarvik {

class Selector final : public QComboBox {
public:
    explicit Selector(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
    void keyPressEvent(QKeyEvent* e) override {
        QString text = e->text();
        bool typed = !text.isEmpty() && text.at(0).isPrint() && text != " " &&
                     !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed) {
            e->ignore();
            return;
        }
        QComboBox::keyPressEvent(e);
    }
};

}  // namespace sarvik
