// Spreadsheets and the main window: rows pasted from a spreadsheet into the table as one undo step, and
// the table exported as an .xlsx workbook from the table's menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "ui/results_model.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

class Spreadsheets : public WindowTest {
protected:
    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QApplication::setActiveWindow(app.get());
        app->tree->setFocus();
        QTest::keyClick(app->tree, Qt::Key_V, Qt::ControlModifier);
        settle();
    }
    QAction* menu_action(const QString& text) {
        QPoint at(50, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, app->tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(app->tree->viewport(), &event);
        settle();
        if (app->table_menu == nullptr) {
            return nullptr;
        }
        for (QAction* a : app->table_menu->actions()) {
            if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    }
};

TEST_F(Spreadsheets, PastedRowsAreAddedAsOneStepAndTheRefusedOnesReported) {
    open();
    commit({"500", "300", "1200"});
    pick(app->unit_combo, "Inch");
    ASSERT_EQ(row_count(), 2);
    dialogs.reset();

    paste(
        "Straight Duct\tAHU-02\t20\t12\t48\n"
        "Elbow\tAHU-02\t24\t16\t6\t\t2\n"
        "Offset\tAHU-02\t20\t12\n"
        "End Cap\tAHU-01\t-4\t10\n");
    // Two groups: AHU-01 with its item, AHU-02 with the two pasted, the inch values shown as entered.
    ASSERT_EQ(row_count(), 5);
    EXPECT_EQ(cell(0, 1), "Unit: AHU-01");
    EXPECT_EQ(cell(2, 1), "Unit: AHU-02");
    EXPECT_EQ(cell(3, 1), "Straight Duct");
    EXPECT_EQ(cell(3, 2), "W=20.0 | H=12.0 | L=48.0");
    EXPECT_EQ(cell(4, 1), "Elbow");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "error");
    EXPECT_EQ(dialogs.boxes[0].title, "Paste Rows");
    EXPECT_EQ(dialogs.boxes[0].text,
              "2 rows added, 2 refused:\n"
              "Line 3: Offset takes 4 dimensions (Width, Height, L1, L2), 2 given\n"
              "Line 4: Width \"-4\" is negative");

    // One undo takes back both rows.
    QApplication::setActiveWindow(app.get());
    QTest::keyClick(app.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(row_count(), 2);
    QTest::keyClick(app.get(), Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(row_count(), 5);

    // All accepted: an information box; nothing to paste: the box says what the clipboard should hold.
    dialogs.reset();
    paste("Round Duct\tAHU-03\t12\t40");
    EXPECT_EQ(row_count(), 7);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "information");
    EXPECT_EQ(dialogs.boxes[0].text, "1 row added");
    dialogs.reset();
    paste("");
    EXPECT_EQ(row_count(), 7);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("The clipboard holds no rows"))
        << dialogs.boxes[0].text.toStdString();
}

TEST_F(Spreadsheets, ExportXlsxFromTheTablesMenuWritesTheWorkbook) {
    open();
    commit({"500", "300", "1200"});
    TempDir dir;
    const QString target = QString::fromStdString((dir / "job.xlsx").string());
    dialogs.files.push_back(target);
    QAction* action = menu_action("Export XLSX…");
    ASSERT_NE(action, nullptr);
    action->trigger();
    settle();
    ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.file_dialogs[0].initial_name, "Sarvik Report.xlsx");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "XLSX Exported Successfully");
    EXPECT_EQ(read_file(dir / "job.xlsx").substr(0, 2), "PK");  // a ZIP container, as every .xlsx is

    // Cancelled: nothing written, nothing shown.
    dialogs.reset();
    QAction* again = menu_action("Export XLSX…");
    ASSERT_NE(again, nullptr);
    again->trigger();
    settle();
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace sarvik::test
