// What assistive technology reads from the windows, through Qt's accessibility interfaces: every control
// named and with a role, a selector's closed list out of sight, the row menu's items in the tree, the duct
// picture described, the material list named and focused on a named control.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTest>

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

}  // namespace
}  // namespace sarvik::test
