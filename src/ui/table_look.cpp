#include "ui/table_look.h"

#include <QColor>
#include <QHeaderView>
#include <QPushButton>
#include <QString>
#include <QTableView>

#include "ui/theme.h"

namespace sarvik {

void apply_table_look(QTableView* view) {
    view->setStyleSheet(
        "QTableView { background-color: black; color: white; gridline-color: #202020; border: none; outline: "
        "0;"
        " selection-background-color: #1f538d; selection-color: white; }"
        "QHeaderView { background-color: #333333; }"
        "QHeaderView::section { background-color: #333333; color: white; border: none;"
        " border-right: 1px solid #444444; padding: 4px; font-family: Arial; font-size: 11pt;"
        " font-weight: bold; }"
        "QTableCornerButton::section { background-color: #333333; border: none; }");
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
}

QString accent_colour() {
    return dark_mode_active() ? "#1f538d" : "#3b8ed0";
}

void style_button(QPushButton* button, const QString& fill) {
    QColor base(fill);
    button->setStyleSheet(
        QString("QPushButton { background-color: %1; color: white; border: none;"
                " border-radius: 6px; padding: 6px 14px; }"
                "QPushButton:hover { background-color: %2; }"
                "QPushButton:pressed { background-color: %3; }"
                "QPushButton:disabled { background-color: %4; color: #b0b0b0; }")
            .arg(base.name(), base.darker(125).name(), base.darker(145).name(), QColor("#5a5a5a").name()));
    button->setCursor(Qt::PointingHandCursor);
}

}  // namespace sarvik
