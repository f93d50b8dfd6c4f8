// The window's actions when the memory runs out: every allocation of an action is made to fail in turn,
// and each time the action ends with its one error box, with the job, its table, the undo history and
// every file as they were before it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/failing_allocations.h"
#include "support/temp_dir.h"
#include "ui/gauge_data.h"
#include "ui/material_window.h"
#include "ui/results_model.h"
#include "ui/schedule_window.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

class WindowMemory : public WindowTest {
protected:
    // Two groups, then a factor of 20: an undo and a redo each have a step.
    void open_job() {
        open();
        app->project_name->setText("Tower");
        set_tag("AHU-01");
        commit({"500", "300", "1200"});
        set_tag("AHU-02");
        commit({"1000", "400", "1000"});
        app->wastage_entry->setText("20");
        settle();
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }

    // Everything an action that fails must leave as it was.
    struct Seen {
        RowStore store;
        Value schedule;
        QStringList settings;
        std::vector<std::vector<QString>> table;
        QStringList labels;
        std::size_t undo_steps;
        std::size_t redo_steps;
        std::map<std::string, std::string> files;
        std::optional<std::string> edit_target;
        QStringList schedule_cells;  // the open schedule editor's
        bool operator==(const Seen&) const = default;
    };
    Seen seen() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            files[e.path().filename().string()] = read_file(e.path());
        }
        QStringList schedule_cells;
        if (app->schedule_window != nullptr) {
            for (QTableWidget* t : {app->schedule_window->lp_tree, app->schedule_window->mp_tree,
                                    app->schedule_window->hp_tree}) {
                for (int r = 0; r < t->rowCount(); ++r) {
                    for (int c = 0; c < t->columnCount(); ++c) {
                        schedule_cells << (t->item(r, c) != nullptr ? t->item(r, c)->text() : QString());
                    }
                }
            }
        }
        return {app->row_data_storage,
                GAUGE_DATA,
                {app->project_name->text(), app->pressure_combo->currentText(),
                 app->unit_combo->currentText(), app->wastage_entry->text()},
                table(),
                labels(),
                app->history.undo_steps(),
                app->history.redo_steps(),
                files,
                app->selected_item_id,
                schedule_cells};
    }

    // Runs `action` with its allocations failing in turn (every `step`-th one), each time from the state
    // `prepare` leaves, until a run reaches its end without a failure; returns the number of failed runs.
    // `unarmed` starts the action before the failures are armed: the part of it that is the toolkit's own
    // (a selector changing its item and repainting), which no handler of the window's can catch.
    int fail_in_turn(const std::string& what, const QString& failed, const std::function<void()>& prepare,
                     const std::function<void()>& action, long step = 1,
                     const std::function<void()>& unarmed = {}) {
        int failures = 0;
        for (long n = 0;; n += step) {
            prepare();
            const Seen before = seen();
            dialogs.reset();
            if (unarmed) {
                unarmed();
            }
            fail_allocation(n);
            action();
            const bool hit = allocation_failed();
            settle();
            if (!hit) {
                return failures;
            }
            ++failures;
            EXPECT_EQ(seen(), before) << what << ", allocation " << n;
            // The boxes but for the action's own question (Delete all?).
            std::vector<ShownBox> boxes;
            std::copy_if(dialogs.boxes.begin(), dialogs.boxes.end(), std::back_inserter(boxes),
                         [](const ShownBox& box) { return box.kind != "question"; });
            EXPECT_EQ(boxes.size(), 1u) << what << ", allocation " << n;
            if (boxes.empty()) {
                continue;
            }
            EXPECT_EQ(boxes[0].title, "Error");
            EXPECT_TRUE(boxes[0].text.startsWith(failed) && boxes[0].text.endsWith("the memory ran out"))
                << what << ", allocation " << n << ": " << boxes[0].text.toStdString();
            if (HasFailure()) {
                return failures;  // one account of a fault, not one for each allocation after it
            }
        }
    }

    TempDir dir;
};

