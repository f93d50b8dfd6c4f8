// The Rates and Bid Summary windows on the job worked by hand: the bid as the table shows it, live as the
// job and its rates change, each change of the rates an undo step, the cost lines of the calculation, and
// the exports.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "bench/support/job_generator.h"
#include "support/pdf_test_support.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "ui/bid_window.h"
#include "ui/rates_window.h"
#include "ui/results_model.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

const QString kHandWorked = QString(SARVIK_FIXTURES) + "/hand_worked_bid.sarvik";
const QString kExampleRates = QString(SARVIK_EXAMPLES) + "/example-rates.sarvik-rates";

// The bid of the job worked by hand in tests/cli/bid_command_test.cpp, every line computed there.
const std::vector<std::vector<QString>> kHandTable = {
    {"AHU-01", "51.48", "157.08", "1.07", "72.76", "0.94", "86.48", "12.59", "81.20", "410.11", "", "", "",
     ""},
    {"AHU-02", "17.51", "54.28", "0.57", "38.76", "0.62", "57.04", "9.05", "26.33", "185.46", "", "", "", ""},
    {"Job", "68.99", "211.36", "1.64", "111.52", "1.56", "143.52", "21.64", "107.53", "595.57", "71.47",
     "53.36", "23.84", "744.24"},
};

class BidWindows : public WindowTest {
protected:
    void open_job() {
        open();
        ASSERT_TRUE(app->load_project_from_path(kHandWorked, false));
        settle();
        dialogs.reset();
        QApplication::setActiveWindow(app.get());
        settle();
    }
    std::vector<std::vector<QString>> shown(const QTableWidget* t) const {
        std::vector<std::vector<QString>> out;
        for (int r = 0; r < t->rowCount(); ++r) {
            std::vector<QString> row;
            for (int c = 0; c < t->columnCount(); ++c) {
                row.push_back(t->item(r, c) != nullptr ? t->item(r, c)->text() : QString());
            }
            out.push_back(row);
        }
        return out;
    }
    // Types into an entry of the Rates window and leaves it, as the user does.
    static void enter(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};

TEST_F(BidWindows, TheSummaryShowsTheHandWorkedBidAndFollowsTheRates) {
    open_job();
    EXPECT_TRUE(app->bid_total_lbl->isVisible());
    EXPECT_EQ(app->bid_total_lbl->text(), "Bid Total: 744.24 USD");
    QTest::keyClick(app.get(), Qt::Key_B, Qt::ControlModifier);
    settle();
    BidWindow* w = app->bid_window.data();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Bid Summary");
    EXPECT_EQ(shown(w->bid_tree), kHandTable);
    QStringList headings;
    for (int c = 0; c < w->bid_tree->columnCount(); ++c) {
        headings << w->bid_tree->horizontalHeaderItem(c)->text();
    }
    EXPECT_EQ(headings.join(","),
              "Unit,Material (kg),Material,Fabrication (h),Fabrication,Installation (h),"
              "Installation,Accessories,Insulation,Subtotal,Overhead,Profit,Tax,Total");

    // The Rates window (Ctrl+R): a shop rate of 100 gives fabrication 0.90 + 0.17 + 0.57 h at 100 = 164.00,
    // subtotal 648.05, overhead 77.766 → 77.77, profit 725.82 × 8 % = 58.0656 → 58.07, tax 23.84 as before,
    // total 807.73.
    QApplication::setActiveWindow(app.get());
    QTest::keyClick(app.get(), Qt::Key_R, Qt::ControlModifier);
    settle();
    RatesWindow* r = app->rates_window.data();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shop_entry->text(), "68");
    const std::size_t steps = app->history.undo_steps();
    enter(r->shop_entry, "100");
    settle();
    ASSERT_NE(app->session.rates(), nullptr);
    EXPECT_EQ(app->session.rates()->rates().shop_rate, ExactDecimal(100));
    EXPECT_EQ(app->history.undo_steps(), steps + 1);
    EXPECT_EQ(shown(w->bid_tree).back(),
              (std::vector<QString>{"Job", "68.99", "211.36", "1.64", "164.00", "1.56", "143.52", "21.64",
                                    "107.53", "648.05", "77.77", "58.07", "23.84", "807.73"}));
    EXPECT_EQ(app->bid_total_lbl->text(), "Bid Total: 807.73 USD");
    // Leaving the entry again changes nothing: no step.
    enter(r->shop_entry, "100");
    EXPECT_EQ(app->history.undo_steps(), steps + 1);

