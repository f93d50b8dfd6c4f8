// The estimator's tools in the main window: shortcuts and the buttons' tooltips, the results table's
// context menu and row tooltips, the material list window, undo and redo of each kind of change, a
// project file dropped onto the window, and rows pasted from a spreadsheet and the table exported as one.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <functional>
#include <future>

#include "bench/support/job_generator.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "takeoff/material_list.h"
#include "ui/gauge_data.h"
#include "ui/long_work.h"
#include "ui/material_window.h"
#include "ui/results_model.h"
#include "ui/schedule_window.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

const QString kExample = QString(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

class Tools : public WindowTest {
protected:
    // Two groups: AHU-01 with a straight run and an end cap, AHU-02 with one straight run.
    void open_job() {
        open();
        commit({"500", "300", "1200"});
        set_tag("AHU-02");
        commit({"1000", "400", "1000"});
        set_tag("AHU-01");
        commit({"600", "300", "800"});
    }
    // The main window's keys reach it while it is the active window.
    void activate() {
        QApplication::setActiveWindow(app.get());
        settle();
    }
    void key(QWidget* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QApplication::setActiveWindow(target->window());
        target->setFocus();
        QTest::keyClick(target, static_cast<Qt::Key>(k), mods);
        settle();
    }
    // Everything an undo must bring back, and what the window shows of it.
    struct Seen {
        RowStore store;
        Value schedule;
        QStringList settings;
        std::vector<std::vector<QString>> table;
        QStringList labels;
        bool operator==(const Seen&) const = default;
    };
    static bool same_job(const Seen& a, const Seen& b) {
        return a.store == b.store && a.schedule == b.schedule && a.settings == b.settings;
    }
    Seen seen() const {
        return {app->row_data_storage,
                GAUGE_DATA,
                {app->project_name->text(), app->pressure_combo->currentText(),
                 app->unit_combo->currentText(), app->wastage_entry->text()},
                table(),
                labels()};
    }
    void send_drop(QWidget* target, const QString& path, bool* accepted) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        *accepted = enter.isAccepted();
        if (*accepted) {
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        }
        settle();
    }
    void right_click_row(int row) {
        QRect r = app->tree->visualRect(app->tree_model->index(row, 1));
        QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(),
                            app->tree->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(app->tree->viewport(), &e);
        settle();
    }
    // Puts the text on the clipboard and presses Ctrl+V on the table.
    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        key(app->tree, Qt::Key_V, Qt::ControlModifier);
    }
    QAction* menu_action(const QString& text) {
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

TEST_F(Tools, ShortcutsActAndTheButtonsNameThem) {
    open_job();
    EXPECT_EQ(app->save_btn->toolTip(), "Save Project (Ctrl+S)");
    EXPECT_EQ(app->load_btn->toolTip(), "Load Project (Ctrl+O)");
    EXPECT_EQ(app->delete_btn->toolTip(), "Delete Selected (Del)");
    EXPECT_EQ(app->duplicate_btn->toolTip(), "Duplicate Row (Ctrl+D)");
    EXPECT_EQ(app->calc_btn->toolTip(), "Calculate / Update (Enter)");

    key(app->tree, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.file_dialogs[0].default_suffix, "sarvik");  // the save dialog
    EXPECT_FALSE(dialogs.file_dialogs[0].initial_name.isEmpty());
    key(app->tree, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.file_dialogs.size(), 2u);
    EXPECT_TRUE(dialogs.file_dialogs[1].initial_name.isEmpty());  // the open dialog

    click_row(1);
    ASSERT_TRUE(app->selected_item_id.has_value());
    key(app->tree, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(app->row_data_storage.size(), 4u);
    EXPECT_EQ(row_count(), 6);
    ASSERT_TRUE(app->selected_item_id.has_value());  // the copy, selected
    key(app->tree, Qt::Key_Escape);
    EXPECT_FALSE(app->selected_item_id.has_value());
    EXPECT_TRUE(app->tree->selectionModel()->selectedRows().empty());

    click_row(1);
    std::string removed = app->tree_model->row_id(1);
    key(app->tree, Qt::Key_Delete);
    EXPECT_FALSE(app->row_data_storage.contains(removed));
    EXPECT_EQ(app->row_data_storage.size(), 3u);
}

TEST_F(Tools, AFocusedEntryKeepsTheKeysItTakesItself) {
    open_job();
    click_row(1);
    QLineEdit* width = field("Width");
    ASSERT_NE(width, nullptr);
    width->setFocus();
    width->setCursorPosition(0);
    std::size_t records = app->row_data_storage.size();
    key(width, Qt::Key_Delete);  // deletes a character, not the selected row
    EXPECT_EQ(width->text(), "00.0");
    EXPECT_EQ(app->row_data_storage.size(), records);
    std::size_t steps = app->history.undo_steps();
    key(width, Qt::Key_Z, Qt::ControlModifier);  // the entry's own undo, not the job's
    EXPECT_EQ(width->text(), "500.0");
    EXPECT_EQ(app->history.undo_steps(), steps);
    EXPECT_EQ(app->row_data_storage.size(), records);
    // An entry does not take Ctrl+D, so it duplicates the selected row from there too.
    key(width, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(app->row_data_storage.size(), records + 1);
}

TEST_F(Tools, UndoAndRedoAfterEveryKindOfChange) {
    TempDir dir;
    open_job();
    app->open_schedule();
    settle();
    struct Change {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Change> changes = {
        {"commit",
         [&] {
             activate();
             click_row(2);
             commit({"700", "300", "900"});
         }},
        {"delete",
         [&] {
             click_row(1);
             app->delete_btn->click();
             settle();
         }},
        {"duplicate",
         [&] {
             click_row(1);
             app->duplicate_btn->click();
             settle();
         }},
        {"clear table",
         [&] {
             dialogs.answers.push_back(true);
             app->clear_table_btn->click();
             settle();
         }},
        {"schedule edit",
         [&] {
             app->schedule_window->mp_tree->selectRow(0);
             settle();
             app->schedule_window->edit_entries.at("Gauge")->setText("28");
             app->schedule_window->update_row();
             settle();
         }},
        {"pressure", [&] { pick(app->pressure_combo, "High Pressure"); }},
        {"unit", [&] { pick(app->unit_combo, "Inch"); }},
        {"factor",
         [&] {
             app->wastage_entry->clear();
             QTest::keyClicks(app->wastage_entry, "12.5");
             settle();
         }},
        {"load",
         [&] {
             ASSERT_TRUE(app->load_project_from_path(kExample, false));
             settle();
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Seen before = seen();
        c.act();
        Seen after = seen();
        ASSERT_FALSE(after == before);
        key(app->tree, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(seen() == before);
        EXPECT_FALSE(app->selected_item_id.has_value());
        // A redo rebuilds the table, which a duplicate had only appended to: the job is compared.
        key(app->tree, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(same_job(seen(), after));
        key(app->tree, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(seen() == before);
        key(app->tree, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(same_job(seen(), after));
    }
    // The schedule editor shows the schedule an undo restored.
    key(app->tree, Qt::Key_Z, Qt::ControlModifier);  // the load
    for (int i = 0; i < 4; ++i) {
        key(app->tree, Qt::Key_Z, Qt::ControlModifier);  // factor, unit, pressure, schedule edit
    }
    EXPECT_EQ(app->schedule_window->mp_tree->item(0, 2)->text(), "26");
    EXPECT_EQ(app->wastage_entry->text(), "15");
    // A commit right after an undo adds a row and drops what could be redone.
    EXPECT_TRUE(app->history.can_redo());
    activate();
    commit({"100", "100", "100"});
    EXPECT_FALSE(app->history.can_redo());
}

TEST_F(Tools, FactorTypingIsOneStepAndTheHistoryKeepsTwoHundred) {
    open();
    commit({"500", "300", "1200"});
    std::size_t steps = app->history.undo_steps();
    app->wastage_entry->clear();  // an empty factor, then three keystrokes: one step
    QTest::keyClicks(app->wastage_entry, "7.5");
    settle();
    EXPECT_EQ(app->history.undo_steps(), steps + 1);
    key(app->tree, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app->wastage_entry->text(), "15");

    for (int i = 0; i < 205; ++i) {
        commit({QString::number(100 + i), "100", "100"});
    }
    EXPECT_EQ(app->history.undo_steps(), 200u);
}

TEST_F(Tools, RowTooltipsAndTheContextMenuShowTheCalculation) {
    open_job();
    QString item = app->tree_model->index(1, 3).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(item.startsWith("1.920\n\nItem 1: Straight Duct; stored values W=500.0 | H=300.0 | L=1200.0"))
        << item.toStdString();
    EXPECT_TRUE(item.contains("Gauge row in Low Pressure: row 2, 458–915 mm → 24, 0.7 mm, 5.64 kg/m²"));
    // Steps a calculator can redo: exact results of the operands as printed, the rounding last.
    EXPECT_TRUE(
        item.contains("Net: area × unit weight = 1.92 × 5.64 = 10.8288 → 10.83 kg\n"
                      "Gross: net × (1 + factor / 100) = 10.8288 × (1 + 15 / 100) = 12.45312 → 12.45 kg"))
        << item.toStdString();
    QString group = app->tree_model->index(0, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(
        group.startsWith("Unit: AHU-01, subtotals of items #1 to #2 (2 items) in Low Pressure\n"
                         "Area: 1.92 + 1.44 = 3.36 → 3.360 m²\n"))
        << group.toStdString();
    QString second = app->tree_model->index(3, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(second.startsWith("Unit: AHU-02, subtotals of item #3 (1 item)")) << second.toStdString();

    // The right button opens the menu and leaves the selection alone.
    click_row(1);
    right_click_row(2);
    ASSERT_NE(app->table_menu, nullptr);
    EXPECT_TRUE(app->table_menu->isVisible());
    ASSERT_EQ(app->tree->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(app->tree->selectionModel()->selectedRows().front().row(), 1);
    QAction* calc = menu_action("Show Calculation");
    ASSERT_NE(calc, nullptr);
    calc->trigger();
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Calculation");
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Item 2: Straight Duct; stored values W=600.0"))
        << dialogs.boxes[0].text.toStdString();

    // Below the last row there is no row to explain; the material list is still offered.
    QPoint empty(50, app->tree->viewport()->height() - 5);
    QContextMenuEvent below(QContextMenuEvent::Mouse, empty, app->tree->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(app->tree->viewport(), &below);
    settle();
    ASSERT_NE(menu_action("Show Calculation"), nullptr);
    EXPECT_FALSE(menu_action("Show Calculation")->isEnabled());
    EXPECT_NE(menu_action("Material List"), nullptr);
}

TEST_F(Tools, MaterialListWindowIsAWhatIfThatExports) {
    TempDir dir;
    open_job();
    right_click_row(1);
    ASSERT_NE(menu_action("Material List"), nullptr);
    menu_action("Material List")->trigger();
    settle();
    MaterialWindow* w = app->material_window.data();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "Material List");
    EXPECT_EQ(w->pressure_combo->currentText(), "Low Pressure");
    QStringList sheets;
    for (int i = 0; i < w->sheet_combo->count(); ++i) {
        sheets << w->sheet_combo->itemText(i);
    }
    EXPECT_EQ(sheets, (QStringList{"1220 × 2440", "1250 × 2500"}));

    auto shown = [w] {
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < w->list_tree->rowCount(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < w->list_tree->columnCount(); ++c) {
                cells.push_back(w->list_tree->item(r, c)->text().toStdString());
            }
            out.push_back(cells);
        }
        return out;
    };
    // The job's three runs worked by hand: 500 × 300 × 1200 (1.920 m², wrap 1600 × 1200), 1000 × 400 ×
    // 1000 (2.800 m², 2800 × 1000) and 600 × 300 × 800 (1.440 m², 1800 × 800), factor 15 %. Low Pressure:
    // 500 and 600 take 24 gauge (5.64 kg/m²: nets 10.83 and 8.12, grosses 12.45 and 9.34), 1000 takes
    // 22 (6.86: 19.21, 22.09). High Pressure: 1000 takes 20 (8.08: 22.62, 26.02). A line's sheets are
    // its area × 1.15 over the sheet's area, rounded up; a wrap larger than the sheet either way round
    // is a note.
    using Cells = std::vector<std::vector<std::string>>;
    const Cells low_1220 = {
        {"24", "0.7", "2", "3.360", "18.95", "21.79", "2", ""},
        {"22", "0.8", "1", "2.800", "19.21", "22.09", "2", "1 piece larger than one sheet"},
        {"Total", "", "3", "6.160", "38.16", "43.88", "4", "1 piece larger than one sheet"}};
    const Cells high_1220 = {
        {"24", "0.7", "2", "3.360", "18.95", "21.79", "2", ""},
        {"20", "1.0", "1", "2.800", "22.62", "26.02", "2", "1 piece larger than one sheet"},
        {"Total", "", "3", "6.160", "41.57", "47.81", "4", "1 piece larger than one sheet"}};
    // On 1000 × 2000 the 1600 × 1200 wrap does not fit either.
    const Cells high_1000 = {
        {"24", "0.7", "2", "3.360", "18.95", "21.79", "2", "1 piece larger than one sheet"},
        {"20", "1.0", "1", "2.800", "22.62", "26.02", "2", "1 piece larger than one sheet"},
        {"Total", "", "3", "6.160", "41.57", "47.81", "4", "2 pieces larger than one sheet"}};
    EXPECT_EQ(shown(), low_1220);
    EXPECT_TRUE(w->totals_lbl->text().startsWith("Totals in Low Pressure: Area "));

    // Another class in the window only: the job keeps its class; the totals show the difference.
    int high = w->pressure_combo->findText("High Pressure");
    w->pressure_combo->setCurrentIndex(high);
    emit w->pressure_combo->activated(high);
    settle();
    EXPECT_EQ(app->pressure_combo->currentText(), "Low Pressure");
    EXPECT_EQ(shown(), high_1220);
    EXPECT_TRUE(w->totals_lbl->text().contains("Totals in High Pressure: Area 6.160 m² (0.000), Net "));
    EXPECT_TRUE(w->totals_lbl->text().contains("Differences in brackets are to Low Pressure"));

    // A typed size counts once it is confirmed: keystrokes alone change nothing, Enter applies it.
    QLineEdit* entry = w->sheet_combo->lineEdit();
    auto type = [&](const char* text) {
        QApplication::setActiveWindow(w);
        entry->setFocus();
        entry->clear();
        QTest::keyClicks(entry, text);
        settle();
    };
    type("1000x2000");
    EXPECT_EQ(shown(), high_1220);
    QTest::keyClick(entry, Qt::Key_Return);
    settle();
    EXPECT_EQ(shown(), high_1000);
    EXPECT_TRUE(w->status_lbl->text().isEmpty()) << w->status_lbl->text().toStdString();
    // A text that is no size, or no size of sheet stock, is refused with its reason; the table keeps the
    // last size accepted, half-typed or not.
    for (const char* bad : {"1000", "5x5", "1e9x1e9", "1e-300x1e-300"}) {
        type(bad);
        QTest::keyClick(entry, Qt::Key_Return);
        settle();
        EXPECT_EQ(w->sheet_size(), (SheetSize{1000, 2000})) << bad;
        EXPECT_EQ(shown(), high_1000) << bad;
        EXPECT_TRUE(w->status_lbl->text().startsWith("the sheet size \"" + QString(bad) + "\" is "))
            << w->status_lbl->text().toStdString();
        EXPECT_TRUE(w->export_btn->isEnabled());
    }
    // Leaving the entry confirms it as well.
    type("1250x2500");
    EXPECT_EQ(w->sheet_size(), (SheetSize{1000, 2000}));
    w->export_btn->setFocus();
    settle();
    EXPECT_EQ(w->sheet_size(), SHEET_SIZES[1]);
    EXPECT_TRUE(w->status_lbl->text().isEmpty()) << w->status_lbl->text().toStdString();
    // A size picked from the list applies at once.
    w->sheet_combo->setCurrentIndex(0);
    emit w->sheet_combo->activated(0);
    settle();
    EXPECT_EQ(w->sheet_size(), SHEET_SIZES[0]);
    w->sheet_combo->setCurrentIndex(1);
    emit w->sheet_combo->activated(1);
    settle();
    activate();
    commit({"2000", "300", "1000"});
    // The new 2000 × 300 × 1000 run: 4.600 m², 18 gauge in High Pressure (10.52 kg/m²: 48.39, 55.65), its
    // 4600 × 1000 wrap larger than 1250 × 2500; the 1600 × 1200 wrap fits that sheet.
    const Cells high_1250 = {
        {"24", "0.7", "2", "3.360", "18.95", "21.79", "2", ""},
        {"20", "1.0", "1", "2.800", "22.62", "26.02", "2", "1 piece larger than one sheet"},
        {"18", "1.3", "1", "4.600", "48.39", "55.65", "2", "1 piece larger than one sheet"},
        {"Total", "", "4", "10.760", "89.96", "103.46", "6", "2 pieces larger than one sheet"}};
    EXPECT_EQ(shown(), high_1250);

    dialogs.files.push_back(QString::fromStdString((dir / "list.csv").string()));
    w->export_btn->click();
    settle();
    EXPECT_EQ(read_file(dir / "list.csv"),
              "\xEF\xBB\xBF"
              "Gauge,Thickness (mm),Items,Area (m²),Net Weight (kg),Gross Weight (kg),Sheets 1250 × 2500 "
              "mm,Note\r\n"
              "24,0.7,2,3.360,18.95,21.79,2,\r\n"
              "20,1.0,1,2.800,22.62,26.02,2,1 piece larger than one sheet\r\n"
              "18,1.3,1,4.600,48.39,55.65,2,1 piece larger than one sheet\r\n"
              "Total,,4,10.760,89.96,103.46,6,2 pieces larger than one sheet\r\n");
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().text, "CSV Exported Successfully");
}

TEST_F(Tools, MaterialListOffersInchSheetsForAnInchJob) {
    open_job();
    app->open_material_list();
    settle();
    MaterialWindow* w = app->material_window.data();
    ASSERT_NE(w, nullptr);
    auto offered = [w] {
        QStringList sheets;
        for (int i = 0; i < w->sheet_combo->count(); ++i) {
            sheets << w->sheet_combo->itemText(i);
        }
        return sheets;
    };
    EXPECT_EQ(offered(), (QStringList{"1220 × 2440", "1250 × 2500"}));
    EXPECT_EQ(w->sheet_lbl->text(), "Sheet (mm):");
    activate();
    pick(app->unit_combo, "Inch");
    EXPECT_EQ(offered(),
              (QStringList{"1220 × 2440", "1250 × 2500", "48 × 96 in", "48 × 120 in", "60 × 120 in"}));
    EXPECT_EQ(w->sheet_lbl->text(), "Sheet:");
    w->sheet_combo->setCurrentIndex(3);
    emit w->sheet_combo->activated(3);
    settle();
    EXPECT_EQ(w->sheet_size(), INCH_SHEET_SIZES[1]);
    EXPECT_EQ(w->list_tree->horizontalHeaderItem(6)->text(), "Sheets 48 × 120 in");
    QLineEdit* entry = w->sheet_combo->lineEdit();
    entry->clear();
    QTest::keyClicks(entry, "60x120in");
    QTest::keyClick(entry, Qt::Key_Return);
    settle();
    EXPECT_EQ(w->sheet_size(), INCH_SHEET_SIZES[2]);
    // Back in mm the inch sizes leave the list; the size in use stays.
    activate();
    pick(app->unit_combo, "mm");
    EXPECT_EQ(offered(), (QStringList{"1220 × 2440", "1250 × 2500"}));
    EXPECT_EQ(w->sheet_size(), INCH_SHEET_SIZES[2]);
}

// The material list's total row, its "Totals in" line and the summary labels show the same figures, on
// the example job and on generated ones; a line holding pieces larger than the sheet says so.
TEST_F(Tools, MaterialListTotalsAreTheSummaryLabels) {
    TempDir dir;
    std::vector<std::string> jobs = {kExample.toStdString()};
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        std::string path = (dir / ("job" + std::to_string(seed) + ".sarvik")).string();
        write_file(path, bench::generate_project_text(400, seed));
        jobs.push_back(path);
    }
    open();
    for (const std::string& job : jobs) {
        ASSERT_TRUE(app->load_project_from_path(QString::fromStdString(job), false)) << job;
        settle();
        app->open_material_list();
        settle();
        MaterialWindow* w = app->material_window.data();
        ASSERT_NE(w, nullptr);
        int last = w->list_tree->rowCount() - 1;
        ASSERT_GT(last, 0);
        auto cell = [&](int r, int c) { return w->list_tree->item(r, c)->text(); };
        EXPECT_EQ(cell(last, 0), "Total");
        EXPECT_EQ(app->total_area_lbl->text(), "Total Area: " + cell(last, 3) + " m²") << job;
        EXPECT_EQ(app->total_net_lbl->text(), "Total Net: " + cell(last, 4) + " kg") << job;
        EXPECT_EQ(app->total_gross_lbl->text(), "Total Gross: " + cell(last, 5) + " kg") << job;
        EXPECT_TRUE(w->totals_lbl->text().startsWith("Totals in " + app->pressure_combo->currentText() +
                                                     ": Area " + cell(last, 3) + " m², Net " + cell(last, 4) +
                                                     " kg, Gross " + cell(last, 5) + " kg"))
            << w->totals_lbl->text().toStdString();
        EXPECT_TRUE(cell(last, 7).endsWith(" larger than one sheet")) << job;
        w->close();
    }
}

TEST_F(Tools, MaterialListRefusesOrderQuantitiesOfAFactorNoOrderTakes) {
    // A factor a project file holds but no order can follow: the weights show it, the sheets are refused.
    TempDir dir;
    std::string text = read_file(kExample.toStdString());
    std::size_t at = text.find("\"wastage\": \"15\"");
    ASSERT_NE(at, std::string::npos);
    struct Case {
        const char* factor;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"inf", "Sheets are not worked out: the wastage factor inf % is not a finite number"},
        {"1e300",
         "Sheets are not worked out: the 24 gauge line would need more than 1,000,000,000 sheets of 1220 × "
         "2440 mm"},
    };
    open();
    for (const Case& c : cases) {
        std::string job = text;
        job.replace(at, std::string("\"wastage\": \"15\"").size(),
                    "\"wastage\": \"" + std::string(c.factor) + "\"");
        write_file(dir / "job.sarvik", job);
        ASSERT_TRUE(
            app->load_project_from_path(QString::fromStdString((dir / "job.sarvik").string()), false));
        settle();
        app->open_material_list();
        settle();
        MaterialWindow* w = app->material_window.data();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->status_lbl->text().toStdString(), c.message);
        for (int r = 0; r < w->list_tree->rowCount(); ++r) {
            EXPECT_EQ(w->list_tree->item(r, 6)->text(), "") << c.factor << " row " << r;
        }
        // The weights still follow the factor. (At 1e300 % the labels' binary sum of 300-digit figures
        // keeps only 17 of their digits, so the exact total row is compared with them only for "inf".)
        QString gross = w->list_tree->item(w->list_tree->rowCount() - 1, 5)->text();
        EXPECT_EQ(gross.size() > 300, std::string(c.factor) == "1e300") << gross.toStdString();
        if (std::string(c.factor) == "inf") {
            EXPECT_EQ(gross, "inf");
            EXPECT_EQ(app->total_gross_lbl->text(), "Total Gross: inf kg");
        }
        w->close();
    }
}

TEST_F(Tools, ADroppedProjectLoadsAsLoadProjectDoes) {
    TempDir dir;
    open();
    bool accepted = false;
    write_file(dir / "notes.txt", "x");
    send_drop(app.get(), QString::fromStdString((dir / "notes.txt").string()), &accepted);
    EXPECT_FALSE(accepted);

    // Dropped on an entry, which would otherwise take the file's address as text.
    send_drop(app->tag_entry, kExample, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(app->tag_entry->text(), "AHU-01");
    EXPECT_EQ(app->row_data_storage.size(), 13u);
    EXPECT_EQ(app->project_name->text(), "Riverside Clinic - Level 2");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Success");
    EXPECT_EQ(dialogs.boxes[0].text, "Project Loaded Successfully");

    write_file(dir / "Broken.SARVIK", "{\"rows\": 5}");
    send_drop(app->tree->viewport(), QString::fromStdString((dir / "Broken.SARVIK").string()), &accepted);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].title, "Error");
    EXPECT_TRUE(dialogs.boxes[1].text.startsWith("Failed to load project: "))
        << dialogs.boxes[1].text.toStdString();
    EXPECT_EQ(app->row_data_storage.size(), 13u);
}

// ---- Spreadsheets: rows pasted from one, the table exported as a workbook ----

TEST_F(Tools, PastedRowsAreAddedAsOneStepAndTheRefusedOnesReported) {
    open();
    commit({"500", "300", "1200"});
    pick(app->unit_combo, "Inch");
    ASSERT_EQ(row_count(), 2);
    const auto before = table();
    dialogs.reset();

    paste(
        "Straight Duct\tAHU-02\t20\t12\t48\n"
        "Elbow\tAHU-02\t24\t16\t6\t\t2\n"
        "Offset\tAHU-02\t20\t12\n"
        "End Cap\tAHU-01\t-4\t10\n");
    // Two groups: AHU-01 with its item, AHU-02 with the two pasted, in inches as entered.
    ASSERT_EQ(row_count(), 5);
    EXPECT_EQ(cell(0, 1), "Unit: AHU-01");
    EXPECT_EQ(cell(2, 1), "Unit: AHU-02");
    EXPECT_EQ(cell(3, 1), "Straight Duct");
    EXPECT_EQ(cell(3, 2), "W=20.0 | H=12.0 | L=48.0");
    EXPECT_EQ(cell(4, 1), "Elbow");
    EXPECT_EQ(cell(4, 2), "W=24.0 | H=16.0 | R=6.0 | Angle=90.0 | Vanes=2.0");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "error");
    EXPECT_EQ(dialogs.boxes[0].title, "Paste Rows");
    EXPECT_EQ(dialogs.boxes[0].text,
              "2 rows added, 2 refused:\n"
              "Line 3: Offset takes 4 dimensions (Width, Height, L1, L2), 2 given\n"
              "Line 4: Width \"-4\": a negative value the dimension form refuses");
    // Stored in millimetres, as a commit in inches stores them.
    pick(app->unit_combo, "mm");
    EXPECT_EQ(cell(3, 2), "W=500.0 | H=300.0 | L=1200.0");

    // One undo takes back the unit pick, the next both pasted rows at once.
    key(app.get(), Qt::Key_Z, Qt::ControlModifier);
    key(app.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(table(), before);
    key(app.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(row_count(), 5);
}

TEST_F(Tools, APasteWithNothingToAddSaysWhatTheClipboardShouldHold) {
    open();
    commit({"500", "300", "1200"});
    dialogs.reset();
    paste("Round Duct\tAHU-03\t300\t1000");
    EXPECT_EQ(row_count(), 4);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "information");
    EXPECT_EQ(dialogs.boxes[0].text, "1 row added");

    // Every line refused: nothing changes, and no step is recorded.
    dialogs.reset();
    paste("Elbw\tA\t1\t2\t3");
    EXPECT_EQ(row_count(), 4);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "0 rows added, 1 refused:\nLine 1: no duct type \"Elbw\"");
    key(app.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(row_count(), 2);  // the undo took back the pasted round duct, not a refused paste

    // A long list of refused lines is cut short.
    dialogs.reset();
    QString many;
    for (int i = 0; i < 25; ++i) {
        many += "Elbw\tA\t1\t2\t3\n";
    }
    paste(many);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.count('\n'), 21);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("0 rows added, 25 refused:\nLine 1: "))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.endsWith("\nLine 20: no duct type \"Elbw\"\n… and 5 more"))
        << dialogs.boxes[0].text.toStdString();

    dialogs.reset();
    paste("");
    EXPECT_EQ(row_count(), 2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("The clipboard holds no rows"))
        << dialogs.boxes[0].text.toStdString();
}

TEST_F(Tools, ExportXlsxFromTheTablesMenuWritesTheWorkbook) {
    open();
    commit({"500", "300", "1200"});
    TempDir dir;
    const QString target = QString::fromStdString((dir / "job.xlsx").string());
    dialogs.files.push_back(target);
    right_click_row(1);
    QAction* action = menu_action("Export XLSX…");
    ASSERT_NE(action, nullptr);
    action->trigger();
    settle();
    ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.file_dialogs[0].initial_name, "Sarvik Report.xlsx");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "XLSX Exported Successfully");
    // The workbook holds the table as the CSV export does, read back by readers that are not ours.
    write_file(dir / "job.csv", "");
    dialogs.reset();
    dialogs.files.push_back(QString::fromStdString((dir / "job.csv").string()));
    app->export_csv();
    settle();
    ProcessResult checked = run_process(
        SARVIK_PYTHON3, {SARVIK_CHECK_XLSX, (dir / "job.xlsx").string(), (dir / "job.csv").string(),
                         dir.path().string(), "--heading", "Dimensions (mm)"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

    // Cancelled: nothing written, nothing shown.
    dialogs.reset();
    right_click_row(1);
    QAction* again = menu_action("Export XLSX…");
    ASSERT_NE(again, nullptr);
    again->trigger();
    settle();
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Tools, ALargeTablesWorkbookIsMadeOffTheUiThreadWithTheRowsAsShownAndCancelLeavesTheOldFile) {
    // Every step of a long work waits while `hold` is set, until the test lets it go.
    std::atomic<bool> hold{false};
    std::atomic<int> held{0};
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    AppOptions options;
    options.check_for_updates = false;
    options.long_work_items = 1;
    options.work_step = [&hold, &held, go] {
        if (hold.load()) {
            ++held;
            go.wait();
        }
    };
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
    app->show();
    settle();
    auto wait_until_idle = [this] {
        QElapsedTimer waited;
        waited.start();
        while (app->long_work->busy() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        settle();
        return !app->long_work->busy();
    };
    // Two groups in inches, and a copy appended after the last row since the last rebuild.
    pick(app->unit_combo, "Inch");
    set_tag("AHU-01");
    commit({"20", "12", "48"});
    set_tag("=FAN-2");
    commit({"16", "8.5", "40"});
    click_row(1);
    app->duplicate_selected_row();
    settle();
    ASSERT_EQ(row_count(), 5);
    TempDir dir;
    dialogs.reset();
    dialogs.files.push_back(QString::fromStdString((dir / "job.xlsx").string()));
    app->export_xlsx();
    EXPECT_TRUE(app->long_work->busy());
    EXPECT_EQ(app->long_work->what_lbl->text(), "Exporting XLSX…");
    ASSERT_TRUE(wait_until_idle());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "XLSX Exported Successfully");
    // The CSV of a table this small is written at once from the rows shown.
    dialogs.reset();
    dialogs.files.push_back(QString::fromStdString((dir / "job.csv").string()));
    app->export_csv();
    ASSERT_FALSE(app->long_work->busy());
    ProcessResult checked = run_process(
        SARVIK_PYTHON3, {SARVIK_CHECK_XLSX, (dir / "job.xlsx").string(), (dir / "job.csv").string(),
                         dir.path().string(), "--heading", "Dimensions (Inch)"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

    // Cancelled at its first step: the workbook there stays as it was, nothing beside it, no box.
    TempDir other;
    write_file(other / "old.xlsx", "last week's workbook");
    dialogs.reset();
    dialogs.files.push_back(QString::fromStdString((other / "old.xlsx").string()));
    hold = true;
    app->export_xlsx();
    QElapsedTimer waited;
    waited.start();
    while (held.load() == 0 && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(held.load(), 1);
    app->long_work->cancel_btn->click();
    release.set_value();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(held.load(), 1);  // stopped at the check after its first step
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(read_file(other / "old.xlsx"), "last week's workbook");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(other.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary left beside it
    app.reset();
}

}  // namespace
}  // namespace sarvik::test
