// Saving and loading projects, the start-up load from the command line, and the two exports, driven
// through the window's buttons with scripted dialogs.
#include <sys/stat.h>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "support/temp_dir.h"
#include "ui/gauge_data.h"
#include "ui/material_window.h"
#include "ui/results_model.h"
#include "ui/schedule_window.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

class ProjectFiles : public WindowTest {
protected:
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
    void two_groups() {
        open();
        app->project_name->setText("Tower Ø1");
        set_tag("AHU-01");
        commit({"500", "300", "1200"});
        set_tag("Ünit-2");
        pick(app->type_combo, "Round Duct");
        commit({"600", "1000"});
        pick(app->type_combo, "Elbow");
        pick(app->unit_combo, "Inch");
        commit({"20", "12", "6", "", "2"});
    }
    TempDir dir;
};

TEST_F(ProjectFiles, SaveThenLoadRestoresTheJob) {
    two_groups();
    auto rows = table();
    RowStore store = app->row_data_storage;
    dialogs.files = {path("job.sarvik")};
    app->save_btn->click();
    ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.file_dialogs[0].type_label, "Sarvik Sheet");
    EXPECT_EQ(dialogs.file_dialogs[0].pattern, "*.sarvik");
    EXPECT_EQ(dialogs.file_dialogs[0].default_suffix, "sarvik");
    EXPECT_EQ(dialogs.file_dialogs[0].initial_name, "Sarvik Sheet Tower Ø1.sarvik");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Project Saved Successfully");

    dialogs.answers = {true};
    app->clear_table_btn->click();
    pick(app->pressure_combo, "High Pressure");
    pick(app->unit_combo, "mm");
    app->project_name->setText("other");
    app->wastage_entry->setText("3");
    dialogs.reset();
    dialogs.files = {path("job.sarvik")};
    app->load_btn->click();
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Success");
    EXPECT_EQ(dialogs.boxes[0].text, "Project Loaded Successfully");
    EXPECT_EQ(app->row_data_storage, store);
    EXPECT_EQ(table(), rows);
    EXPECT_EQ(app->project_name->text(), "Tower Ø1");
    EXPECT_EQ(app->pressure_combo->currentText(), "Low Pressure");
    EXPECT_EQ(app->unit_combo->currentText(), "Inch");
    EXPECT_EQ(app->wastage_entry->text(), "15");
    // The form keeps the labels it had: the load sets the unit selector without rebuilding the form.
    EXPECT_EQ(app->entries.front().first, "Width");
    EXPECT_EQ(app->tree_model->heading(2), "Dimensions (Inch)");
}

TEST_F(ProjectFiles, CancelledDialogsChangeNothing) {
    two_groups();
    auto rows = table();
    app->save_btn->click();
    app->load_btn->click();
    app->export_csv_btn->click();
    app->export_pdf_btn->click();
    EXPECT_EQ(dialogs.file_dialogs.size(), 4u);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(table(), rows);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ProjectFiles, AFailedLoadLeavesTheJobAsItWas) {
    two_groups();
    auto rows = table();
    RowStore store = app->row_data_storage;
    QStringList totals = labels();
    // A schedule without the class the job uses, a record without "vals", and plain garbage.
    write_file(dir / "no_class.sarvik",
               R"({"rows": {"id_a": {"type": "End Cap", "vals": {"Width": 1.0, "Height": 1.0}}},)"
               R"( "schedule": {"Medium Pressure": []}, "settings": {"pressure": "Low Pressure"}})");
    write_file(dir / "no_vals.sarvik", R"({"rows": {"id_a": {"type": "End Cap"}}})");
    write_file(dir / "garbage.sarvik", "{\"rows\": [");
    for (const char* name : {"no_class.sarvik", "no_vals.sarvik", "garbage.sarvik", "missing.sarvik"}) {
        dialogs.reset();
        dialogs.files = {path(name)};
        app->load_btn->click();
        settle();
        ASSERT_EQ(dialogs.boxes.size(), 1u) << name;
        EXPECT_EQ(dialogs.boxes[0].title, "Error");
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Failed to load project: ")) << name;
        EXPECT_GT(dialogs.boxes[0].text.size(), 30) << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(app->row_data_storage, store) << name;
        EXPECT_EQ(GAUGE_DATA, default_gauge_schedule()) << name;
        EXPECT_EQ(table(), rows) << name;
        EXPECT_EQ(labels(), totals) << name;
        EXPECT_EQ(app->project_name->text(), "Tower Ø1");
    }
}

