// A read-only selector that changes only when the user means it to: the wheel over it scrolls what lies
// beneath instead of changing its value, and typed letters pick nothing. Arrows, Space, F4 and Alt+Down
// open and move as usual, and in its open list the wheel, the arrows and Enter pick. With the keyboard
// focus it shows the same ring as the buttons. Its closed list is out of sight for assistive technology
// too: no item of it reads as focused or showing once the list is gone.
#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QWheelEvent>

#include "ui/table_look.h"

namespace sarvik {

class Selector final : public QComboBox {
public:
    explicit Selector(QWidget* parent) : QComboBox(parent) {
        setFocusPolicy(Qt::StrongFocus);
        // The list's frame: it hides when the list closes, by a pick, Escape or a click elsewhere.
        view()->parentWidget()->installEventFilter(this);
        connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
            if (!view()->isVisible()) {
                put_list_away();
            }
        });
    }

    void showPopup() override {
        set_rows_hidden(false);
        QComboBox::showPopup();
    }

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
    void paintEvent(QPaintEvent* e) override {
        QComboBox::paintEvent(e);
        if (!hasFocus()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(focus_ring_colour()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide && watched == view()->parentWidget()) {
            // After the pick that closed it, which reads the current row.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!view()->isVisible()) {
                        put_list_away();
                    }
                },
                Qt::QueuedConnection);
        }
        return QComboBox::eventFilter(watched, e);
    }

private:
    // The closed list's rows are hidden and none is current, so that none of them reads as showing or
    // focused; opening the list shows them again and makes the selected one current.
    void put_list_away() {
        view()->selectionModel()->clearCurrentIndex();
        view()->clearSelection();
        set_rows_hidden(true);
    }
    void set_rows_hidden(bool hidden) {
        if (auto* list = qobject_cast<QListView*>(view())) {
            for (int row = 0; row < count(); ++row) {
                list->setRowHidden(row, hidden);
            }
        }
    }
};

}  // namespace sarvik