TEST_F(WindowMemory, FileActionsLeaveTheJobAndTheFiles) {
    open_job();
    write_file(dir / "job.sarvik", "the old project");
    write_file(dir / "report.csv", "the old report");
    auto answer = [&](const char* name) { return [this, name] { dialogs.files = {path(name)}; }; };

    EXPECT_GT(fail_in_turn("save", "Failed to save project: ", answer("job.sarvik"),
                           [&] { app->save_btn->click(); }),
              10);
    EXPECT_EQ(dialogs.boxes.back().text, "Project Saved Successfully");

    EXPECT_GT(fail_in_turn("export CSV", "Failed to export CSV: ", answer("report.csv"),
                           [&] { app->export_csv_btn->click(); }),
              10);
    EXPECT_EQ(dialogs.boxes.back().text, "CSV Exported Successfully");

    // The report's fonts and pictures make some 1,500 allocations: every seventh fails.
    EXPECT_GT(fail_in_turn(
                  "export PDF", "Failed to export PDF: ",
                  [&] {
                      fs::remove(dir / "report.pdf");
                      dialogs.files = {path("report.pdf")};
                  },
                  [&] { app->export_pdf_btn->click(); }, 7),
              10);
    EXPECT_EQ(dialogs.boxes.back().text, "PDF Exported Successfully");
}

TEST_F(WindowMemory, ALoadPutsBackTheOpenJob) {
    open_job();
    const RowStore open_store = app->row_data_storage;
    // Another job to load: one item in High Pressure, in inches.
    write_file(dir / "other.sarvik",
               R"j({"rows": {"id_x": {"type": "End Cap", "vals": {"Width": 800, "Height": 600}, )j"
               R"j("input_unit": "mm", "tag": "EF-9"}}, "settings": {"project_name": "Other", )j"
               R"j("pressure": "High Pressure", "unit": "Inch", "wastage": 5}})j");
    EXPECT_GT(fail_in_turn(
                  "load", "Failed to load project: ", [&] { dialogs.files = {path("other.sarvik")}; },
                  [&] { app->load_btn->click(); }),
              10);
    EXPECT_EQ(dialogs.boxes.back().text, "Project Loaded Successfully");
    EXPECT_EQ(app->project_name->text(), "Other");
    EXPECT_NE(app->row_data_storage.get(), open_store);
}

TEST_F(WindowMemory, UndoAndRedoPutBackTheJobAndTheHistory) {
    open_job();
    auto newest = [&] {
        while (app->history.can_redo()) {
            app->redo();
        }
    };
    EXPECT_GT(fail_in_turn("undo", "Failed to undo: ", newest, [&] { app->undo(); }), 10);
    EXPECT_EQ(app->wastage_entry->text(), "15");
    auto one_undone = [&] {
        newest();
        app->undo();
    };
    EXPECT_GT(fail_in_turn("redo", "Failed to redo: ", one_undone, [&] { app->redo(); }), 10);
    EXPECT_EQ(app->wastage_entry->text(), "20");
}

TEST_F(WindowMemory, TheMaterialListAndTheCalculation) {
    open_job();
    EXPECT_GT(
        fail_in_turn(
            "calculation", "Failed to show the calculation: ", [] {}, [&] { app->show_calculation(1); }),
        5);
    EXPECT_EQ(dialogs.boxes.back().title, "Calculation");

    app->open_material_list();
    settle();
    ASSERT_NE(app->material_window, nullptr);
    write_file(dir / "list.csv", "the old list");
    EXPECT_GT(fail_in_turn(
                  "material export", "Failed to export CSV: ", [&] { dialogs.files = {path("list.csv")}; },
                  [&] { app->material_window->export_btn->click(); }),
              5);
    EXPECT_EQ(dialogs.boxes.back().text, "CSV Exported Successfully");
}