TEST_F(ProjectFiles, ALoadRefreshesAnOpenEditorAndKeepsAnEmptyFactor) {
    write_file(dir / "edited.sarvik",
               R"({"rows": {}, "schedule": {"Low Pressure": [[0.0, 500.0, "28", 0.4, 3.5]],)"
               R"( "Medium Pressure": [], "High Pressure": []}, "settings": {"project_name": "",)"
               R"( "pressure": "Low Pressure", "unit": "mm", "wastage": ""}})");
    open();
    app->open_schedule();
    app->load_project_from_path(path("edited.sarvik"), false);
    ASSERT_EQ(app->schedule_window->lp_tree->rowCount(), 1);
    EXPECT_EQ(app->schedule_window->lp_tree->item(0, 1)->text(), "500.0");
    EXPECT_EQ(app->wastage_entry->text(), "");
    EXPECT_EQ(app->project_name->text(), "");
    EXPECT_EQ(labels(), (QStringList{"Total Area: 0.000 m²", "Total Net: 0.00 kg", "Total Gross: 0.00 kg"}));
    commit({"400", "400", "1000"});  // priced from the loaded row, with the 15 % fallback
    EXPECT_EQ(cell(1, 4), "28");
    EXPECT_EQ(cell(1, 7), "6.44");
}

TEST_F(ProjectFiles, AnOpenEditorMustBeAbleToShowTheLoadedSchedule) {
    write_file(dir / "low_only.sarvik",
               R"({"rows": {"id_a": {"type": "End Cap", "vals": {"Width": 500.0, "Height": 300.0}}},)"
               R"( "schedule": {"Low Pressure": [[0, 9999, "26", 0.5, 4.42]]}})");
    open();
    commit({"500", "300", "1200"});
    RowStore store = app->row_data_storage;
    app->open_schedule();
    EXPECT_FALSE(app->load_project_from_path(path("low_only.sarvik"), false));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to load project: the gauge schedule has no \"Medium Pressure\" class");
    EXPECT_EQ(app->row_data_storage, store);
    EXPECT_EQ(GAUGE_DATA, default_gauge_schedule());
    EXPECT_EQ(app->schedule_window->mp_tree->rowCount(), 6);

    // Without the editor the job loads; a class it lacks cannot be picked, so it cannot be saved either.
    app->schedule_window->close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogs.reset();
    ASSERT_TRUE(app->load_project_from_path(path("low_only.sarvik"), false));
    pick(app->pressure_combo, "High Pressure");
    EXPECT_EQ(app->pressure_combo->currentText(), "Low Pressure");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Failed to update the table: "));
}

TEST_F(ProjectFiles, AFactorTheFileBringsStandsAndLaterEditsAreStillChecked) {
    write_file(dir / "odd_factor.sarvik", R"({"settings": {"wastage": "15%"}})");
    open();
    ASSERT_TRUE(app->load_project_from_path(path("odd_factor.sarvik"), false));
    EXPECT_EQ(app->wastage_entry->text(), "15%");
    app->wastage_entry->setFocus();
    app->wastage_entry->end(false);
    QTest::keyClicks(app->wastage_entry, "x-");
    EXPECT_EQ(app->wastage_entry->text(), "15%");
    QTest::keyClick(app->wastage_entry, Qt::Key_Backspace);  // "15" is a number: accepted
    EXPECT_EQ(app->wastage_entry->text(), "15");
    QTest::keyClicks(app->wastage_entry, "%");
    EXPECT_EQ(app->wastage_entry->text(), "15");
}

TEST_F(ProjectFiles, TheFirstArgumentOpensItsProjectAfterStartUp) {
    write_file(dir / "JOB.SARVIK", R"({"rows": {"id_x": {"type": "End Cap", "vals": {"Width": 500.0,)"
                                   R"( "Height": 300.0}, "input_unit": "mm", "tag": "T"}}})");
    write_file(dir / "job.txt", "{}");
    open({"sarvik", path("job.txt")});
    QTest::qWait(150);
    EXPECT_EQ(row_count(), 0);
    open({"sarvik", path("nothing.sarvik"), path("JOB.SARVIK")});  // only the first argument counts
    QTest::qWait(150);
    EXPECT_EQ(row_count(), 0);
    AppOptions quiet;
    quiet.check_for_updates = false;
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik", path("JOB.SARVIK")}, quiet);
    EXPECT_EQ(row_count(), 0);  // the load waits for the event loop
    QTest::qWait(150);
    ASSERT_EQ(row_count(), 2);
    EXPECT_EQ(cell(0, 1), "Unit: T");
    EXPECT_EQ(app->project_name->text(), "New Project");
    EXPECT_EQ(app->wastage_entry->text(), "10");
    EXPECT_TRUE(dialogs.boxes.empty());  // no success box for the start-up load

    write_file(dir / "bad.sarvik", "[1, 2]");
    open({"sarvik", path("bad.sarvik")});
    QTest::qWait(150);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Failed to auto-load project: "));
}

