// Selecting rows loads them into the form for editing; the row commands duplicate, delete and clear; clicks
// on empty space end the editing.
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "ui/results_model.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

// Fixture for tests that follow one value, selected_item_id, through clicks, commits and rebuilds.
// It is the edit target and is held apart from the view's selection, so a test often checks both:
// a rebuild empties the selection while the target stays.
class Editing : public WindowTest {
protected:
    // Group AHU-01 with three straight runs: rows 0 (header), 1, 2, 3.
    void three_items() {
        // The three sizes differ so that the form or a cell shows which record was loaded. Their
        // areas are 1.920, 1.200 and 0.800 m², for example 2 × (0.5 + 0.3) × 1.2 = 1.920.
        open();
        commit({"500", "300", "1200"});
        commit({"400", "200", "1000"});
        commit({"300", "200", "800"});
        ASSERT_EQ(row_count(), 4);
    }
    // Reads the id from the model as it stands now. Rows shift when the table is rebuilt, so tests
    // that follow a record take its id before they change anything.
    std::string id_at(int row) const { return app->tree_model->row_id(row); }
    // Returns the raw texts in the order of app->entries. Comparisons are therefore exact about
    // format: a typed "400" comes back as "400.0" once the record is loaded.
    QStringList form() const {
        QStringList out;
        for (const auto& [f, e] : app->entries) {
            out << e->text();
        }
        return out;
    }
};

TEST_F(Editing, SelectingAnInchRecordLoadsItInInchesWhileTheTableStaysInMillimetres) {
    open();
    pick(app->unit_combo, "Inch");
    pick(app->type_combo, "Elbow");
    commit({"20", "12", "6", "45", "2"});
    // Unit and type are moved away from the record's own, so the Inch and Elbow expected below can
    // only come from loading the row.
    pick(app->unit_combo, "mm");
    pick(app->type_combo, "Straight Duct");
    click_row(1);
    EXPECT_EQ(app->unit_combo->currentText(), "Inch");
    EXPECT_EQ(app->type_combo->currentText(), "Elbow");
    EXPECT_EQ(form(), (QStringList{"20.0", "12.0", "6.0", "45.0", "2.0"}));
    EXPECT_EQ(app->entries_layout->itemAtPosition(0, 0)->widget()->property("text").toString(),
              "Width (Inch)");
    EXPECT_EQ(app->tree_model->heading(2), "Dimensions (mm)");
    // The conversion takes 25 mm to the inch, not 25.4: 20 becomes 500, 12 becomes 300 and 6
    // becomes 150. The angle and the vane count are not lengths and stay 45 and 2.
    EXPECT_EQ(cell(1, 2), "W=500.0 | H=300.0 | R=150.0 | Angle=45.0 | Vanes=2.0");
    EXPECT_TRUE(app->duplicate_btn->isEnabled());
    EXPECT_EQ(app->selected_item_id, id_at(1));
}

