// The main window under the keyboard and on the screens it meets: an Enter that picks in an open list only
// picks, selectors change only when meant to, Tab walks the bands in visual order, a row's whole line is the
// row, and the window fits its screen with the fonts at hand, in one font unit, its picture sharp.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "support/temp_dir.h"
#include "ui/results_model.h"
#include "ui/schedule_window.h"
#include "ui/table_look.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

// Helpers for driving the window in `app` with synthetic keys and clicks. The Tab tests compare
// tab_walk(), the focus stops actually met, with visual_order(), the stops expected for the
// window's state at that moment. settle() comes between an input and the reading of its effect.
class Keys : public WindowTest {
protected:
    // Row 0 is not an item: the first committed item stands in row 1, the second in row 2.
    std::string id_at(int row) const { return app->tree_model->row_id(row); }
    // A name other than "type" or "pressure" gives the unit selector, so callers pass just the
    // three names.
    QComboBox* selector(const std::string& name) const {
        if (name == "type") {
            return app->type_combo;
        }
        return name == "pressure" ? app->pressure_combo : app->unit_combo;
    }
    // Tab from the project name until the focus comes back to it (or 60 presses), every widget it stops on.
    std::vector<QWidget*> tab_walk() {
        app->project_name->setFocus();
        settle();
        // The start goes in first and is not added again when the focus returns, so a full round
        // lists each stop once.
        std::vector<QWidget*> seen{QApplication::focusWidget()};
        // The limit ends a walk that never comes back, for example when a widget keeps Tab for
        // itself. Such a walk returns 61 entries, far more than visual_order() gives, so the
        // comparison fails instead of the test hanging.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            if (QApplication::focusWidget() == seen.front()) {
                break;
            }
            seen.push_back(QApplication::focusWidget());
        }
        return seen;
    }
    // Built from the window's state at the call, because the entries and two of the buttons come
    // and go. Call it after the change under test, not before.
    std::vector<QWidget*> visual_order() const {
        std::vector<QWidget*> order{app->project_name, app->tag_entry,      app->type_combo,
                                    app->schedule_btn, app->pressure_combo, app->unit_combo,
                                    app->wastage_entry};
        if (app->stop_edit_btn->isVisible()) {
            order.push_back(app->stop_edit_btn);  // over the form while a row is being edited
        }
        for (const auto& [f, e] : app->entries) {
            order.push_back(e);
        }
        order.push_back(app->calc_btn);
        // A disabled button takes no focus, so Tab passes over it and it must not be expected.
        if (app->duplicate_btn->isEnabled()) {
            order.push_back(app->duplicate_btn);
        }
        // The table stands last and once: one Tab enters it and the next leaves it for the project
        // name.
        order.insert(order.end(),
                     {app->clear_fields_btn, app->delete_btn, app->clear_table_btn, app->save_btn,
                      app->load_btn, app->export_csv_btn, app->export_pdf_btn, app->tree});
        return order;
    }
};

// The walks are compared as texts so that a failure prints readable names. A button gives its
// caption, another widget its accessible name, and one without a name its class.
QStringList names(const std::vector<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* w : widgets) {
        QString name = w->accessibleName();
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            name = b->text();
        }
        out << (name.isEmpty() ? QString(w->metaObject()->className()) : name);
    }
    return out;
}

