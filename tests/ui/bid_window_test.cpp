// The Rates and Bid Summary windows on the job worked by hand: the bid as the table shows it, live as the
// job and its rates change, each change of the rates an undo step, the cost lines of the calculation, and
// the exports.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/job_generator.h"
#include "common/json.h"
#include "support/pdf_test_support.h"
#include "support/random_rates.h"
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

// From the keyboard alone: Tab reaches every rate and button, a tab page by its letter, Ctrl+Z and Ctrl+Y in
// either window take a rate's change back and forward, Escape closes them.
TEST_F(BidWindows, BothWindowsWorkFromTheKeyboard) {
    open_job();
    QTest::keyClick(app.get(), Qt::Key_R, Qt::ControlModifier);
    settle();
    RatesWindow* r = app->rates_window.data();
    ASSERT_NE(r, nullptr);
    QApplication::setActiveWindow(r);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), r->currency_entry);
    std::vector<QWidget*> reached;
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    for (QWidget* w : std::vector<QWidget*>{r->import_btn, r->export_btn, r->remove_btn, r->tabs->tabBar(),
                                            r->default_entry, r->gauge_tree}) {
        EXPECT_NE(std::find(reached.begin(), reached.end(), w), reached.end())
            << w->accessibleName().toStdString();
    }
    // Alt+K opens the markup page; its entries are reached by their labels' letters.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(r->tabs->currentIndex(), 4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), r->profit_entry);
    // Profit 10 %: (595.57 + 71.47) × 10 % = 66.704 → 66.70, total 595.57 + 71.47 + 66.70 + 23.84 = 757.58.
    enter(r->profit_entry, "10");
    settle();
    EXPECT_EQ(app->bid_total_lbl->text(), "Bid Total: 757.58 USD");
    r->labour_tree->setFocus();
    QTest::keyClick(r->labour_tree, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(app->bid_total_lbl->text(), "Bid Total: 744.24 USD");
    EXPECT_EQ(r->profit_entry->text(), "8");
    QTest::keyClick(r->labour_tree, Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(r->profit_entry->text(), "10");

    // Ctrl+B in the Rates window shows the bid.
    QTest::keyClick(r->labour_tree, Qt::Key_B, Qt::ControlModifier);
    settle();
    BidWindow* w = app->bid_window.data();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    QApplication::setActiveWindow(w);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->bid_tree);
    QTest::keyClick(w->bid_tree, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->export_csv_btn);
    QTest::keyClick(w->export_csv_btn, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->export_pdf_btn);
    QTest::keyClick(w->export_pdf_btn, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();  // nothing to take forward: the total stays
    EXPECT_EQ(shown(w->bid_tree).back()[13], "757.58");
    QTest::keyClick(w->export_pdf_btn, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shown(w->bid_tree), kHandTable);
    QTest::keyClick(w->export_pdf_btn, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    QApplication::setActiveWindow(r);
    r->labour_tree->setFocus();
    QTest::keyClick(r->labour_tree, Qt::Key_Escape);
    EXPECT_FALSE(r->isVisible());
}

// Also run on 1280 x 688 and 1066 x 768 screens (see CMakeLists.txt): both windows fit the screen with every
// control in view and whole, and the summary bar keeps the bid's total and its two buttons in a row.
using BidLayout = BidWindows;

TEST_F(BidLayout, BothWindowsAndTheSummaryBarFitTheScreen) {
    open_job();
    app->open_rates();
    app->open_bid_summary();
    settle();
    for (QWidget* window : std::vector<QWidget*>{app->rates_window.data(), app->bid_window.data()}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || w->parentWidget() == nullptr) {
                continue;
            }
            EXPECT_GT(w->font().pixelSize(), 0) << w->metaObject()->className();
            if (qobject_cast<QPushButton*>(w) != nullptr || qobject_cast<QLineEdit*>(w) != nullptr) {
                EXPECT_TRUE(window->rect().contains(QRect(w->mapTo(window, QPoint()), w->size())))
                    << w->accessibleName().toStdString();
            }
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
            }
        }
    }
    // The Bid Summary shows every figure of its cells whole.
    QTableWidget* t = app->bid_window->bid_tree;
    for (int c = 0; c < t->columnCount(); ++c) {
        for (int row = 0; row < t->rowCount(); ++row) {
            EXPECT_GE(t->columnWidth(c), t->fontMetrics().horizontalAdvance(t->item(row, c)->text()))
                << row << "," << c;
        }
    }
    for (int width : {1200, app->minimumSizeHint().width()}) {
        SCOPED_TRACE(width);
        app->resize(width, app->height());
        settle();
        std::vector<QWidget*> bar = {app->total_area_lbl, app->total_net_lbl, app->total_gross_lbl,
                                     app->bid_total_lbl,  app->rates_btn,     app->bid_btn};
        for (std::size_t i = 1; i < bar.size(); ++i) {
            EXPECT_LE(bar[i - 1]->mapTo(app.get(), QPoint(bar[i - 1]->width(), 0)).x(),
                      bar[i]->mapTo(app.get(), QPoint()).x())
                << i;
        }
        EXPECT_LE(app->bid_btn->mapTo(app.get(), QPoint(app->bid_btn->width(), 0)).x(), app->width());
        EXPECT_GE(app->bid_total_lbl->width(), app->bid_total_lbl->minimumSizeHint().width());
    }
}

