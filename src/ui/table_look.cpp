#include "ui/table_look.h"

#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QVariant>
#include <algorithm>

#include "ui/theme.h"

namespace sarvik {
namespace {

constexpr const char* kFillProperty = "sarvik_fill";
constexpr const char* kHoverProperty = "sarvik_hover";
constexpr const char* kAccentFill = "accent";  // the fill of the accent button, resolved per mode

}  // namespace

void apply_table_look(QTableView* view) {
    view->setStyleSheet(
        "QTableView { background-color: black; color: white; gridline-color: #202020; outline: 0;"
        " border: 1px solid black; selection-background-color: #1f538d; selection-color: white; }"
        "QTableView:focus { border-color: #5d9be0; }"
        "QHeaderView { background-color: #333333; }"
        "QHeaderView::section { background-color: #333333; color: white; border: none;"
        " border-right: 1px solid #444444; padding: 4px; }"
        "QTableCornerButton::section { background-color: #333333; border: none; }");
    view->horizontalHeader()->setFont(ui_font("Arial", 11, true));
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(30);
    view->verticalHeader()->setMinimumSectionSize(30);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setShowGrid(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    // Tab moves on to the next widget; the arrows move the selection inside the table.
    view->setTabKeyNavigation(false);
}

QString focus_ring_colour() {
    return dark_mode_active() ? "#ffffff" : "#1a1a1a";
}

namespace {

// Widens one column of a view to the width the others leave, whenever the view's area is resized.
class SpareWidth final : public QObject {
public:
    SpareWidth(QTableView* view, int column)
        : QObject(view),
          view_(view),
          area_(view->viewport()),
          column_(column),
          least_(view->columnWidth(column)) {
        area_->installEventFilter(this);  // resized once the view has laid it out
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_ && event->type() == QEvent::Resize) {
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit() {
        QHeaderView* header = view_->horizontalHeader();
        int others = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (c != column_ && !header->isSectionHidden(c)) {
                others += header->sectionSize(c);
            }
        }
        view_->setColumnWidth(column_, std::max(least_, area_->width() - others));
    }

    QTableView* view_;
    QWidget* area_;
    int column_;
    int least_;
};

}  // namespace

void give_spare_width_to(QTableView* view, int column) {
    new SpareWidth(view, column);
}

QString accent_colour() {
    return dark_mode_active() ? "#1f538d" : "#3b8ed0";
}

void style_button(QPushButton* button, const QString& fill, const QString& hover) {
    button->setProperty(kFillProperty, fill);
    button->setProperty(kHoverProperty, hover);
    QColor base(fill == kAccentFill ? accent_colour() : fill);
    QColor over = hover.isEmpty() ? base.darker(125) : QColor(hover);
    // The ring takes the place of a transparent border of the same width, so focus moves no text.
    QString ring = focus_ring_colour();
    button->setStyleSheet(
        QString("QPushButton { background-color: %1; color: white; border: 2px solid transparent;"
                " border-radius: 6px; padding: 4px 12px; outline: none; }"
                "QPushButton:hover { background-color: %2; }"
                "QPushButton:pressed { background-color: %3; }"
                "QPushButton:focus { border-color: %5; }"
                "QPushButton:disabled { background-color: %4; color: #b0b0b0; }")
            .arg(base.name(), over.name(), base.darker(145).name(), QColor("#5a5a5a").name(), ring));
    button->setCursor(Qt::PointingHandCursor);
}

void style_accent_button(QPushButton* button) {
    style_button(button, kAccentFill);
}

void restyle_buttons(QWidget* root) {
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        QVariant fill = b->property(kFillProperty);
        if (fill.isValid()) {
            style_button(b, fill.toString(), b->property(kHoverProperty).toString());
        }
    }
}

QString panel_entry_style() {
    bool dark = dark_mode_active();
    return QString(
               "QLineEdit { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 3px 5px; selection-background-color: #1f538d; selection-color: white; }"
               "QLineEdit:focus { border: 2px solid %4; padding: 2px 4px; }")
        .arg(dark ? "#1d1e1e" : "#f9f9fa", dark ? "#dce4ee" : "#1a1a1a", dark ? "#a0a6ab" : "#979da2",
             dark ? "#5d9be0" : "#3b8ed0");
}

}  // namespace sarvik