TEST_F(Keys, AnEnterThatPicksInAnOpenListOnlyPicks) {
    struct Case {
        std::string selector;
        QString pick;
        Qt::Key key;
    };
    const Case cases[] = {
        {"type", "Elbow", Qt::Key_Return},
        {"pressure", "Medium Pressure", Qt::Key_Enter},  // the keypad's
        {"unit", "Inch", Qt::Key_Return},
    };
    for (const Case& c : cases) {
        // Each pick runs with and without a row loaded in the form, since Enter there would
        // otherwise commit a new item or change the loaded one.
        for (bool editing : {false, true}) {
            SCOPED_TRACE(c.selector + (editing ? " while editing" : ""));
            open();
            commit({"400", "200", "800"});
            // A copy, taken before the row is clicked, so the later comparison also shows that
            // loading a row leaves the store alone.
            RowStore before = app->row_data_storage;
            if (editing) {
                click_row(1);
                ASSERT_EQ(app->selected_item_id, id_at(1));
            }
            QComboBox* combo = selector(c.selector);
            combo->setFocus();
            combo->showPopup();
            settle();
            ASSERT_TRUE(combo->view()->isVisible());
            // This only moves the highlight in the open list; the combo box takes the highlighted
            // item when Enter reaches the view.
            combo->view()->setCurrentIndex(combo->model()->index(combo->findText(c.pick), 0));
            // Qt reports the main Enter as Key_Return and the keypad's as Key_Enter with the
            // keypad modifier, so both have to be handled and both are tried.
            QTest::keyClick(combo->view(), c.key,
                            c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            settle();

            EXPECT_FALSE(combo->view()->isVisible());
            EXPECT_EQ(combo->currentText(), c.pick);
            EXPECT_EQ(app->row_data_storage, before);  // nothing committed, nothing added
            EXPECT_EQ(app->selected_item_id.has_value(), editing);
            // The pick's own action ran.
            if (c.selector == "type") {
                // The elbow's fields are width, height, radius, angle and vanes, which puts the
                // angle at index 3.
                ASSERT_EQ(app->entries.size(), 5u);
                EXPECT_EQ(app->entries[3].first, "Angle");
            } else if (c.selector == "pressure") {
                // The same duct shows 26 in this column before the pick.
                EXPECT_EQ(cell(1, 4), "24");  // repriced in the medium class
            } else {
                EXPECT_EQ(app->entries[0].second->accessibleName(), "Width (Inch)");
                // The table converts at 25 mm to the inch: 400 / 25 = 16.0, where 25.4 would give
                // about 15.7. The store still equals its copy, so the unit changes what is shown
                // and not what is stored.
                EXPECT_EQ(cell(1, 2), "W=16.0 | H=8.0 | L=32.0");
            }
            // Enter itself still commits once the list is closed.
            app->entries[0].second->clear();
            // The entry is looked up again through `entries`, as a pick can rebuild the form and
            // replace its widgets.
            QTest::keyClicks(app->entries[0].second, "700");
            QTest::keyClick(app->entries[0].second, Qt::Key_Return);
            settle();
            // Any difference will do, so the check holds for an added item and for a changed one
            // alike.
            EXPECT_NE(app->row_data_storage, before);
        }
    }
}

TEST_F(Keys, TheEditorsEnterAlsoLeavesAnOpenListAlone) {
    open();
    app->open_schedule();
    ScheduleWindow* editor = app->schedule_window.data();
    // A selected schedule row gives the editor something to update, so an Enter that reached it
    // would show as a message box.
    editor->lp_tree->selectRow(0);
    settle();
    // The editor was opened last; the main window is made active again so that the list opens from
    // the window in use.
    QApplication::setActiveWindow(app.get());
    app->unit_combo->showPopup();
    settle();
    app->unit_combo->view()->setCurrentIndex(app->unit_combo->model()->index(1, 0));
    QTest::keyClick(app->unit_combo->view(), Qt::Key_Return);
    settle();
    EXPECT_EQ(app->unit_combo->currentText(), "Inch");
    EXPECT_TRUE(dialogs.boxes.empty());  // no schedule update, no commit message
    EXPECT_EQ(app->row_data_storage.size(), 0u);
}

TEST_F(Keys, SelectorsTakeNoWheelAndNoTypedLettersButArrowsAndSpaceStillPick) {
    open();
    commit({"400", "200", "800"});
    // The extra digit is a marker: a selector's action rebuilds the form, which would show in this
    // text.
    QTest::keyClicks(app->entries[0].second, "1");
    const QString typed = app->entries[0].second->text();
    for (const std::string name : {"type", "pressure", "unit"}) {
        SCOPED_TRACE(name);
        QComboBox* combo = selector(name);
        int index = combo->currentIndex();
        // Both states are tried because a combo box may treat the wheel differently once it has
        // the focus.
        for (bool focused : {false, true}) {
            if (focused) {
                combo->setFocus();
            }
            // One notch each way, since a single direction would do nothing at that end of the
            // list. The two could also cancel out and leave the index as it was; the unchanged
            // text in the entry rules that out.
            for (int delta : {-120, 120}) {
                QPointF at(combo->width() / 2.0, combo->height() / 2.0);
                QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(combo, &wheel);
            }
        }
        // By default a combo box jumps to the item that starts with a typed letter.
        QTest::keyClicks(combo, "rRhHiIeEmM");  // first letters of the items of all three
        settle();
        EXPECT_EQ(combo->currentIndex(), index);
        EXPECT_EQ(app->entries[0].second->text(), typed);  // no action ran: the form was not rebuilt
        // A pressure pick that slipped through would show here, as Medium Pressure turns this 26
        // into 24.
        EXPECT_EQ(cell(1, 4), "26");
    }
    app->type_combo->setFocus();
    // Down moves from Straight Duct to the next item and runs its action at once, with no list
    // open: the form grows to the elbow's five fields.
    QTest::keyClick(app->type_combo, Qt::Key_Down);
    settle();
    EXPECT_EQ(app->type_combo->currentText(), "Elbow");
    EXPECT_EQ(app->entries.size(), 5u);
    QTest::keyClick(app->type_combo, Qt::Key_Space);
    settle();
    EXPECT_TRUE(app->type_combo->view()->isVisible());
    app->type_combo->hidePopup();
}

// Qt puts a newly created widget at the end of the tab order, so each rebuild of the form has to
// set the order again. The walk is therefore repeated after each kind of rebuild.
TEST_F(Keys, TabFollowsTheBandsAfterEveryRebuildAndLeavesTheTable) {
    open();
    commit({"400", "200", "800"});
    commit({"300", "200", "600"});
    EXPECT_EQ(names(tab_walk()), names(visual_order())) << "at start";
    pick(app->type_combo, "Elbow");
    EXPECT_EQ(names(tab_walk()), names(visual_order())) << "after a type pick";
    pick(app->unit_combo, "Inch");
    EXPECT_EQ(names(tab_walk()), names(visual_order())) << "after a unit pick";
    // Loading this straight duct while Elbow is picked rebuilds the form once more, and brings the
    // stop-editing and Duplicate buttons into the walk.
    click_row(2);
    ASSERT_TRUE(app->duplicate_btn->isEnabled());
    ASSERT_EQ(app->type_combo->currentText(), "Straight Duct");
    std::vector<QWidget*> walked = tab_walk();
    EXPECT_EQ(names(walked), names(visual_order())) << "after a row was loaded";
    // Passing through the table selected and loaded nothing.
    EXPECT_EQ(app->selected_item_id, id_at(2));
    EXPECT_EQ(app->tree->selectionModel()->selectedRows().size(), 1);

    // Tab leaves the table at once; the arrows move the selection inside it.
    app->tree->setFocus();
    // Up from row 2 lands on row 1, and moving the selection loads that row as a click would.
    QTest::keyClick(app->tree, Qt::Key_Up);
    settle();
    EXPECT_EQ(app->selected_item_id, id_at(1));
    QTest::keyClick(app->tree, Qt::Key_Tab);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), app->project_name);
    EXPECT_EQ(app->selected_item_id, id_at(1));
}