// The lines of a text with each run of spaces as one space, empty lines left out: the layout of the
// text bid and of pdftotext's page alike.
std::vector<std::string> plain_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string plain;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            plain += (plain.empty() ? "" : " ") + word;
        }
        if (!plain.empty()) {
            lines.push_back(plain);
        }
    }
    return lines;
}

// `wanted` appear among `lines` in their order, other lines between them allowed (a page's footer and
// the next page's header).
void expect_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                     const std::string& what) {
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        const auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(), w);
        ASSERT_NE(found, lines.end()) << what << ": no line \"" << w << "\" after line " << at;
        at = static_cast<std::size_t>(found - lines.begin()) + 1;
    }
}

// The block of a unit tag or of the job, from the summary's line of cells.
std::vector<std::string> block_lines(const std::vector<QString>& cells, const std::string& insulation_kind) {
    auto c = [&](int i) { return cells[static_cast<std::size_t>(i)].toStdString(); };
    return {"Material " + c(1) + " kg " + c(2),
            "Fabrication " + c(3) + " h " + c(4),
            "Installation " + c(5) + " h " + c(6),
            "Accessories " + c(7),
            (insulation_kind.empty() ? "Insulation " : "Insulation (" + insulation_kind + ") ") + c(8),
            "Subtotal " + c(9)};
}

// The last figure of an explanation's line ("… = 38.254 → 38.25": 38.25), and the hours of a labour line
// ("…; 0.90 h × 68 /h = 61.20": 0.90).
ExactDecimal last_figure(const std::string& line) {
    return ExactDecimal::parse(line.substr(line.rfind(' ') + 1)).value_or(ExactDecimal::not_a_number());
}
ExactDecimal hours_of(const std::string& line) {
    const std::size_t from = line.find("; ") + 2;
    return ExactDecimal::parse(line.substr(from, line.find(" h × ", from) - from))
        .value_or(ExactDecimal::not_a_number());
}

