// What assistive technology reads from the windows, through Qt's accessibility interfaces: every control
// named and with a role, a selector's closed list out of sight, the row menu's items in the tree, the duct
// picture described, the material list named and focused on a named control.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "ui/material_window.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

using Accessibility = WindowTest;

// The accessible items of a selector's list, as a reader finds them under the selector.
std::vector<QAccessibleInterface*> list_items(QComboBox* combo) {
    std::vector<QAccessibleInterface*> items;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(combo);
    for (int i = 0; box != nullptr && i < box->childCount(); ++i) {
        QAccessibleInterface* list = box->child(i);
        if (list == nullptr || list->role() != QAccessible::List) {
            continue;
        }
        for (int j = 0; j < list->childCount(); ++j) {
            items.push_back(list->child(j));
        }
    }
    return items;
}

TEST_F(Accessibility, ASelectorsClosedListHasNoItemShowingOrFocused) {
    open();
    for (QComboBox* combo : {app->type_combo, app->pressure_combo, app->unit_combo}) {
        SCOPED_TRACE(combo->accessibleName().toStdString());
        auto showing_or_focused = [combo] {
            int n = 0;
            for (QAccessibleInterface* item : list_items(combo)) {
                QAccessible::State s = item->state();
                n += (!s.invisible || s.focused) ? 1 : 0;
            }
            return n;
        };
        ASSERT_EQ(static_cast<int>(list_items(combo).size()), combo->count());
        EXPECT_EQ(showing_or_focused(), 0) << "before the list was opened";

        combo->setFocus();
        combo->showPopup();
        settle();
        ASSERT_TRUE(combo->view()->isVisible());
        std::vector<QAccessibleInterface*> open_items = list_items(combo);
        ASSERT_EQ(static_cast<int>(open_items.size()), combo->count());
        EXPECT_EQ(open_items[0]->text(QAccessible::Name), combo->itemText(0));
        EXPECT_TRUE(open_items[static_cast<std::size_t>(combo->currentIndex())]->state().focused);
        EXPECT_FALSE(open_items[0]->state().invisible);

        // Closed by a pick with Enter: the pick holds, and the list is out of sight again.
        int next = (combo->currentIndex() + 1) % combo->count();
        combo->view()->setCurrentIndex(combo->model()->index(next, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        settle();
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(combo->currentIndex(), next);
        EXPECT_EQ(showing_or_focused(), 0) << "after a pick";

        // Closed without a pick (Escape), and opened again: the list shows whole, at the current item.
        combo->showPopup();
        settle();
        EXPECT_EQ(combo->view()->currentIndex().row(), next);
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(showing_or_focused(), 0) << "after Escape";
    }
}

// Every interface reachable from the application, with its path of roles and names for messages.
struct Reached {
    QAccessibleInterface* iface;
    std::string path;
};

std::string describe(QAccessibleInterface* iface) {
    return std::to_string(static_cast<int>(iface->role())) + " \"" +
           iface->text(QAccessible::Name).toStdString() + "\"";
}

void walk(QAccessibleInterface* iface, const std::string& path, std::vector<Reached>& out) {
    if (iface == nullptr || out.size() > 20000) {
        return;
    }
    std::string here = path + "/" + describe(iface);
    out.push_back({iface, here});
    for (int i = 0; i < iface->childCount(); ++i) {
        walk(iface->child(i), here, out);
    }
}

std::vector<Reached> walk_application() {
    std::vector<Reached> out;
    walk(QAccessible::queryAccessibleInterface(qApp), "", out);
    return out;
}

// The roles of what a user reads or works: each needs a name.
bool is_control(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::ScrollBar:
        case QAccessible::ProgressBar:
        case QAccessible::List:
        case QAccessible::ListItem:
        case QAccessible::Table:
        case QAccessible::ColumnHeader:
        case QAccessible::PopupMenu:
        case QAccessible::MenuItem:
        case QAccessible::Graphic:
        case QAccessible::Border:  // a framed band of a window
        case QAccessible::Window:
        case QAccessible::Dialog:
            return true;
        default:
            return false;
    }
}

const Reached* find(const std::vector<Reached>& all, QAccessible::Role role, const QString& name) {
    for (const Reached& r : all) {
        if (r.iface->role() == role && r.iface->text(QAccessible::Name) == name) {
            return &r;
        }
    }
    return nullptr;
}

TEST_F(Accessibility, EveryControlOfEveryWindowHasANameAndARole) {
    open();
    commit({"400", "200", "800"});
    commit({"600", "200", "800"});
    app->open_schedule();
    app->open_material_list();
    settle();
    QApplication::setActiveWindow(app.get());
    click_row(2);
    app->tree->setFocus();
    QTest::keyClick(app->tree, Qt::Key_F10, Qt::ShiftModifier);
    settle();
    ASSERT_TRUE(app->table_menu != nullptr && app->table_menu->isVisible());

    std::vector<Reached> all = walk_application();
    ASSERT_GT(all.size(), 100u);
    int controls = 0;
    for (const Reached& r : all) {
        EXPECT_TRUE(r.iface->isValid()) << r.path;
        EXPECT_NE(r.iface->role(), QAccessible::NoRole) << r.path;
        if (is_control(r.iface->role())) {
            ++controls;
            EXPECT_FALSE(r.iface->text(QAccessible::Name).trimmed().isEmpty()) << r.path;
        }
    }
    EXPECT_GT(controls, 60);

    // The windows, the form's entries, the selectors and their lists, the tables, the buttons.
    EXPECT_NE(find(all, QAccessible::Window, "HVAC Sarvik Calculator - SMACNA Standard"), nullptr);
    EXPECT_NE(find(all, QAccessible::Window, "Rectangular Duct Construction Schedule - Editor"), nullptr);
    EXPECT_NE(find(all, QAccessible::Window, "Material List"), nullptr);
    EXPECT_NE(find(all, QAccessible::EditableText, "Width (mm)"), nullptr);
    EXPECT_NE(find(all, QAccessible::List, "Unit"), nullptr);
    EXPECT_NE(find(all, QAccessible::Table, "Results"), nullptr);
    EXPECT_NE(find(all, QAccessible::Table, "Material list"), nullptr);
    EXPECT_NE(find(all, QAccessible::EditableText, "Sheet size"), nullptr);
    EXPECT_NE(find(all, QAccessible::Button, "Update & Sync"), nullptr);

    // A selector reads its value as its name here; its label is named by the label relation.
    QAccessibleInterface* type = QAccessible::queryAccessibleInterface(app->type_combo);
    EXPECT_EQ(type->role(), QAccessible::ComboBox);
    auto labels = type->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), "Duct Type:");

    // The open row menu and its items are in the tree, under the application.
    const Reached* menu = find(all, QAccessible::PopupMenu, "Row menu");
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(qApp);
    EXPECT_EQ(menu->iface->parent(), root);
    EXPECT_GE(root->indexOfChild(menu->iface), 0);
    QStringList items;
    for (int i = 0; i < menu->iface->childCount(); ++i) {
        items << menu->iface->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(items, (QStringList{"Show Calculation", "Material List", "Paste Rows", "Export XLSX…"}));
    // Closed, it leaves the tree.
    app->table_menu->close();
    settle();
    EXPECT_EQ(find(walk_application(), QAccessible::PopupMenu, "Row menu"), nullptr);
}