TEST_F(Keys, EntriesAreNamedByTheirLabels) {
    open();
    pick(app->type_combo, "Elbow");
    QStringList named;
    // Labels without a buddy, such as titles and totals, name no field and are passed over. The
    // elbow form gives eleven names: five dimensions and six fixed fields. They are sorted so that
    // the order of the labels does not matter.
    for (QLabel* label : app->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) {
            named << label->buddy()->accessibleName();
        }
    }
    named.sort();
    EXPECT_EQ(named,
              (QStringList{"Angle (mm)", "Duct Type", "Factor %", "Height (mm)", "Pressure", "Project Name",
                           "Radius (mm)", "Unit", "Unit Tag", "Vanes (Qty) (mm)", "Width (mm)"}));
}

TEST_F(Keys, AClickAnywhereOnARowsLineSelectsThatRow) {
    open();
    commit({"400", "200", "800"});
    commit({"300", "200", "600"});
    // The far right of the line, in the last column now that the columns fill the table's width.
    int x = app->tree->viewport()->width() - 5;
    // Makes sure the click really lands in the last column, or the test would prove nothing about
    // the line's far end.
    ASSERT_GT(x, app->tree->columnViewportPosition(7));
    int y = app->tree->visualRect(app->tree_model->index(2, 0)).center().y();
    // The click goes to the viewport, which receives a table's mouse events and whose coordinates
    // visualRect() uses.
    QTest::mouseClick(app->tree->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    settle();
    ASSERT_EQ(app->tree->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(app->tree->selectionModel()->selectedRows().front().row(), 2);
    EXPECT_EQ(app->selected_item_id, id_at(2));
    EXPECT_TRUE(app->duplicate_btn->isEnabled());
    // Ctrl adds a row from the same place, and below the last row is still the empty region.
    y = app->tree->visualRect(app->tree_model->index(1, 0)).center().y();
    QTest::mouseClick(app->tree->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(x, y));
    settle();
    EXPECT_EQ(app->tree->selectionModel()->selectedRows().size(), 2);
    // Rows are 30 px high and there are three, row 0 and two items, so they end at y = 90 and the
    // click at 105 falls below them. It clears the selection and also unloads the row from the
    // form.
    QTest::mouseClick(app->tree->viewport(), Qt::LeftButton, {}, QPoint(x, 3 * 30 + 15));
    settle();
    EXPECT_TRUE(app->tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(app->selected_item_id.has_value());
}

TEST_F(Keys, SelectorsShowAFocusRingAsButtonsDo) {
    open();
    const QColor ring(focus_ring_colour());  // the buttons' ring in the mode in force
    for (const std::string name : {"type", "pressure", "unit"}) {
        SCOPED_TRACE(name);
        QComboBox* combo = selector(name);
        app->project_name->setFocus();
        settle();
        QImage plain = combo->grab().toImage();
        combo->setFocus();
        settle();
        ASSERT_TRUE(combo->hasFocus());
        QImage focused = combo->grab().toImage();
        // The middles of the left, top and right edges, clear of the corners. The points are used
        // directly as image pixels, which match logical ones at pixel ratio 1.
        for (QPoint p : {QPoint(0, combo->height() / 2), QPoint(combo->width() / 2, 0),
                         QPoint(combo->width() - 1, combo->height() / 2)}) {
            // Without this check, a border that has the ring's colour all the time would pass as a
            // focus ring.
            EXPECT_NE(plain.pixelColor(p), ring) << p.x() << "," << p.y();
            EXPECT_EQ(focused.pixelColor(p), ring) << p.x() << "," << p.y();
        }
    }
}

TEST_F(Keys, ShiftF10OpensTheRowMenuAtTheCurrentRow) {
    open();
    app->tree->setFocus();
    QTest::keyClick(app->tree, Qt::Key_F10, Qt::ShiftModifier);
    settle();
    ASSERT_NE(app->table_menu, nullptr);
    EXPECT_TRUE(app->table_menu->isVisible());
    ASSERT_FALSE(app->table_menu->actions().isEmpty());
    // With an empty table the menu still opens, but its first action is disabled.
    EXPECT_FALSE(app->table_menu->actions().front()->isEnabled());  // no row to explain
    app->table_menu->close();

    commit({"400", "200", "800"});
    commit({"600", "200", "800"});
    click_row(2);
    app->tree->setFocus();
    QTest::keyClick(app->tree, Qt::Key_F10, Qt::ShiftModifier);
    settle();
    ASSERT_NE(app->table_menu, nullptr);
    ASSERT_TRUE(app->table_menu->isVisible());
    QAction* calc = app->table_menu->actions().front();
    EXPECT_EQ(calc->text(), "Show Calculation");
    // Opened beside the current row.
    QRect row = app->tree->visualRect(app->tree_model->index(2, 0));
    // A menu is placed in global coordinates, so the row's middle is mapped from the viewport
    // before the two are compared.
    EXPECT_EQ(app->table_menu->pos().y(),
              app->tree->viewport()->mapToGlobal(QPoint(0, row.center().y())).y());
    calc->trigger();
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Item 2: Straight Duct"))
        << dialogs.boxes[0].text.toStdString();
}

TEST_F(Keys, TheDimensionsColumnTakesTheSpareWidthAndItsTooltipTheWholeText) {
    open();
    pick(app->type_combo, "Elbow");
    commit({"1200.5", "600.25", "300.125", "45.5", "3"});
    QTableView* tree = app->tree;
    // Measured anew at each call. The last column's end equals the viewport's width only if the
    // columns leave neither a gap nor anything to scroll sideways.
    auto columns_end = [tree] { return tree->columnViewportPosition(7) + tree->columnWidth(7); };
    EXPECT_EQ(columns_end(), tree->viewport()->width());
    EXPECT_GT(tree->columnWidth(2), 135);
    for (int c : {1, 3, 4, 5, 6, 7}) {
        EXPECT_EQ(tree->columnWidth(c), 135) << c;
    }
    EXPECT_EQ(tree->columnWidth(0), 40);
    const QString dims = cell(1, 2);
    // Values show at most two decimals and at least one: 3 becomes 3.0, and 300.125, exactly
    // halfway, goes to the even digit as 300.12.
    EXPECT_EQ(dims, "W=1200.5 | H=600.25 | R=300.12 | Angle=45.5 | Vanes=3.0");
    EXPECT_TRUE(app->tree_model->index(1, 2).data(Qt::ToolTipRole).toString().startsWith(dims + "\n\n"));

    // Narrower windows: the column follows the table's width, never below its own 135 px.
    const int others = 40 + 6 * 135;
    for (int width : {app->width() - 150, app->minimumSizeHint().width()}) {
        app->resize(width, app->height());
        settle();
        // The other columns take 40 + 6 * 135 = 850 px. A viewport of 1000 leaves 150 for this
        // column; one of 900 would leave 50, so it stays at 135 and the columns run past the
        // viewport.
        EXPECT_EQ(tree->columnWidth(2), std::max(135, tree->viewport()->width() - others)) << width;
    }
}

// Also run on a 1280 x 688 screen, on 1600 x 1200 at 150 % (1066 x 768) and on one of pixel ratio 2 (see
// CMakeLists.txt).
using Layout = WindowTest;

// No two widgets of a row overlap, left to right.
void expect_in_a_row(const std::vector<QWidget*>& widgets) {
    for (std::size_t i = 1; i < widgets.size(); ++i) {
        // Positions are mapped to the window, as neighbours on screen need not share a parent.
        QRect a(widgets[i - 1]->mapTo(widgets[i - 1]->window(), QPoint()), widgets[i - 1]->size());
        QRect b(widgets[i]->mapTo(widgets[i]->window(), QPoint()), widgets[i]->size());
        // QRect::right() is the last pixel inside: a widget at 0 that is 100 wide ends at 99, so a
        // neighbour starting at 100 passes.
        EXPECT_LE(a.right(), b.left()) << i;
    }
    // Needs at least one widget, as back() on an empty vector is undefined. The pairs above say
    // nothing about the window's edge, so the last widget is checked against it.
    QWidget* last = widgets.back();
    EXPECT_LE(last->mapTo(last->window(), QPoint(last->width(), 0)).x(), last->window()->width());
}

// The room a window has on its screen: the available area less its frame, and at a fractional pixel ratio
// two logical pixels less, so rounding to device pixels cannot take the window past the screen's edge.
QSize room_for(QWidget* window) {
    // The frame's share is the difference between the outer and the inner size. With 1066 px
    // available and a frame taking 16, the width left is 1050, and at a ratio of 1.5 it is 1048.
    QSize room =
        window->screen()->availableGeometry().size() - (window->frameGeometry().size() - window->size());
    if (window->devicePixelRatioF() != std::floor(window->devicePixelRatioF())) {
        room -= QSize(2, 2);
    }
    return room;
}

TEST_F(Layout, TheWindowFitsItsScreenWithTheInstalledFonts) {
    open();
    QRect available = app->screen()->availableGeometry();
    QSize minimum = app->minimumSizeHint();
    EXPECT_LE(minimum.width(), 1200);
    EXPECT_LE(minimum.width(), 1280);
    EXPECT_LE(minimum.height(), 688 - 40);  // room for a window frame's title bar
    // The order matters: the wished size is first cut to the room and then raised to the minimum,
    // so the minimum wins where the two conflict. Without a frame, a 1280 x 688 screen gives 1200
    // x 688.
    EXPECT_EQ(app->size(), QSize(1200, 950).boundedTo(room_for(app.get())).expandedTo(minimum));
    EXPECT_TRUE(available.contains(app->frameGeometry()))
        << app->frameGeometry().width() << "x" << app->frameGeometry().height();

    for (int width : {1200, minimum.width()}) {
        SCOPED_TRACE(width);
        app->resize(width, app->height());
        settle();
        expect_in_a_row({app->calc_btn, app->duplicate_btn, app->clear_fields_btn, app->delete_btn,
                         app->clear_table_btn, app->save_btn, app->load_btn, app->export_csv_btn,
                         app->export_pdf_btn});
        expect_in_a_row({app->tag_entry, app->type_combo, app->schedule_btn, app->pressure_combo,
                         app->unit_combo, app->wastage_entry});
        expect_in_a_row({app->header, app->project_name, app->ver_label});
        // Each button shows its whole text.
        for (QPushButton* b : app->findChildren<QPushButton*>()) {
            // findChildren() also returns hidden buttons, whose widths the layout has not kept up
            // to date.
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
            }
        }
    }
    // QFontInfo tells the font really used, not the one asked for. Liberation Sans has the same
    // widths as Arial and commonly replaces it on Linux.
    QString family = QFontInfo(app->calc_btn->font()).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
}

// 1600 x 1200 at 150 % less a taskbar is 1066 x 768: the window fits it, its frame's borders included, with
// the update announced and while it downloads. Where the window has its usual width nothing narrows.
TEST_F(Layout, TheWindowNarrowsInOneStepOnlyWhereItMustWithTheUpdateShown) {
    TempDir program;
    AppOptions options;
    // With the start-up check off, the update appears only through show_update_ui() below, at a
    // moment the test chooses.
    options.check_for_updates = false;
    options.program_dir = program.path();
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
    app->show();
    settle();
    app->show_update_ui("1.0.10");
    settle();
    auto usual_widths = [this] {
        return std::vector<int>{app->project_name->width(),   app->tag_entry->width(),
                                app->type_combo->width(),     app->schedule_btn->width(),
                                app->pressure_combo->width(), app->unit_combo->width()};
    };
    auto check_rows = [this](int width) {
        SCOPED_TRACE(width);
        app->resize(width, app->height());
        settle();
        // The header ends in either the button or the progress bar that replaces it. The cast
        // gives both branches one type, and the choice is made at each call because start_update()
        // changes it.
        QWidget* update =
            app->update_btn != nullptr ? static_cast<QWidget*>(app->update_btn) : app->upd_progress;
        expect_in_a_row({app->header, app->project_name, app->ver_label, app->new_ver_label, update});
        expect_in_a_row({app->tag_entry, app->type_combo, app->schedule_btn, app->pressure_combo,
                         app->unit_combo, app->wastage_entry});
        expect_in_a_row({app->calc_btn, app->duplicate_btn, app->clear_fields_btn, app->delete_btn,
                         app->clear_table_btn, app->save_btn, app->load_btn, app->export_csv_btn,
                         app->export_pdf_btn});
        for (QPushButton* b : app->findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
            }
        }
        // The selectors still show their longest item.
        for (QComboBox* c : {app->type_combo, app->pressure_combo, app->unit_combo}) {
            // The qualified call skips any override in a derived class and asks for Qt's own hint,
            // which allows for the items' texts. The smaller value counts, so a selector whose set
            // minimum is below that hint may be as narrow as its minimum.
            EXPECT_GE(c->width(), std::min(c->minimumWidth(), c->QComboBox::minimumSizeHint().width()));
        }
    };

    EXPECT_LE(app->minimumSizeHint().width(), 1066 - 16);
    check_rows(1200);
    EXPECT_EQ(usual_widths(), (std::vector<int>{150, 120, 150, 120, 130, 80}));
    EXPECT_EQ(app->update_btn->width(), 120);
    check_rows(app->minimumSizeHint().width());
    // At the minimum width the fields give way, while the buttons above still had to show their
    // whole text.
    EXPECT_LT(app->tag_entry->width(), 120);
    EXPECT_LT(app->project_name->width(), 150);

    // Update Now gives way to the progress bar (the download of no address fails at once).
    app->start_update();
    // The failure is reported from the event loop, so the test keeps it running until a box
    // appears, for ten seconds at most. The bar remains afterwards and can be measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, 10000));
    ASSERT_NE(app->upd_progress, nullptr);
    EXPECT_LE(app->minimumSizeHint().width(), 1066 - 16);
    check_rows(app->minimumSizeHint().width());
    // Back at 1200 the fields must regain their usual widths, which shows that narrowing is not
    // permanent.
    check_rows(1200);
    EXPECT_EQ(usual_widths(), (std::vector<int>{150, 120, 150, 120, 130, 80}));
    // The bar is 30 px wider than the button it replaces, which is why the minimum width is
    // checked again with it in place.
    EXPECT_EQ(app->upd_progress->width(), 150);
}

TEST_F(Layout, TheScheduleEditorFitsItsScreenWithItsEditRowInView) {
    open();
    app->open_schedule();
    settle();
    ScheduleWindow* editor = app->schedule_window.data();
    QRect available = editor->screen()->availableGeometry();
    // Unlike the main window's check, this one is not raised to a minimum, so the editor's own
    // minimum has to fit the room too.
    EXPECT_EQ(editor->size(), QSize(850, 850).boundedTo(room_for(editor)));
    EXPECT_TRUE(available.contains(editor->frameGeometry()))
        << editor->frameGeometry().width() << "x" << editor->frameGeometry().height();
    // The edit row and its button lie inside the window; the tables scroll above them.
    auto* sync = editor->findChild<QPushButton*>("update_sync_btn");
    ASSERT_NE(sync, nullptr);
    QRect button(sync->mapTo(editor, QPoint()), sync->size());
    EXPECT_TRUE(editor->rect().contains(button));
    for (const QString& c : editor->cols) {
        QLineEdit* entry = editor->edit_entries.at(c);
        // The whole rectangle has to lie inside, so an entry cut off at the window's edge fails as
        // well.
        EXPECT_TRUE(editor->rect().contains(QRect(entry->mapTo(editor, QPoint()), entry->size())));
    }
}

TEST_F(Layout, EveryTextIsSizedInPixelsAndLargerSizesDrawLarger) {
    open();
    app->open_schedule();
    std::vector<QWidget*> all{app.get(), app->schedule_window.data()};
    // Loops over a copy, because adding to `all` while iterating over it would invalidate the
    // iterators.
    for (QWidget* window : std::vector<QWidget*>(all)) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            all.push_back(w);
        }
    }
    for (QWidget* w : all) {
        // Qt returns -1 here for a font sized in points, so one widget left in points fails and is
        // named.
        EXPECT_GT(w->font().pixelSize(), 0)
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    auto drawn = [](QWidget* w) { return QFontInfo(w->font()).pixelSize(); };
    QLabel* editor_title = app->schedule_window->findChild<QLabel*>();
    QWidget* heading = app->tree->horizontalHeader();
    EXPECT_EQ(drawn(heading), 11);
    EXPECT_EQ(drawn(app->total_area_lbl), 13);
    EXPECT_EQ(drawn(editor_title), 16);
    EXPECT_EQ(drawn(app->header), 20);
    // Capital heights are compared as well as sizes, since fonts with different pixel sizes could
    // still be drawn equally tall.
    EXPECT_LT(QFontMetrics(heading->font()).capHeight(),
              QFontMetrics(app->total_area_lbl->font()).capHeight());
    EXPECT_LT(QFontMetrics(app->total_area_lbl->font()).capHeight(),
              QFontMetrics(editor_title->font()).capHeight());
}

TEST_F(Layout, TheDuctPictureIsDrawnForThePixelRatio) {
    open();
    qreal ratio = app->devicePixelRatioF();
    QString screen = qEnvironmentVariable("SARVIK_TEST_SCREEN");
    // The ratio follows the '@' in the variable: a value ending in "@1.5" gives 1.5. Without an
    // '@', or with the variable unset, it is 1.
    EXPECT_EQ(ratio, screen.contains('@') ? screen.section('@', 1).toDouble() : 1.0);
    QPixmap shown = app->image_label->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(250, 150));
    // The picture always takes 250 x 150 logical pixels but holds more real ones: 375 x 225 at 1.5
    // and 500 x 300 at 2. A picture merely stretched to size would have too few.
    EXPECT_EQ(shown.size(), QSize(qRound(250 * ratio), qRound(150 * ratio)));
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
}

}  // namespace
}  // namespace sarvik::test