// Generated jobs, with the example rates and with random ones: the Bid Summary shows, cell for cell, what
// sarvik-cli bid writes as CSV; its Export Bid CSV writes those bytes; sarvik-cli's json and text and the
// Bid PDF read back with pdftotext show the same figures; the calculation of every row is sarvik-cli
// explain's, and a unit tag's figures are the sums of its items' cost lines; the job's line is the sum of
// the tags' lines and its total the sum of its parts.
TEST_F(BidWindows, EveryFormatAndTheWindowAgreeOnGeneratedJobsAndRandomRates) {
    TempDir dir;
    std::mt19937 gen(1227);
    open();
    for (std::uint64_t seed : {3, 4, 5, 6}) {
        SCOPED_TRACE(seed);
        const std::string rates =
            seed == 3 ? read_file(fs::path(kExampleRates.toStdString())) : random_rates_text(gen);
        std::string project = bench::generate_project_text(60 + 30 * seed, seed);
        project.insert(project.size() - 1, ", \"estimate\": " + rates);
        const fs::path job = dir / ("job" + std::to_string(seed) + ".sarvik");
        write_file(job, project);
        ASSERT_TRUE(app->load_project_from_path(QString::fromStdString(job.string()), false));
        settle();
        dialogs.reset();
        app->open_bid_summary();
        BidWindow* w = app->bid_window.data();
        ASSERT_NE(w, nullptr);
        const auto cells = shown(w->bid_tree);
        ASSERT_GE(cells.size(), 2u);
        const std::vector<QString>& job_line = cells.back();

        // sarvik-cli's csv, cell for cell, and the window's Export Bid CSV byte for byte.
        ProcessResult csv = run_process(SARVIK_CLI, {"bid", job.string(), "--format", "csv"});
        ASSERT_EQ(csv.status, 0) << csv.err;
        QStringList lines =
            QString::fromStdString(csv.out).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
        std::vector<std::vector<QString>> expected;
        for (int i = 1; i < lines.size(); ++i) {  // after the heading line; no field here holds a comma
            std::vector<QString> row;
            for (const QString& cell : lines[i].split(',')) {
                row.push_back(cell);
            }
            expected.push_back(row);
        }
        EXPECT_EQ(cells, expected);
        dialogs.files.push_back(QString::fromStdString((dir / "bid.csv").string()));
        w->export_csv_btn->click();
        EXPECT_EQ(read_file(dir / "bid.csv"), csv.out);

        // The json's figures.
        ProcessResult json_out = run_process(SARVIK_CLI, {"bid", job.string(), "--format", "json"});
        auto json = parse_json(json_out.out);
        ASSERT_TRUE(json.ok()) << json.error();
        const Value::Array& groups = json->find("groups")->as_array();
        ASSERT_EQ(groups.size() + 1, cells.size());
        for (std::size_t g = 0; g <= groups.size(); ++g) {
            const Value::Object& members = (g < groups.size() ? groups[g] : *json->find("job")).as_object();
            const std::size_t first = g < groups.size() ? 1 : 0;  // a group's first member is its tag
            ASSERT_EQ(members.size(), g < groups.size() ? 9u : 13u);
            if (first == 1) {
                EXPECT_EQ(QString::fromStdString(members[0].value.as_string()), cells[g][0]);
            }
            for (std::size_t m = first; m < members.size(); ++m) {
                EXPECT_EQ(QString::fromStdString(members[m].value.as_string()), cells[g][m + 1 - first])
                    << members[m].key;
            }
        }

        // The text and the PDF: a block per unit tag, then the job's with its markups.
        const Bid& bid = *w->bid();
        std::vector<std::string> text_wanted;
        std::vector<std::string> pdf_wanted;
        for (std::size_t g = 0; g + 1 < cells.size(); ++g) {
            const std::size_t n = bid.groups[g].items.size();
            text_wanted.push_back(cells[g][0].toStdString() + " (" + std::to_string(n) +
                                  (n == 1 ? " item)" : " items)"));
            pdf_wanted.push_back("Unit: " + cells[g][0].toStdString());
            for (const std::string& l : block_lines(cells[g], bid.groups[g].insulation_kind)) {
                text_wanted.push_back(l);
                pdf_wanted.push_back(l);
            }
        }
        pdf_wanted.push_back("Job");
        text_wanted.push_back("Job (" + std::to_string(bid.items.size()) + " items)");
        const std::vector<std::string> markups = {
            "Overhead (" + bid.overhead_pct.text() + " %) " + job_line[10].toStdString(),
            "Profit (" + bid.profit_pct.text() + " %) " + job_line[11].toStdString(),
            "Tax (" + bid.tax_pct.text() + " %) " + job_line[12].toStdString()};
        for (const std::string& l : block_lines(job_line, "")) {
            text_wanted.push_back(l);
            pdf_wanted.push_back(l);
        }
        for (const std::string& l : markups) {
            text_wanted.push_back(l);
            pdf_wanted.push_back(l);
        }
        text_wanted.push_back("Total " + job_line[13].toStdString());
        pdf_wanted.push_back("TOTAL " + job_line[13].toStdString());
        ProcessResult text = run_process(SARVIK_CLI, {"bid", job.string()});
        ASSERT_EQ(text.status, 0) << text.err;
        expect_in_order(plain_lines(text.out), text_wanted, "the text");
        dialogs.files.push_back(QString::fromStdString((dir / "bid.pdf").string()));
        w->export_pdf_btn->click();
        ASSERT_EQ(dialogs.boxes.back().text, "PDF Exported Successfully");
        expect_in_order(plain_lines(pdftotext_layout(dir / "bid.pdf")), pdf_wanted, "the PDF");

        // Every row's calculation is sarvik-cli explain's; a tag's header ends with its cells' figures and
        // its items' cost lines add up to them.
        ProcessResult explained = run_process(SARVIK_CLI, {"explain", job.string(), "--format", "json"});
        auto rows = parse_json(explained.out);
        ASSERT_TRUE(rows.ok()) << rows.error();
        const Value::Array& explained_rows = rows->find("rows")->as_array();
        ASSERT_EQ(static_cast<int>(explained_rows.size()), app->tree_model->rowCount());
        std::size_t group = 0;
        std::array<ExactDecimal, 9> of_items{};
        auto check_group = [&] {
            for (std::size_t col = 1; col <= 7; ++col) {
                // Sums of figures of two places: their text is the cell's when they agree.
                EXPECT_EQ(of_items[col].fixed(2), cells[group - 1][col].toStdString())
                    << cells[group - 1][0].toStdString() << " " << BID_HEADINGS[col] << " "
                    << of_items[col].text();
                EXPECT_EQ(of_items[col].rounded(2), of_items[col]);
            }
            of_items = {};
        };
        for (std::size_t r = 0; r < explained_rows.size(); ++r) {
            QStringList cli_lines;
            for (const Value& l : explained_rows[r].find("lines")->as_array()) {
                cli_lines << QString::fromStdString(l.as_string());
            }
            const QString shown_text = app->explain_row(static_cast<int>(r));
            EXPECT_EQ(shown_text, cli_lines.join("\n").trimmed()) << r;
            // The cost lines close the explanation: six of a unit tag, four of an item.
            const bool header = explained_rows[r].find("row")->as_string() == "group";
            ASSERT_GE(cli_lines.size(), header ? 6 : 4);
            std::vector<std::string> costs;
            for (qsizetype l = cli_lines.size() - (header ? 6 : 4); l < cli_lines.size(); ++l) {
                costs.push_back(cli_lines[l].toStdString());
            }
            if (header) {
                if (group > 0) {
                    check_group();
                }
                const std::vector<QString>& g = cells[group];
                ++group;
                EXPECT_EQ(costs[0].substr(0, costs[0].find(" (")),
                          "Material: " + g[1].toStdString() + " kg, " + g[2].toStdString());
                EXPECT_EQ(last_figure(costs[4]), *ExactDecimal::parse(g[8].toStdString())) << costs[4];
                EXPECT_EQ(last_figure(costs[5]), *ExactDecimal::parse(g[9].toStdString())) << costs[5];
                continue;
            }
            // "Material: 50.18 kg × …", then fabrication, installation and accessories.
            of_items[1] += *ExactDecimal::parse(costs[0].substr(10, costs[0].find(" kg") - 10));
            of_items[2] += last_figure(costs[0]);
            of_items[3] += hours_of(costs[1]);
            of_items[4] += last_figure(costs[1]);
            of_items[5] += hours_of(costs[2]);
            of_items[6] += last_figure(costs[2]);
            of_items[7] += last_figure(costs[3]);
        }
        check_group();
        EXPECT_EQ(group + 1, cells.size());

        // The job's line is the sum of the tags' lines; its total the sum of subtotal and markups.
        for (std::size_t col = 1; col <= 9; ++col) {
            ExactDecimal sum;
            for (std::size_t g = 0; g + 1 < cells.size(); ++g) {
                sum += *ExactDecimal::parse(cells[g][col].toStdString());
            }
            EXPECT_EQ(sum, *ExactDecimal::parse(job_line[col].toStdString())) << BID_HEADINGS[col];
        }
        ExactDecimal parts;
        for (std::size_t col : {9, 10, 11, 12}) {
            parts += *ExactDecimal::parse(job_line[col].toStdString());
        }
        EXPECT_EQ(parts, *ExactDecimal::parse(job_line[13].toStdString()));
        EXPECT_EQ(app->bid_total_lbl->text().section(' ', 2, 2), job_line[13]);
    }
}

}  // namespace
}  // namespace sarvik::test