    // Ctrl+Z in the main window takes the rate back, in every view.
    QApplication::setActiveWindow(app.get());
    app->setFocus();
    QTest::keyClick(app.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(app->session.rates()->rates().shop_rate, ExactDecimal(68));
    EXPECT_EQ(r->shop_entry->text(), "68");
    EXPECT_EQ(shown(w->bid_tree), kHandTable);

    // The job changes: a factor of 0 gives other gross weights, and the summary follows at once.
    app->wastage_entry->setFocus();
    app->wastage_entry->selectAll();
    QTest::keyClicks(app->wastage_entry, "0");
    settle();
    EXPECT_EQ(shown(w->bid_tree).back()[1], "59.99");  // the net weights, 43.63 + 1.13 + 15.23
    EXPECT_NE(shown(w->bid_tree).back()[13], "744.24");

    // Without rates there is no bid: the summary says so and the total leaves the summary bar.
    r->remove_btn->click();
    settle();
    EXPECT_EQ(app->session.rates(), nullptr);
    EXPECT_EQ(w->bid_tree->rowCount(), 0);
    EXPECT_FALSE(w->export_csv_btn->isEnabled());
    EXPECT_FALSE(app->bid_total_lbl->isVisible());
    EXPECT_TRUE(w->status_lbl->text().startsWith("The job has no rates"))
        << w->status_lbl->text().toStdString();
}

TEST_F(BidWindows, ARateThatIsNoNumberIsRefusedByNameAndTheJobKeepsItsRates) {
    open_job();
    app->open_rates();
    RatesWindow* r = app->rates_window.data();
    ASSERT_NE(r, nullptr);
    const std::size_t steps = app->history.undo_steps();
    // Typed keys that make no number text of zero or more are refused, as in the dimension form.
    enter(r->field_entry, "-5");
    EXPECT_EQ(r->field_entry->text(), "5");
    settle();
    EXPECT_EQ(app->session.rates()->rates().field_rate, ExactDecimal(5));
    EXPECT_EQ(app->history.undo_steps(), steps + 1);

    // A cell of the labour table set to text that is no number (as a paste would): refused by its path.
    int elbow = -1;
    for (int row = 0; row < r->labour_tree->rowCount(); ++row) {
        if (r->labour_tree->item(row, 0)->text() == "Elbow") {
            elbow = row;
        }
    }
    ASSERT_GE(elbow, 0);
    dialogs.reset();
    r->labour_tree->item(elbow, 2)->setText("1e999");
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].text, "rates: labour.by_type.Elbow.fab_per_m2 must be a number ≥ 0");
    EXPECT_EQ(r->labour_tree->item(elbow, 2)->text(), "");  // the job's rates shown again
    EXPECT_EQ(app->history.undo_steps(), steps + 1);
    EXPECT_EQ(app->session.rates()->rates().labour("Elbow"), nullptr);

    int ahu01 = -1;
    for (int row = 0; row < r->insulation_tree->rowCount(); ++row) {
        if (r->insulation_tree->item(row, 0)->text() == "AHU-01") {
            ahu01 = row;
        }
    }
    ASSERT_GE(ahu01, 0);
    EXPECT_EQ(r->insulation_tree->item(ahu01, 1)->text(), "liner");
    dialogs.reset();
    r->insulation_tree->item(ahu01, 1)->setText("foam");
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "rates: insulation.by_tag.AHU-01.kind must be \"wrap\" or \"liner\"");
    EXPECT_EQ(r->insulation_tree->item(ahu01, 1)->text(), "liner");
}