TEST_F(Editing, TheEditTargetIsShownWithItsWayOutAndTheUnitChangeIsSaid) {
    open();
    commit({"500", "300", "1200"});
    pick(app->unit_combo, "Inch");
    commit({"20", "12", "40"});
    pick(app->unit_combo, "mm");
    ASSERT_EQ(row_count(), 3);
    // A hidden banner reads as an empty string, so one comparison covers both whether it is shown
    // and what it says.
    auto banner = [this] { return app->edit_banner->isVisible() ? app->edit_lbl->text() : QString(); };
    EXPECT_EQ(banner(), "");

    // Item 2 was entered in inches: the selector's change is said, not only made.
    click_row(2);
    EXPECT_EQ(app->unit_combo->currentText(), "Inch");
    EXPECT_EQ(banner(),
              "Editing item 2: Enter saves the form into it.\n"
              "Unit changed from mm to Inch, the unit this item was entered in.");
    // A rebuild drops the selection; the edit target and its notice stay.
    pick(app->pressure_combo, "Medium Pressure");
    EXPECT_TRUE(app->tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(banner(),
              "Editing item 2: Enter saves the form into it.\n"
              "Unit changed from mm to Inch, the unit this item was entered in.");

    // Escape is the way out, from the form too.
    QTest::keyClick(app->entries.front().second, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(app->selected_item_id.has_value());
    EXPECT_EQ(banner(), "");

    // Item 1 in millimetres while Inch is shown; the button is the other way out.
    click_row(1);
    EXPECT_EQ(banner(),
              "Editing item 1: Enter saves the form into it.\n"
              "Unit changed from Inch to mm, the unit this item was entered in.");
    app->stop_edit_btn->click();
    settle();
    EXPECT_FALSE(app->selected_item_id.has_value());
    EXPECT_EQ(banner(), "");

    // No unit change, no notice of one; a deleted target is said to be one; a commit ends the editing.
    click_row(1);
    EXPECT_EQ(banner(), "Editing item 1: Enter saves the form into it.");
    app->delete_item();
    settle();
    EXPECT_EQ(banner(), "Editing a deleted item: Enter adds the form again as a new item.");
    commit({"700", "300", "1200"});
    EXPECT_FALSE(app->selected_item_id.has_value());
    EXPECT_EQ(banner(), "");
    // The deletion left the header and one item; the commit adds a new item instead of replacing
    // one, which makes three rows again.
    EXPECT_EQ(row_count(), 3);
}

TEST_F(Editing, ACommitReplacesTheEditedRecordInPlace) {
    three_items();
    std::string id = id_at(2);
    click_row(2);
    EXPECT_EQ(form(), (QStringList{"400.0", "200.0", "1000.0"}));
    commit({"450", "200", "1000"});
    EXPECT_EQ(row_count(), 4);
    // The same id in the same row shows that the record was overwritten, not removed and added
    // again.
    EXPECT_EQ(id_at(2), id);
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(cell(2, 2), "W=450.0 | H=200.0 | L=1000.0");
    EXPECT_FALSE(app->selected_item_id.has_value());
    EXPECT_TRUE(app->tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(app->duplicate_btn->isEnabled());
}

TEST_F(Editing, ACommitUnderAnotherTagMovesTheRecordToThatGroup) {
    three_items();
    click_row(1);
    // The tag is changed after the row is loaded and the sizes stay as they were, so the move
    // between groups comes from the tag alone.
    set_tag("AHU-09");
    commit({"500", "300", "1200"});
    // The store keeps the record first, so its new tag opens the first group.
    EXPECT_EQ(column(1), (std::vector<QString>{"Unit: AHU-09", "Straight Duct", "Unit: AHU-01",
                                               "Straight Duct", "Straight Duct"}));
}

TEST_F(Editing, ARebuildDropsTheSelectionButTheEditTargetSurvives) {
    three_items();
    std::string id = id_at(3);
    click_row(3);
    pick(app->pressure_combo, "Medium Pressure");
    EXPECT_TRUE(app->tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(app->duplicate_btn->isEnabled());
    EXPECT_EQ(app->selected_item_id, id);
    // Nothing is selected at this point; the commit finds its record through selected_item_id
    // alone. The row count stays at 4 because row 3 is replaced.
    commit({"100", "100", "100"});
    EXPECT_EQ(row_count(), 4);
    EXPECT_EQ(cell(3, 2), "W=100.0 | H=100.0 | L=100.0");
}

TEST_F(Editing, DeleteThenCommitAddsTheFormAtTheEndUnderTheSameId) {
    three_items();
    std::string id = id_at(1);
    click_row(1);
    app->delete_btn->click();
    settle();
    EXPECT_EQ(row_count(), 3);
    EXPECT_EQ(app->selected_item_id, id);
    // The target's id no longer matches a stored record, so the commit appends the form and reuses
    // that id. The new row is 3, after the header and the two items left.
    commit({"700", "300", "1200"});
    EXPECT_EQ(row_count(), 4);
    EXPECT_EQ(id_at(3), id);
    EXPECT_EQ(cell(3, 2), "W=700.0 | H=300.0 | L=1200.0");
}

TEST_F(Editing, GroupHeaderRowsLoadNothingAndAreSkippedByTheCommands) {
    three_items();
    click_row(2);
    QStringList loaded = form();
    click_row(0);
    // Clicking a header ends the editing of row 2, yet the form keeps the values loaded from it.
    EXPECT_FALSE(app->selected_item_id.has_value());
    EXPECT_EQ(form(), loaded);
    app->duplicate_btn->setEnabled(true);
    app->duplicate_selected_row();  // a header first: nothing
    settle();
    EXPECT_EQ(row_count(), 4);
    int resets = 0;
    // Connected only now, so the resets caused by filling the table are not counted.
    QObject::connect(app->tree_model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    click_row(0);
    app->delete_btn->click();
    settle();
    EXPECT_EQ(resets, 1);  // rebuilt, nothing removed
    EXPECT_EQ(app->row_data_storage.size(), 3u);
    commit({"250", "250", "250"});  // no edit target: a new row
    EXPECT_EQ(app->row_data_storage.size(), 4u);
}

TEST_F(Editing, SeveralRowsWithCtrlAndShift) {
    three_items();
    click_row(3);
    // Rows 1 and 3 are now selected, with row 2 left out between them. The row loaded is the upper
    // one, not the one clicked first.
    click_row(1, Qt::ControlModifier);
    EXPECT_EQ(app->selected_item_id, id_at(1));  // the topmost selected row is loaded
    EXPECT_EQ(form(), (QStringList{"500.0", "300.0", "1200.0"}));
    app->duplicate_btn->click();
    settle();
    // Two rows are selected but only one copy is made, of the loaded row 1: three records become
    // four.
    EXPECT_EQ(app->row_data_storage.size(), 4u);
    EXPECT_EQ(cell(4, 2), "500.0 | 300.0 | 1200.0");

    // A plain click replaces the earlier selection and sets the start of the Shift range, which
    // then covers rows 1 to 3.
    click_row(1);
    click_row(3, Qt::ShiftModifier);
    EXPECT_EQ(app->tree->selectionModel()->selectedRows().size(), 3);
    app->delete_btn->click();
    settle();
    EXPECT_EQ(app->row_data_storage.size(), 1u);
    // What remains is the copy made above. It carries no tag, so the rebuild after the deletion
    // lists it under "General".
    EXPECT_EQ(column(1), (std::vector<QString>{"Unit: General", "Straight Duct"}));
}

TEST_F(Editing, DuplicateAppendsAProvisionalRowThatRegroupsAtTheNextRebuild) {
    three_items();
    click_row(2);
    app->duplicate_btn->click();
    settle();
    ASSERT_EQ(row_count(), 5);
    // The provisional number counts the header row too, hence 5 for the fourth item. The rebuild
    // further down numbers items only and gives it 4.
    EXPECT_EQ(cell(4, 0), "5");
    // Until the rebuild the copy shows bare values; the W, H and L labels appear only afterwards.
    EXPECT_EQ(cell(4, 2), "400.0 | 200.0 | 1000.0");
    EXPECT_EQ(cell(4, 6), cell(2, 6));
    EXPECT_EQ(cell(4, 7), cell(2, 7));  // the factor of 15 % applies to the copy too
    // The copy becomes both the edit target and the only selected row, so a commit now would
    // change the copy and not its source.
    EXPECT_EQ(app->selected_item_id, id_at(4));
    EXPECT_EQ(app->tree->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(app->tree->selectionModel()->selectedRows().front().row(), 4);
    EXPECT_FALSE(app->row_data_storage.find(id_at(4))->tag.has_value());
    EXPECT_EQ(labels()[0], "Total Area: 5.120 m²");  // 1.920 + 1.200 + 0.800 and the copy's 1.200
    EXPECT_EQ(form(), (QStringList{"400.0", "200.0", "1000.0"}));
    pick(app->pressure_combo, "Low Pressure");  // the next rebuild puts the copy in "General"
    EXPECT_EQ(column(1), (std::vector<QString>{"Unit: AHU-01", "Straight Duct", "Straight Duct",
                                               "Straight Duct", "Unit: General", "Straight Duct"}));
    EXPECT_EQ(cell(5, 2), "W=400.0 | H=200.0 | L=1000.0");
    EXPECT_EQ(cell(5, 0), "4");
}

TEST_F(Editing, ClearTableAsksFirstAndClearInputsKeepsTheEditTarget) {
    open();
    app->clear_table_btn->click();
    EXPECT_TRUE(dialogs.boxes.empty());  // nothing to clear: no question
    commit({"500", "300", "1200"});
    click_row(1);
    app->clear_fields_btn->click();
    EXPECT_EQ(form(), (QStringList{"", "", ""}));
    EXPECT_TRUE(app->selected_item_id.has_value());

    // The scripted answer is a refusal: the question is asked, but both rows stay.
    dialogs.answers = {false};
    app->clear_table_btn->click();
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Confirm");
    EXPECT_EQ(dialogs.boxes[0].text, "Delete all?");
    EXPECT_EQ(row_count(), 2);
    dialogs.answers = {true};
    app->clear_table_btn->click();
    settle();
    EXPECT_EQ(row_count(), 0);
    EXPECT_TRUE(app->row_data_storage.empty());
    EXPECT_EQ(labels(), (QStringList{"Total Area: 0.000 m²", "Total Net: 0.00 kg", "Total Gross: 0.00 kg"}));
    EXPECT_FALSE(app->duplicate_btn->isEnabled());
    // As with deleting a row, clearing the table removes the record but keeps the edit target.
    EXPECT_TRUE(app->selected_item_id.has_value());
}

TEST_F(Editing, ClicksOnEmptySpaceDeselectButHeadingsAndOtherWidgetsDoNot) {
    three_items();
    auto selected = [&] { return !app->tree->selectionModel()->selectedRows().isEmpty(); };
    click_row(1);
    // The point lies 20 pixels inside the heading of column 3. The click goes to the header's
    // viewport, the child widget that receives a view's mouse events.
    QTest::mouseClick(app->tree->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(app->tree->columnViewportPosition(3) + 20, 10));
    settle();
    EXPECT_TRUE(selected());
    EXPECT_TRUE(app->selected_item_id.has_value());
    QTest::mouseClick(app->header, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_TRUE(selected());

    // Four rows of 30 pixels end at y = 120, so y = 135 is where the middle of a fifth row would
    // be.
    QTest::mouseClick(app->tree->viewport(), Qt::LeftButton, {}, QPoint(30, 4 * 30 + 15));  // below the rows
    settle();
    EXPECT_FALSE(selected());
    EXPECT_FALSE(app->selected_item_id.has_value());
    EXPECT_FALSE(app->duplicate_btn->isEnabled());

    // The click before this one ended the editing, so a row is selected again; otherwise the next
    // check would pass without the click doing anything.
    click_row(2);
    QTest::mouseClick(app->main_frame, Qt::LeftButton, {}, QPoint(3, 3));  // the frame's own margin
    settle();
    EXPECT_FALSE(selected());
    EXPECT_FALSE(app->selected_item_id.has_value());

    click_row(2);
    QTest::mouseClick(app->title_frame, Qt::LeftButton, {}, QPoint(app->title_frame->width() / 2, 5));
    settle();
    EXPECT_TRUE(selected());                                         // a bar is another widget
    QTest::mouseClick(app.get(), Qt::LeftButton, {}, QPoint(5, 2));  // the window's background above it
    settle();
    EXPECT_FALSE(selected());
}

TEST_F(Editing, OnlyTheLeftButtonSelectsARow) {
    three_items();
    // Row 2 is an item row, one that a left click would load. The rectangle can be taken once for
    // both buttons because neither click may change the table.
    QRect r = app->tree->visualRect(app->tree_model->index(2, 1));
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(app->tree->viewport(), b, {}, r.center());
        settle();
        EXPECT_TRUE(app->tree->selectionModel()->selectedRows().isEmpty());
        EXPECT_FALSE(app->selected_item_id.has_value());
    }
}

TEST_F(Editing, KeyboardMovesLoadTheRowMovedTo) {
    three_items();
    // The click gives the view its current row, from which Down moves on to row 2.
    click_row(1);
    QTest::keyClick(app->tree, Qt::Key_Down);
    settle();
    // The target follows the move without a mouse click or Enter, so loading depends on the
    // selection changing and not on the mouse.
    EXPECT_EQ(app->selected_item_id, id_at(2));
    EXPECT_EQ(form(), (QStringList{"400.0", "200.0", "1000.0"}));
}

}  // namespace
}  // namespace sarvik::test