TEST_F(Accessibility, TheDuctPictureIsNamedAndDescribesTheTypeItShows) {
    open();
    struct Case {
        QString type;
        QString says;
    };
    const Case cases[] = {{"Straight Duct", "straight rectangular duct"},
                          {"Elbow", "radius elbow"},
                          {"Split Bend", "two branches"},
                          {"Round Duct", "diameter D"},
                          {"Square to Round", "round end of diameter D"},
                          {"Round Elbow", "throat radius R"},
                          {"Round Reducer", "D1 to the diameter D2"},
                          {"Tee", "branch out of its side"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        pick(app->type_combo, c.type);
        QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(app->image_label);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->role(), QAccessible::Graphic);
        EXPECT_EQ(picture->text(QAccessible::Name), c.type + " picture");
        EXPECT_TRUE(picture->text(QAccessible::Description).contains(c.says))
            << picture->text(QAccessible::Description).toStdString();
    }
}

TEST_F(Accessibility, TheMaterialListOpensOnANamedControl) {
    open();
    commit({"400", "200", "800"});
    app->open_material_list();
    QApplication::setActiveWindow(app->material_window.data());
    settle();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->window(), app->material_window.data());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focused);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ComboBox);
    EXPECT_EQ(focused->accessibleName(), "Pressure");
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());  // on some platforms the value it shows
}

}  // namespace
}  // namespace sarvik::test