// Each command that changes the job, from a fresh window with the same job: its failed runs leave the job,
// the table, the history, the edit target and the schedule editor as they were, and the run that ends shows
// what the command does.
TEST_F(WindowMemory, EveryCommandThatChangesTheJobPutsItBack) {
    struct Case {
        const char* what;
        const char* failed;
        std::function<void()> prepare;
        std::function<void()> action;
        std::function<void()> done;     // checks the command's effect once it ran to its end
        std::function<void()> unarmed;  // the toolkit's part of the user's act, before the window's
    };
    auto fill_form = [this] {
        for (const auto& [value, entry] :
             std::vector<std::pair<QString, QLineEdit*>>{{"800", app->entries[0].second},
                                                         {"400", app->entries[1].second},
                                                         {"900", app->entries[2].second}}) {
            entry->setText(value);
        }
    };
    // Item 1 of group AHU-01 (row 0 is the group's header): the edit target.
    auto first_item = [this] {
        app->tree->clearSelection();
        click_row(1);
    };
    // The Low Pressure row of item 1 (458 to 915 mm) remembered in the schedule editor, with a gauge and a
    // weight typed.
    auto schedule_row = [this] {
        if (app->schedule_window == nullptr) {
            app->schedule_btn->click();
        }
        ScheduleWindow* editor = app->schedule_window;
        editor->lp_tree->clearSelection();
        editor->lp_tree->selectRow(1);
        editor->edit_entries["Gauge"]->setText("22");
        editor->edit_entries["Weight (kg/m²)"]->setText("7.5");
    };
    // A selector's pick as the user makes it: the selector shows the item and passes it on (unarmed), then
    // its action runs.
    int picked = -1;
    const std::vector<Case> cases = {
        {"commit",
         "Failed to calculate: ",
         fill_form,
         [this] { app->calc_btn->click(); },
         [this] { EXPECT_EQ(row_count(), 5); },
         {}},
        {"commit into the edit target",
         "Failed to calculate: ",
         [&] {
             first_item();
             app->tag_entry->setText("AHU-01");
             fill_form();
         },
         [this] { app->calc_btn->click(); },
         [this] {
             EXPECT_FALSE(app->selected_item_id);
             EXPECT_EQ(cell(1, 2), "W=800.0 | H=400.0 | L=900.0");
         },
         {}},
        {"duplicate",
         "Failed to duplicate the row: ",
         first_item,
         [this] { app->duplicate_btn->click(); },
         [this] { EXPECT_EQ(row_count(), 5); },
         {}},
        {"delete",
         "Failed to delete the selected rows: ",
         first_item,
         [this] { app->delete_btn->click(); },
         [this] { EXPECT_EQ(row_count(), 2); },
         {}},
        {"clear",
         "Failed to clear the table: ",
         [this] { dialogs.answers = {true}; },
         [this] { app->clear_table_btn->click(); },
         [this] { EXPECT_EQ(row_count(), 0); },
         {}},
        {"pressure",
         "Failed to update the table: ", [&] { picked = app->pressure_combo->findText("High Pressure"); },
         [&] { emit app->pressure_combo->activated(picked); },
         [this] { EXPECT_EQ(app->pressure(), "High Pressure"); },
         [&] { app->pressure_combo->setCurrentIndex(picked); }},
        // With an edit target, which a rebuild that is put back must not drop.
        {"unit", "Failed to update the table: ",
         [&] {
             first_item();
             picked = app->unit_combo->findText("Inch");
         },
         [&] { emit app->unit_combo->activated(picked); },
         [this] {
             EXPECT_EQ(app->unit(), "Inch");
             EXPECT_EQ(app->tree_model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
                       "Dimensions (Inch)");
         },
         [&] { app->unit_combo->setCurrentIndex(picked); }},
        // A typed 5 after the 20: the entry takes the key (unarmed), then tells the window.
        {"factor", "Failed to update the table: ", [] {},
         [this] { emit app->wastage_entry->textChanged(app->wastage_entry->text()); },
         [this] { EXPECT_EQ(app->wastage_text(), "205"); },
         [this] {
             QSignalBlocker quiet(app->wastage_entry);
             QTest::keyClicks(app->wastage_entry, "5");
         }},
        {"schedule edit",
         "Failed to edit the schedule: ",
         schedule_row,
         [this] { app->schedule_window->update_row(); },
         [this] {
             EXPECT_EQ(dialogs.boxes.back().text, "Schedule Sync Completed");
             EXPECT_NE(GAUGE_DATA, default_gauge_schedule());
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        GAUGE_DATA = default_gauge_schedule();
        open_job();
        const std::vector<std::vector<QString>> job_table = table();
        EXPECT_GT(fail_in_turn(c.what, c.failed, c.prepare, c.action, 1, c.unarmed), 10);
        c.done();
        EXPECT_NE(table(), job_table);
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(WindowMemory, AKeystrokeInTheProjectNamePutsTheNameBack) {
    open_job();
    // A typed "s" after "Tower": the entry takes the key (unarmed), then tells the window, as an edited and
    // as a changed text (in the toolkit's order).
    int failures = fail_in_turn(
        "project name", "Failed to change the project name: ", [] {},
        [this] {
            const QString typed = app->project_name->text();
            emit app->project_name->textEdited(typed);
            emit app->project_name->textChanged(typed);
        },
        1,
        [this] {
            QSignalBlocker quiet(app->project_name);
            QTest::keyClicks(app->project_name, "s");
        });
    EXPECT_GT(failures, 2);
    EXPECT_EQ(app->session.settings().project_name, "Towers");
    EXPECT_EQ(app->project_name->text(), "Towers");
}

}  // namespace
}  // namespace sarvik::test