// The job the window opened with is the bottom of its history: undoing every change after it brings it
// back, and one more undo leaves it standing, not an empty window.
TEST_F(ProjectFiles, TheStartUpProjectIsTheBottomOfTheUndoHistory) {
    write_file(dir / "start.sarvik", R"({"rows": {"id_x": {"type": "End Cap", "vals": {"Width": 500.0,)"
                                     R"( "Height": 300.0}, "input_unit": "mm", "tag": "T"}},)"
                                     R"( "settings": {"project_name": "Opened", "wastage": "12"}})");
    open({"sarvik", path("start.sarvik")});
    QTest::qWait(150);
    ASSERT_EQ(row_count(), 2);
    EXPECT_FALSE(app->history.can_undo());
    set_tag("T");
    pick(app->type_combo, "End Cap");
    commit({"400", "200"});
    ASSERT_EQ(row_count(), 3);
    QTest::keyClick(app.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(app.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(row_count(), 2);
    EXPECT_EQ(cell(1, 2), "W=500.0 | H=300.0");
    EXPECT_EQ(app->project_name->text(), "Opened");
    EXPECT_EQ(app->wastage_entry->text(), "12");
    EXPECT_EQ(app->row_data_storage.size(), 1u);
    QTest::keyClick(app.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(row_count(), 3);
}

// A window that has priced nothing yet still reports its empty job.
TEST_F(ProjectFiles, AFreshWindowExportsTheEmptyJob) {
    open();
    dialogs.files = {path("empty.pdf")};
    app->export_pdf_btn->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "PDF Exported Successfully");
    EXPECT_GT(std::filesystem::file_size(dir / "empty.pdf"), 0u);
}

TEST_F(ProjectFiles, AFailedSaveIsReportedAndLeavesTheOldFile) {
    two_groups();
    std::filesystem::create_directory(dir / "folder.sarvik");
    dialogs.files = {path("folder.sarvik")};
    app->save_btn->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Failed to save project: "));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.sarvik"));
    // Nothing but the folder that was already there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(ProjectFiles, ExportsWriteWhatTheWindowShows) {
    two_groups();
    dialogs.files = {path("report.csv")};
    app->export_csv_btn->click();
    EXPECT_EQ(dialogs.file_dialogs.back().initial_name, "Sarvik Report.csv");
    EXPECT_EQ(dialogs.file_dialogs.back().default_suffix, "csv");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "CSV Exported Successfully");
    // Worked by hand: the job's inch is 25 mm; the elbow's arc is 90° of π over the centre line at
    // 150 + 500 / 2 mm (628.319 mm), its area (2 × (500 + 300) + 2 vanes × 300) × arc; all three items
    // take 24 gauge (5.64 kg/m²) in Low Pressure, gross 15 % over net.
    EXPECT_EQ(
        read_file(dir / "report.csv"),
        "\xEF\xBB\xBF#,Type,Dimensions (mm),Area (m²),Gauge,Thk (mm),Net Weight (kg),Gross Weight (kg)\r\n"
        ",Unit: AHU-01,SUBTOTALS >>,1.920,,,10.83,12.45\r\n"
        "1,Straight Duct,W=20.0 | H=12.0 | L=48.0,1.920,24,0.7,10.83,12.45\r\n"
        ",Unit: Ünit-2,SUBTOTALS >>,3.267,,,18.43,21.19\r\n"
        "2,Round Duct,Ø 24.0 | L=40.0,1.885,24,0.7,10.63,12.23\r\n"
        "3,Elbow,W=20.0 | H=12.0 | R=6.0 | Angle=90.0 | Vanes=2.0,1.382,24,0.7,7.80,8.97\r\n");

    dialogs.reset();
    dialogs.files = {path("report.pdf")};
    app->export_pdf_btn->click();
    EXPECT_EQ(dialogs.file_dialogs.back().initial_name, "Sarvik Report Tower Ø1.pdf");
    EXPECT_EQ(dialogs.file_dialogs.back().type_label, "PDF files");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "PDF Exported Successfully");
    EXPECT_EQ(read_file(dir / "report.pdf").substr(0, 5), "%PDF-");

    dialogs.reset();
    std::filesystem::create_directory(dir / "taken.csv");
    dialogs.files = {path("taken.csv")};
    app->export_csv_btn->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Failed to export CSV: "));
}

// Every write of the window refuses a FIFO (or any node that is not a regular file) and leaves it.
TEST_F(ProjectFiles, AWriteOverAFifoIsRefusedAndKeepsTheFifo) {
    two_groups();
    ASSERT_EQ(::mkfifo((dir / "out").c_str(), 0644), 0);
    app->open_material_list();
    settle();
    ASSERT_NE(app->material_window, nullptr);
    const std::vector<std::pair<QPushButton*, QString>> writes = {
        {app->save_btn, "Failed to save project: "},
        {app->export_csv_btn, "Failed to export CSV: "},
        {app->export_pdf_btn, "Failed to export PDF: "},
        {app->material_window->export_btn, "Failed to export CSV: "},
    };
    for (const auto& [button, failed] : writes) {
        dialogs.reset();
        dialogs.files = {path("out")};
        button->click();
        settle();
        ASSERT_EQ(dialogs.boxes.size(), 1u) << failed.toStdString();
        EXPECT_EQ(dialogs.boxes[0].title, "Error");
        EXPECT_EQ(dialogs.boxes[0].text, failed + path("out") + " is not a regular file");
        EXPECT_EQ(std::filesystem::symlink_status(dir / "out").type(), std::filesystem::file_type::fifo);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace sarvik::test
