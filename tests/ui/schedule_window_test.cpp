// The gauge schedule editor beside the main window: one editor at a time, rows loaded into the edit row,
// and every applied edit changing the process-wide schedule and the main table at once.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "ui/gauge_data.h"
#include "ui/results_model.h"
#include "ui/schedule_window.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

class ScheduleEditor : public WindowTest {
protected:
    ScheduleWindow* editor() { return app->schedule_window.data(); }
    QLineEdit* entry(const QString& col) { return editor()->edit_entries.at(col); }
    void select(QTableWidget* table, int row) {
        table->selectRow(row);
        settle();
    }
    QStringList entries() {
        QStringList out;
        for (const QString& c : editor()->cols) {
            out << entry(c)->text();
        }
        return out;
    }
    QStringList cells(QTableWidget* t, int row) {
        QStringList out;
        for (int c = 0; c < 5; ++c) {
            out << t->item(row, c)->text();
        }
        return out;
    }
    void press_enter() {
        QApplication::setActiveWindow(editor());
        entry("Gauge")->setFocus();
        QTest::keyClick(entry("Gauge"), Qt::Key_Return);
        settle();
    }
};

TEST_F(ScheduleEditor, OneEditorAtATimeAndAClosedOneComesBackFresh) {
    open();
    app->schedule_btn->click();
    ScheduleWindow* first = editor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Rectangular Duct Construction Schedule - Editor");
    EXPECT_EQ(first->size(), QSize(850, 850));
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(first->parentWidget(), app.get());
    EXPECT_FALSE(first->isModal());
    auto* sync = first->findChild<QPushButton*>("update_sync_btn");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->text(), "Update && Sync");  // shown as "Update & Sync"; a lone "&" would be a mnemonic
    app->schedule_btn->click();
    EXPECT_EQ(editor(), first);

    select(first->lp_tree, 0);
    entry("Gauge")->setText("28");
    first->update_row();
    first->close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor(), nullptr);
    app->schedule_btn->click();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(entries(), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(cells(editor()->lp_tree, 0), (QStringList{"0.0", "457.0", "28", "0.5", "4.42"}));
}

TEST_F(ScheduleEditor, ShowsTheScheduleAsStored) {
    open();
    app->open_schedule();
    EXPECT_EQ(editor()->lp_tree->rowCount(), 6);
    EXPECT_EQ(cells(editor()->lp_tree, 0), (QStringList{"0", "457", "26", "0.5", "4.42"}));
    EXPECT_EQ(cells(editor()->hp_tree, 5), (QStringList{"3049", "9999", "16", "1.6", "12.96"}));
    EXPECT_EQ(editor()->lp_tree->columnWidth(4), 130);
}

TEST_F(ScheduleEditor, AnEditAppliesAtOnceToTheScheduleAndTheMainTable) {
    open();
    pick(app->pressure_combo, "Medium Pressure");
    commit({"500", "300", "1200"});
    EXPECT_EQ(cell(1, 4), "24");
    app->open_schedule();
    select(editor()->mp_tree, 1);
    EXPECT_EQ(entries(), (QStringList{"200", "762", "24", "0.7", "5.64"}));
    entry("Gauge")->setText("22");
    press_enter();

    const Value& row = GAUGE_DATA.find("Medium Pressure")->as_array()[1];
    EXPECT_EQ(row, Value(Value::Array{Value(200.0), Value(762.0), Value("22"), Value(0.7), Value(5.64)}));
    EXPECT_EQ(cell(1, 4), "22");
    EXPECT_EQ(cells(editor()->mp_tree, 1), (QStringList{"200.0", "762.0", "22", "0.7", "5.64"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Success");
    EXPECT_EQ(dialogs.boxes[0].text, "Schedule Sync Completed");
    EXPECT_EQ(dialogs.boxes[0].owner, editor());
    // The editor's Enter did not commit the main form, and a second Enter applies again.
    EXPECT_EQ(app->row_data_storage.size(), 1u);
    press_enter();
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(ScheduleEditor, NothingChangesWithoutASelectionOrWithANonNumber) {
    open();
    commit({"500", "300", "1200"});
    app->open_schedule();
    entry("From (mm)")->setText("1");
    entry("To (mm)")->setText("2");
    entry("Thickness (mm)")->setText("3");
    entry("Weight (kg/m²)")->setText("4");
    editor()->update_row();  // nothing remembered yet
    select(editor()->lp_tree, 1);
    entry("To (mm)")->setText("9l5");
    editor()->update_row();
    EXPECT_EQ(GAUGE_DATA, default_gauge_schedule());
    EXPECT_TRUE(dialogs.boxes.empty());
    // A refill forgets the remembered row.
    select(editor()->lp_tree, 1);
    ASSERT_TRUE(editor()->refresh_trees().ok());
    entry("Gauge")->setText("20");
    editor()->update_row();
    EXPECT_EQ(GAUGE_DATA, default_gauge_schedule());
}

TEST_F(ScheduleEditor, RefreshNamesAMissingClass) {
    open();
    app->open_schedule();
    GAUGE_DATA.as_object().pop_back();
    auto r = editor()->refresh_trees();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "the gauge schedule has no \"High Pressure\" class");
    EXPECT_EQ(editor()->mp_tree->rowCount(), 6);
    EXPECT_EQ(editor()->hp_tree->rowCount(), 0);
}

TEST_F(ScheduleEditor, UndoAndRedoKeysWorkInTheEditorAndEscapeClosesIt) {
    open();
    commit({"500", "300", "1200"});
    app->open_schedule();
    QStringList shown = cells(editor()->lp_tree, 1);
    ASSERT_EQ(cell(1, 4), "24");
    select(editor()->lp_tree, 1);
    entry("Gauge")->setText("20");
    press_enter();
    ASSERT_EQ(cell(1, 4), "20");
    Value edited = GAUGE_DATA;

    // With a table focused the keys reach the job; a focused entry keeps Ctrl+Z for its own text.
    QTableWidget* table = editor()->lp_tree;
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(GAUGE_DATA, default_gauge_schedule());
    EXPECT_EQ(cell(1, 4), "24");
    EXPECT_EQ(cells(editor()->lp_tree, 1), shown);  // the editor shows the schedule restored
    QTest::keyClick(table, Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(GAUGE_DATA, edited);
    EXPECT_EQ(cell(1, 4), "20");
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(GAUGE_DATA, edited);  // nothing more to redo
    entry("Gauge")->setFocus();
    QTest::keyClick(entry("Gauge"), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(GAUGE_DATA, edited);

    QTest::keyClick(entry("Gauge"), Qt::Key_Escape);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(GAUGE_DATA, edited);  // closing keeps the applied edits
}

TEST_F(ScheduleEditor, MainEnterDoesNotReachTheEditor) {
    open();
    app->open_schedule();
    select(editor()->lp_tree, 0);
    entry("Gauge")->setText("30");
    QApplication::setActiveWindow(app.get());
    app->entries.front().second->setFocus();
    QTest::keyClicks(app->entries.front().second, "100");
    QTest::keyClick(app->entries.front().second, Qt::Key_Return);
    settle();
    EXPECT_EQ(GAUGE_DATA, default_gauge_schedule());
    EXPECT_EQ(app->row_data_storage.size(), 1u);
}

}  // namespace
}  // namespace sarvik::test
