#include "ui/narrow_row.h"

#include <QBoxLayout>
#include <QEvent>
#include <QSpacerItem>
#include <algorithm>

namespace sarvik {

NarrowRow::NarrowRow(QWidget* row) : QObject(row), row_(row) {
    row->installEventFilter(this);
}

void NarrowRow::add_widget(QWidget* widget, int narrow_width) {
    int wide = widget->minimumWidth();
    items_.push_back({widget, nullptr, nullptr, wide, std::min(wide, narrow_width)});
    if (narrow_) {
        widget->setFixedWidth(items_.back().narrow);
    }
    fit();
}

void NarrowRow::add_last_spacing(QBoxLayout* layout, int narrow_width) {
    QSpacerItem* spacing = layout->itemAt(layout->count() - 1)->spacerItem();
    if (spacing == nullptr) {
        return;
    }
    int wide = spacing->sizeHint().width();
    items_.push_back({nullptr, layout, spacing, wide, std::min(wide, narrow_width)});
    if (narrow_) {
        spacing->changeSize(items_.back().narrow, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        layout->invalidate();
    }
    fit();
}

int NarrowRow::saving() const {
    int saved = 0;
    for (const Item& item : items_) {
        if (item.spacing != nullptr || (item.widget && !item.widget->isHidden())) {
            saved += item.wide - item.narrow;
        }
    }
    return saved;
}

void NarrowRow::apply(bool narrow) {
    narrow_ = narrow;
    for (const Item& item : items_) {
        int width = narrow ? item.narrow : item.wide;
        if (item.widget) {
            item.widget->setFixedWidth(width);
        } else if (item.spacing != nullptr) {
            item.spacing->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            item.layout->invalidate();
        }
    }
}

void NarrowRow::fit() {
    if (row_->layout() == nullptr) {
        return;
    }
    int saved = saving();
    // The width the row needs with every item at its usual size; the row asks the window for the least.
    int wide_minimum = row_->layout()->minimumSize().width() + (narrow_ ? saved : 0);
    row_->setMinimumWidth(wide_minimum - saved);
    // Before the row is laid out its width means nothing.
    bool narrow = row_->isVisible() && row_->width() < wide_minimum;
    if (narrow != narrow_) {
        apply(narrow);
    }
}

bool NarrowRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == row_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sarvik