TEST_F(BidWindows, ShowCalculationAndTheTooltipEndWithTheCosts) {
    open_job();
    // Row 1 is item 1, under the header of AHU-01.
    const QString tip = app->tree_model->index(1, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(
        tip.endsWith("Material: 50.18 kg × 3.05 /kg (gauge 20) = 153.049 → 153.05\n"
                     "Fabrication: 0.25 h + 0.12 h/m² × 5.400 m² = 0.898 h → 0.90 h; 0.90 h × 68 /h = 61.20\n"
                     "Installation: 0.4 h + 0.08 h/m² × 5.400 m² = 0.832 h → 0.83 h; 0.83 h × 92 /h = 76.36\n"
                     "Accessories: 0 + 0.85 /m² × 5.400 m² + 4.5 /m × 1.5 m = 11.34"))
        << tip.toStdString();
    app->show_calculation(0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(
        dialogs.boxes[0].text.endsWith("Insulation (liner): 5.600 m² × 14.5 /m² = 81.20\n"
                                       "Subtotal: 157.08 + 72.76 + 86.48 + 12.59 + 81.20 = 410.11"))
        << dialogs.boxes[0].text.toStdString();
}

TEST_F(BidWindows, ExportsAndARatesFileInAndOut) {
    TempDir dir;
    open_job();
    app->open_bid_summary();
    BidWindow* w = app->bid_window.data();
    ASSERT_NE(w, nullptr);
    dialogs.files.push_back(QString::fromStdString((dir / "bid.csv").string()));
    w->export_csv_btn->click();
    std::string csv =
        "\xEF\xBB\xBFUnit,Material (kg),Material,Fabrication (h),Fabrication,Installation (h),"
        "Installation,Accessories,Insulation,Subtotal,Overhead,Profit,Tax,Total\r\n";
    for (const auto& row : kHandTable) {
        QStringList cells;
        for (const QString& c : row) {
            cells << c;
        }
        csv += cells.join(",").toStdString() + "\r\n";
    }
    EXPECT_EQ(read_file(dir / "bid.csv"), csv);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().text, "CSV Exported Successfully");

    dialogs.files.push_back(QString::fromStdString((dir / "bid.pdf").string()));
    w->export_pdf_btn->click();
    EXPECT_EQ(dialogs.file_dialogs.back().initial_name, "Sarvik Bid Hand Worked.pdf");
    EXPECT_EQ(dialogs.boxes.back().text, "PDF Exported Successfully");
    const std::string text = pdftotext_layout(dir / "bid.pdf");
    EXPECT_NE(text.find("Project : Hand Worked"), std::string::npos) << text;
    EXPECT_NE(text.find("744.24"), std::string::npos) << text;
    EXPECT_NE(text.find("Amount (USD)"), std::string::npos) << text;

    // Import Rates… takes a rates file as a whole and keeps it as read: Export Rates… and Save Project
    // write its text back unchanged.
    app->open_rates();
    RatesWindow* r = app->rates_window.data();
    ASSERT_NE(r, nullptr);
    dialogs.files.push_back(kExampleRates);
    r->import_btn->click();
    EXPECT_EQ(dialogs.boxes.back().text, "Rates Imported Successfully");
    EXPECT_EQ(r->default_entry->text(), "3.1");
    dialogs.files.push_back(QString::fromStdString((dir / "out.sarvik-rates").string()));
    r->export_btn->click();
    std::string example = read_file(fs::path(kExampleRates.toStdString()));
    while (!example.empty() && example.back() == '\n') {
        example.pop_back();
    }
    EXPECT_EQ(read_file(dir / "out.sarvik-rates"), example);
    dialogs.files.push_back(QString::fromStdString((dir / "job.sarvik").string()));
    app->save_project();
    const std::string saved = read_file(dir / "job.sarvik");
    EXPECT_TRUE(saved.ends_with(", \"estimate\": " + example + "}")) << saved.substr(saved.size() - 200);

    // A rates file with a fault is refused by its member, and the job keeps its rates.
    write_file(dir / "bad.sarvik-rates", R"({"labour": {"shop_rate": -68}})");
    dialogs.files.push_back(QString::fromStdString((dir / "bad.sarvik-rates").string()));
    r->import_btn->click();
    EXPECT_EQ(dialogs.boxes.back().text,
              "Failed to load rates: rates: labour.shop_rate must be a number ≥ 0");
    EXPECT_EQ(app->session.rates()->value().find("note")->as_string().substr(0, 14), "Example values");
}

// Generated jobs with the example rates and with other rates: the Bid Summary shows, cell for cell, what
// sarvik-cli bid writes as CSV.
TEST_F(BidWindows, TheSummaryAgreesWithSarvikCliOnGeneratedJobs) {
    TempDir dir;
    const std::string example = read_file(fs::path(kExampleRates.toStdString()));
    const std::string other =
        R"({"currency": "EUR", "material_per_kg": {"default": 2.875, "by_gauge": {"24": 3.0625}},)"
        R"( "labour": {"shop_rate": 71.5, "field_rate": 88.25, "by_type": {"Round Duct":)"
        R"( {"fab_per_piece": 0.333, "fab_per_m2": 0.0625, "install_per_piece": 0.125,)"
        R"( "install_per_m2": 0.045}}}, "insulation": {"by_tag": {"AHU-01": {"per_m2": 11.115}}},)"
        R"( "markup": {"overhead_pct": 12.5, "profit_pct": 7.25, "tax_pct": 8.875}})";
    open();
    for (std::uint64_t seed : {3, 4}) {
        std::string project = bench::generate_project_text(120 + 30 * seed, seed);
        project.insert(project.size() - 1, ", \"estimate\": " + (seed == 3 ? example : other));
        const fs::path job = dir / ("job" + std::to_string(seed) + ".sarvik");
        write_file(job, project);
        ASSERT_TRUE(app->load_project_from_path(QString::fromStdString(job.string()), false));
        settle();
        app->open_bid_summary();
        BidWindow* w = app->bid_window.data();
        ASSERT_NE(w, nullptr);
        ProcessResult cli = run_process(SARVIK_CLI, {"bid", job.string(), "--format", "csv"});
        ASSERT_EQ(cli.status, 0) << cli.err;
        std::vector<std::vector<QString>> expected;
        QStringList lines =
            QString::fromStdString(cli.out).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3);
        for (int i = 1; i < lines.size(); ++i) {  // after the heading line; no field here holds a comma
            std::vector<QString> row;
            for (const QString& cell : lines[i].split(',')) {
                row.push_back(cell);
            }
            expected.push_back(row);
        }
        EXPECT_EQ(shown(w->bid_tree), expected) << seed;
        EXPECT_EQ(app->bid_total_lbl->text().section(' ', 2, 2), expected.back().back());
    }
}

}  // namespace
}  // namespace sarvik::test
