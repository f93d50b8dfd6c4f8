#include "ui/table_look.h"

#include <QHeaderView>
#include <QTableView>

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

}  // namespace sarvik
