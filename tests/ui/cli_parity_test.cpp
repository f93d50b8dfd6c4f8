// The window and sarvik-cli give the same bytes for the same project and settings.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

using CliParity = WindowTest;

// Both sides start from this one project: the window loads it by path, and the table command gets
// the same path as an argument.
const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

TEST_F(CliParity, TheCompanionWritesWhatTheWindowExports) {
    TempDir dir;
    open();
    ASSERT_TRUE(app->load_project_from_path(QString::fromStdString(kExample), false));
    pick(app->unit_combo, "Inch");
    app->wastage_entry->setText("12.5");
    // Listed in the order of the clicks below: the CSV export first, then the project save.
    dialogs.files = {QString::fromStdString((dir / "window.csv").string()),
                     QString::fromStdString((dir / "window.sarvik").string())};
    app->export_csv_btn->click();
    app->save_btn->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.boxes[0].text.toStdString();

    // The unit and wastage repeat what was set in the window, since the command is given only the
    // untouched example.
    ProcessResult table = run_process(SARVIK_CLI, {"table", kExample, "--unit", "Inch", "--wastage", "12.5"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out, read_file(dir / "window.csv"));

    // The input is the file the window has just saved, and no settings are passed.
    ProcessResult resave =
        run_process(SARVIK_CLI, {"resave", (dir / "window.sarvik").string(), (dir / "cli.sarvik").string()});
    ASSERT_EQ(resave.status, 0) << resave.err;
    EXPECT_EQ(read_file(dir / "cli.sarvik"), read_file(dir / "window.sarvik"));
}

}  // namespace
}  // namespace sarvik::test
