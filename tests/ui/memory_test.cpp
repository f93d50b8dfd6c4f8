// The window's actions when the memory runs out: every allocation of an action is made to fail in turn,
// and each time the action ends with its one error box, with the job, its table, the undo history and
// every file as they were before it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/failing_allocations.h"
#include "support/temp_dir.h"
#include "ui/gauge_data.h"
#include "ui/material_window.h"
#include "ui/results_model.h"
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
        bool operator==(const Seen&) const = default;
    };
    Seen seen() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            files[e.path().filename().string()] = read_file(e.path());
        }
        return {app->row_data_storage,
                GAUGE_DATA,
                {app->project_name->text(), app->pressure_combo->currentText(),
                 app->unit_combo->currentText(), app->wastage_entry->text()},
                table(),
                labels(),
                app->history.undo_steps(),
                app->history.redo_steps(),
                files};
    }

    // Runs `action` with its allocations failing in turn (every `step`-th one), each time from the state
    // `prepare` leaves, until a run reaches its end without a failure; returns the number of failed runs.
    int fail_in_turn(const std::string& what, const QString& failed, const std::function<void()>& prepare,
                     const std::function<void()>& action, long step = 1) {
        int failures = 0;
        for (long n = 0;; n += step) {
            prepare();
            const Seen before = seen();
            dialogs.reset();
            fail_allocation(n);
            action();
            const bool hit = allocation_failed();
            settle();
            if (!hit) {
                return failures;
            }
            ++failures;
            EXPECT_EQ(seen(), before) << what << ", allocation " << n;
            EXPECT_EQ(dialogs.boxes.size(), 1u) << what << ", allocation " << n;
            if (dialogs.boxes.empty()) {
                continue;
            }
            EXPECT_EQ(dialogs.boxes[0].title, "Error");
            EXPECT_TRUE(dialogs.boxes[0].text.startsWith(failed) &&
                        dialogs.boxes[0].text.endsWith("the memory ran out"))
                << what << ", allocation " << n << ": " << dialogs.boxes[0].text.toStdString();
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

}  // namespace
}  // namespace sarvik::test
