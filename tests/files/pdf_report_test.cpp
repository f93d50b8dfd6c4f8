#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>

#include "files/pdf_report.h"
#include "model/duct.h"
#include "pdf/png_decode.h"
#include "support/pdf_test_support.h"
#include "support/temp_dir.h"
#include "takeoff/bid.h"
#include "takeoff/job.h"
#include "takeoff/records.h"
#include "takeoff/results_table.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr const char* kSystemUnicodeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The fonts the build installs beside the program, where their packages keep them.
const std::vector<fs::path> kSystemFonts = {kSystemUnicodeFont,
                                            "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                            "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                                            "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"};

RowRecord straight(double w, double h, double l, std::optional<std::string> tag = std::string("AHU-01")) {
    return rec("Straight Duct", {{"Width", w}, {"Height", h}, {"Length", l}}, std::move(tag));
}

// The lines of a page's layout text with the runs of spaces between columns collapsed to one.
std::vector<std::string> table_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    static const std::regex kSpaces(" +");
    while (std::getline(in, line)) {
        line = std::regex_replace(line, kSpaces, " ");
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

std::ptrdiff_t line_index(const std::vector<std::string>& lines, const std::string& wanted) {
    auto it = std::find(lines.begin(), lines.end(), wanted);
    return it == lines.end() ? -1 : it - lines.begin();
}

class PdfReport : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(res_ / "images");
        test::write_solid_png(res_ / "logo.png", 40, 40, {200, 30, 30, 255});
        for (const DuctType& t : DUCT_TYPES) {
            test::write_solid_png(picture(t.name), 30, 20, {30, 90, 200, 255});
        }
    }

    fs::path picture(std::string_view type) const { return res_ / "images" / (std::string(type) + ".png"); }

    // The job priced in the window's settings.
    Result<PricedJob> priced(std::string wastage = "15", std::string pressure = "Low Pressure") const {
        return priced_job(store_, schedule_, JobSettings{"", std::move(pressure), "mm", std::move(wastage)});
    }
    ReportInput input(std::string wastage = "15", std::string pressure = "Low Pressure") {
        ReportInput in;
        auto job = priced(std::move(wastage), std::move(pressure));
        EXPECT_TRUE(job.ok()) << job.error();
        in = report_input(std::make_shared<const PricedJob>(std::move(job.value())), "Riverside Tower", res_,
                          "www.publisher.invalid");
        in.resource_dir = res_;
        in.unicode_fonts = kSystemFonts;
        in.publisher_url = "www.publisher.invalid";
        in.local_time.tm_year = 2024 - 1900;
        in.local_time.tm_mon = 2;
        in.local_time.tm_mday = 5;
        in.local_time.tm_hour = 9;
        in.local_time.tm_min = 7;
        return in;
    }

    fs::path export_report(const ReportInput& in, const std::string& name = "report.pdf") {
        fs::path out = dir_ / name;
        auto done = export_pdf_report(out, in);
        EXPECT_TRUE(done.ok()) << done.error();
        return out;
    }

    void add(RowRecord r) { store_.put(make_row_id(), std::move(r)); }

    TempDir dir_;
    fs::path res_ = dir_ / "resources";
    GaugeSchedule schedule_ = default_gauge_schedule();
    RowStore store_;
};

TEST_F(PdfReport, EmptyTakeoffPrintsHeadingTotalsAndTheWholeLegendOnOneValidA4Page) {
    fs::path pdf = export_report(input());
    EXPECT_EQ(test::pdfinfo_field(pdf, "Pages"), "1");
    EXPECT_EQ(test::pdfinfo_field(pdf, "Page size"), "595.28 x 841.89 pts (A4)");
    auto check = test::run_command({"qpdf", "--check", pdf.string()}, true);
    EXPECT_EQ(check.status, 0) << check.out;

    auto lines = table_lines(test::pdftotext_layout(pdf));
    EXPECT_TRUE(has_line(lines, "# Type Dimensions (mm) Area (m²) Gauge Net (kg) Gross (kg)"));
    EXPECT_TRUE(has_line(lines, "TOTALS 0.000 m² 0.00 kg 0.00 kg"));
    EXPECT_TRUE(has_line(lines, "Dimensions Legend"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("Unit:") == 0; }), 0);
    // The legend: every type with its fields, in catalogue order, below its heading.
    std::ptrdiff_t prev = line_index(lines, "Dimensions Legend");
    for (const DuctType& t : DUCT_TYPES) {
        std::string fields;
        for (auto f : t.fields) {
            fields += (fields.empty() ? "" : ", ") + std::string(f);
        }
        std::ptrdiff_t at = line_index(lines, std::string(t.name) + " " + fields);
        EXPECT_GT(at, prev) << t.name;
        prev = at;
    }

    // The standard fonts only, not embedded.
    auto fonts = test::pdffonts_lines(pdf);
    ASSERT_EQ(fonts.size(), 2u);
    std::set<std::string> names;
    for (const std::string& f : fonts) {
        std::istringstream cols(f);
        std::string name, type1, type2, encoding, emb;
        cols >> name >> type1 >> type2 >> encoding >> emb;
        names.insert(name);
        EXPECT_EQ(type1 + " " + type2, "Type 1") << f;
        EXPECT_EQ(encoding, "WinAnsi") << f;
        EXPECT_EQ(emb, "no") << f;
    }
    EXPECT_EQ(names, (std::set<std::string>{"Helvetica", "Helvetica-Bold"}));
}

TEST_F(PdfReport, ItemAndGroupRowsCarryTheFiguresOfTheRules) {
    add(rec("Round Duct", {{"Diameter", 600}, {"Length", 1000}}));
    std::string text = test::pdftotext_layout(export_report(input()));
    auto lines = table_lines(text);
    EXPECT_TRUE(has_line(lines, "Unit: AHU-01 1.885 10.63 12.23"));
    EXPECT_TRUE(has_line(lines, "1 Round Duct Ø 600.0 | L=1000.0 1.885 24 10.63 12.23"));
    EXPECT_TRUE(has_line(lines, "TOTALS 1.885 m² 10.63 kg 12.23 kg"));
    // The merged cell hides the third cell of the group row.
    EXPECT_EQ(text.find("Sub-Totals"), std::string::npos);
}

// A priced job handed over whole (sarvik-cli's) is reported from its own figures, not a copy of them, and
// gives the bytes of the report of a shared one.
TEST_F(PdfReport, AJobHandedOverWholeIsReportedFromItsOwnFigures) {
    add(rec("Round Duct", {{"Diameter", 600}, {"Length", 1000}}));
    add(straight(500, 300, 1200));
    ReportInput shared = input();
    auto job = priced();
    ASSERT_TRUE(job.ok()) << job.error();
    ReportInput owned = report_input(std::move(*job), "Riverside Tower", res_, "www.publisher.invalid");
    EXPECT_EQ(owned.figures.get(), &owned.priced->all_figures());
    EXPECT_NE(shared.figures.get(), &shared.priced->all_figures());
    owned.unicode_fonts = shared.unicode_fonts;
    owned.local_time = shared.local_time;
    auto a = build_pdf_report(shared);
    auto b = build_pdf_report(owned);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
}

TEST_F(PdfReport, WastageTextSetsTheGrossWeights) {
    add(straight(500, 300, 1200));
    struct Case {
        const char* wastage;
        const char* row;
    };
    for (const Case& c :
         {Case{"15", "1 Straight Duct W=500.0 | H=300.0 | L=1200.0 1.920 24 10.83 12.45"},
          Case{"", "1 Straight Duct W=500.0 | H=300.0 | L=1200.0 1.920 24 10.83 12.45"},
          Case{"abc", "1 Straight Duct W=500.0 | H=300.0 | L=1200.0 1.920 24 10.83 12.45"},
          Case{"0", "1 Straight Duct W=500.0 | H=300.0 | L=1200.0 1.920 24 10.83 10.83"},
          Case{" 50 ", "1 Straight Duct W=500.0 | H=300.0 | L=1200.0 1.920 24 10.83 16.24"}}) {
        SCOPED_TRACE(std::string("wastage \"") + c.wastage + "\"");
        auto lines = table_lines(test::pdftotext_layout(export_report(input(c.wastage))));
        EXPECT_TRUE(has_line(lines, c.row));
    }
}

TEST_F(PdfReport, GroupsFollowFirstAppearanceAndItemsAreNumberedAcrossThem) {
    add(straight(500, 300, 1000, "AHU-02"));
    add(straight(400, 300, 1000, "AHU-01"));
    add(straight(300, 300, 1000, "AHU-02"));
    add(straight(200, 200, 1000, std::nullopt));
    add(straight(250, 200, 1000, "AHU-01"));
    add(straight(150, 150, 1000, std::nullopt));
    auto lines = table_lines(test::pdftotext_layout(export_report(input())));
    std::vector<std::string> order = {
        "Unit: AHU-02 2.800 14.33 16.48",
        "1 Straight Duct W=500.0 | H=300.0 | L=1000.0 1.600 24 9.02 10.38",
        "2 Straight Duct W=300.0 | H=300.0 | L=1000.0 1.200 26 5.30 6.10",
        "Unit: AHU-01 2.300 10.17 11.69",
        "3 Straight Duct W=400.0 | H=300.0 | L=1000.0 1.400 26 6.19 7.12",
        "4 Straight Duct W=250.0 | H=200.0 | L=1000.0 0.900 26 3.98 4.57",
        "Unit: General 1.400 6.19 7.12",
        "5 Straight Duct W=200.0 | H=200.0 | L=1000.0 0.800 26 3.54 4.07",
        "6 Straight Duct W=150.0 | H=150.0 | L=1000.0 0.600 26 2.65 3.05",
        "TOTALS 6.500 m² 30.68 kg 35.29 kg",
    };
    std::ptrdiff_t prev = -1;
    for (const std::string& want : order) {
        std::ptrdiff_t at = line_index(lines, want);
        EXPECT_GT(at, prev) << want;
        prev = at;
    }
}

TEST_F(PdfReport, DimensionTextsAreStoredMillimetresWithIntegersAsIntegers) {
    RowRecord r = rec("Elbow", {{"Width", 317.5}, {"Height", 308.625}, {"Radius", 150}, {"Angle", 45}});
    r.vals[0].integral = false;
    r.vals[2].integral = true;  // a project file's integer
    r.vals[3].integral = true;
    add(r);
    add(rec("Split Bend", {{"W1", 600}, {"H1", 400}, {"L1", 500}}));
    auto lines = table_lines(test::pdftotext_layout(export_report(input())));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("1 Elbow W=317.5 | H=308.625 | R=150 | Angle=45 ") == 0;
    }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("2 Split Bend W1=600.0 | H1=400.0 | L1=500.0 ") == 0;
    }));
}

TEST_F(PdfReport, HeaderAndFooterStandWhereTheyBelong) {
    for (const char* name : {"Riverside Tower", ""}) {
        SCOPED_TRACE(std::string("project \"") + name + "\"");
        ReportInput in = input();
        in.project_name = name;
        auto words = test::pdf_words(export_report(in));
        auto find = [&](const std::string& text) -> const test::PdfWord* {
            for (const auto& w : words) {
                if (w.text == text) {
                    return &w;
                }
            }
            return nullptr;
        };
        auto lines = table_lines(test::pdftotext_layout(dir_ / "report.pdf"));
        EXPECT_TRUE(has_line(lines, std::string("Project : ") + (*name ? name : "General Project")));
        const auto* hvac = find("HVAC");
        const auto* sheet = find("Sheet");
        ASSERT_TRUE(hvac && sheet);
        EXPECT_NEAR((hvac->x0 + sheet->x1) / 2, 297.64, 0.5);
        // "Date: 05-03-2024   09:07": three spaces of 9-pt Helvetica (2.502 pt each) between date and time.
        const auto* date = find("05-03-2024");
        const auto* time = find("09:07");
        ASSERT_TRUE(date && time);
        EXPECT_NEAR(time->x0 - date->x1, 3 * 2.502, 0.05);
        const auto* generated = find("Generated");
        const auto* url = find("www.publisher.invalid");
        ASSERT_TRUE(generated && url);
        EXPECT_NEAR(generated->x0, 45, 0.5);
        EXPECT_NEAR(url->x1, 550.28, 0.5);
        EXPECT_GT(url->y0, 841.89 - 45);  // below the lower rule
    }
}

TEST_F(PdfReport, ALongProjectNameWrapsBetweenTheLogoAndTheRightMarginAboveTheTable) {
    std::string spaced;
    while (spaced.size() < 460) {
        spaced += "Riverside Medical Campus West Wing Level " + std::to_string(spaced.size()) + " ";
    }
    spaced.resize(460);
    std::string solid(460, 'M');
    for (const std::string& name : {spaced, solid}) {
        SCOPED_TRACE(name.substr(0, 20));
        add(straight(500, 300, 1000));
        ReportInput in = input();
        in.project_name = name;
        auto words = test::pdf_words(export_report(in));
        // Title, project lines, date line, then the table: in that order from the top.
        double date_top = 0;
        double project_bottom = 0;
        std::string project;
        for (const auto& w : words) {
            if (w.page != 1) {
                continue;
            }
            if (w.text == "Date:") {
                date_top = w.y0;
            }
        }
        for (const auto& w : words) {
            if (w.page != 1 || w.y0 >= date_top || w.y0 < 841.89 - 806.89) {
                continue;
            }
            project += (project.empty() ? "" : " ") + w.text;
            project_bottom = std::max(project_bottom, w.y1);
            EXPECT_GE(w.x0, 110) << w.text;  // right of the logo box
            EXPECT_LE(w.x1, 555.28) << w.text;
        }
        if (name == solid) {
            // Broken between letters: the pieces, one per line, make up the name.
            std::erase(project, ' ');
            EXPECT_EQ(project, "Project:" + name);
        } else {
            EXPECT_EQ(project, "Project : " + name);
        }
        EXPECT_GT(date_top, project_bottom);
        for (const auto& w : words) {
            if (w.page == 1 && w.text == "Dimensions") {
                EXPECT_GT(w.y0, date_top + 9) << "the table starts below the date line";
            }
        }
        store_ = RowStore{};
    }
}

TEST_F(PdfReport, NumbersStayWholeInTheirCellsUpToTheLargestTotals) {
    for (int i = 0; i < 9999; ++i) {
        add(straight(100 + i % 900, 200, 1000, "AHU-" + std::to_string(i / 400)));
    }
    add(straight(1e6, 5e5, 2e9, "Huge"));
    ReportInput in = input();
    in.totals = Totals{99999.999, 9999999.99, 9999999.99};
    auto words = test::pdf_words(export_report(in));
    // The huge item, W=1e6, H=5e5, L=2e9 mm, has 6e9 m²: its row is one line of whole words.
    const test::PdfWord* area = nullptr;
    for (const auto& w : words) {
        if (w.text == "6000000000.000") {
            area = &w;
        }
    }
    ASSERT_NE(area, nullptr);
    std::vector<test::PdfWord> row;
    for (const auto& w : words) {
        if (w.page == area->page && std::abs(w.y0 - area->y0) < 2.5) {
            row.push_back(w);
        }
    }
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.x0 < b.x0; });
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[0].text, "10000");
    EXPECT_EQ(row[3].text + row[4].text + row[5].text + row[6].text + row[7].text,
              "W=1000000.0|H=500000.0|L=2000000000.0");
    EXPECT_EQ(row[8].text, "6000000000.000");
    static const std::regex kWeight("[0-9]+\\.[0-9]{2}");
    EXPECT_TRUE(std::regex_match(row[10].text, kWeight)) << row[10].text;
    EXPECT_TRUE(std::regex_match(row[11].text, kWeight)) << row[11].text;
    // Each total with its unit on one line inside its column.
    std::vector<test::PdfWord> totals;
    for (const auto& w : words) {
        if (w.text == "TOTALS") {
            for (const auto& v : words) {
                if (v.page == w.page && std::abs(v.y0 - w.y0) < 3 && v.x0 > w.x1) {
                    totals.push_back(v);
                }
            }
        }
    }
    std::vector<std::string> got;
    for (const auto& v : totals) {
        got.push_back(v.text);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"99999.999", "m²", "9999999.99", "kg", "9999999.99", "kg"}));
    ASSERT_EQ(totals.size(), 6u);
    const double area_right = 38.27 + 28.35 * (1 + 2.8 + 8 + 1.6);
    EXPECT_LE(totals[1].x1, area_right);
    EXPECT_LE(totals[5].x1, 557.02);
}

TEST_F(PdfReport, TheTableEndsAboveTheFooterRule) {
    // Around 44 items a page of the table ends right at the bottom margin.
    for (int items = 40; items <= 50; ++items) {
        SCOPED_TRACE(std::to_string(items) + " items");
        store_ = RowStore{};
        for (int i = 0; i < items; ++i) {
            add(straight(500, 300, 1000));
        }
        fs::path pdf = export_report(input());
        for (const auto& s : test::pdf_strokes(pdf)) {
            if (std::abs(s.width - 0.4) > 1e-3) {  // all but the footer rule itself
                EXPECT_GE(s.lowest, 45 + 0.75 - 1e-3) << "page " << s.page << ", width " << s.width;
            }
        }
    }
}

// Texts far too long to set, in the header and in the cells: the report ends, on a few pages, with the text
// cut after a bounded number of lines and an ellipsis, and the table on the first page below the header.
TEST_F(PdfReport, TextsTooLongToSetAreCutWithAnEllipsisAndTheReportEnds) {
    std::string word_name;
    for (int i = 0; i < 2000; ++i) {
        word_name += "Word ";
    }
    struct Case {
        const char* what;
        std::string name;
        std::string tag;
        std::string type;
        std::string cut;      // the text expected cut
        const char* letters;  // the letters its words on the page are made of
        bool in_cell;
    };
    const std::vector<Case> cases = {
        {"5,823 letters as the name", std::string(5823, 'A'), "AHU-01", "Straight Duct",
         std::string(5823, 'A'), "A", false},
        {"Word x 2000 as the name", word_name, "AHU-01", "Straight Duct", word_name, "Word", false},
        {"2 MB tag", "Riverside Tower", std::string(2 << 20, 'T'), "Straight Duct", std::string(2 << 20, 'T'),
         "T", true},
        {"2 MB type", "Riverside Tower", "AHU-01", std::string(2 << 20, 'X'), std::string(2 << 20, 'X'), "X",
         true},
    };
    const std::string ellipsis = "…";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store_ = RowStore{};
        add(straight(500, 300, 1000, c.tag));
        add(straight(400, 300, 1000, "AHU-02"));
        RowRecord typed = straight(600, 300, 1000, c.tag);
        typed.type = c.type;
        add(typed);
        ReportInput in = input();
        in.project_name = c.name;
        fs::path pdf = export_report(in);
        EXPECT_LE(std::stoi(test::pdfinfo_field(pdf, "Pages")), 8);
        std::vector<test::PdfWord> words = test::pdf_words(pdf);
        std::string first_page;
        std::string shown;  // the words of the cut text on the first page, the ellipsis included
        int shown_lines = 0;
        double line_top = -1;
        for (const test::PdfWord& w : words) {
            if (w.page != 1) {
                continue;
            }
            first_page += w.text + " ";
            std::string bare = w.text.substr(0, w.text.find(ellipsis));
            if (!bare.empty() && bare.find_first_not_of(c.letters) == std::string::npos) {
                shown += w.text;
                if (std::abs(w.y0 - line_top) > 1) {
                    ++shown_lines;
                    line_top = w.y0;
                }
            }
        }
        // The cut text shows its start, then the ellipsis, once.
        ASSERT_EQ(test::count_of(first_page, ellipsis), 1) << first_page.substr(0, 300);
        ASSERT_GT(shown.size(), 20u);
        ASSERT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
        std::string start = shown.substr(0, shown.size() - ellipsis.size());
        std::string cut_bare = c.cut;
        std::erase(cut_bare, ' ');
        EXPECT_EQ(cut_bare.rfind(start, 0), 0u) << start.substr(0, 80);
        EXPECT_LT(start.size(), cut_bare.size());
        // A tag or a type keeps to two lines, the project line to ten.
        EXPECT_LE(shown_lines, c.in_cell ? 2 : 10);
        // The table starts on the first page and is whole, the legend after it.
        EXPECT_NE(first_page.find("Dimensions (mm)"), std::string::npos);
        std::string all;
        for (const test::PdfWord& w : words) {
            all += w.text + " ";
        }
        EXPECT_NE(all.find("TOTALS"), std::string::npos);
        EXPECT_NE(all.find("Round Duct"), std::string::npos);
        // Nothing but the footer below the lower rule.
        for (const test::PdfWord& w : words) {
            bool footer = w.y0 > 841.89 - 45;
            EXPECT_TRUE(footer || w.y1 <= 841.89 - 45.75 + 0.01)
                << w.text.substr(0, 20) << " on page " << w.page;
        }
    }
}

// A group header stays with its first item, and the TOTALS row with the last two rows (items or the last
// group's header), wherever the page breaks; the counts put the break at each row around the end of the first
// page.
TEST_F(PdfReport, TotalsAndGroupHeadersAreNeverAloneAtAPageBreak) {
    static const std::regex kItem("^[0-9]+ Straight Duct ");
    for (int last_group : {1, 2, 5}) {
        for (int items = 38; items <= 50; ++items) {
            SCOPED_TRACE(std::to_string(items) + " items, the last group of " + std::to_string(last_group));
            store_ = RowStore{};
            for (int i = 0; i < items; ++i) {
                add(straight(500, 300, 1000, i < items - last_group ? "AHU-01" : "AHU-02"));
            }
            fs::path pdf = export_report(input());
            auto texts = test::pages_of(test::pdftotext_layout(pdf));
            int seen = 0;
            bool totals_seen = false;
            for (std::size_t p = 0; p < texts.size(); ++p) {
                auto lines = table_lines(texts[p]);
                int items_here = 0;
                int rows_here = 0;  // items and group headers
                for (std::size_t k = 0; k < lines.size(); ++k) {
                    bool item = std::regex_search(lines[k], kItem);
                    items_here += item ? 1 : 0;
                    rows_here += item || lines[k].rfind("Unit: ", 0) == 0 ? 1 : 0;
                    if (lines[k].rfind("Unit: ", 0) == 0) {
                        ASSERT_LT(k + 1, lines.size());
                        EXPECT_TRUE(std::regex_search(lines[k + 1], kItem))
                            << "page " << p + 1 << ": " << lines[k] << " is followed by " << lines[k + 1];
                    }
                    if (lines[k].rfind("TOTALS ", 0) == 0) {
                        totals_seen = true;
                        EXPECT_GE(rows_here, 2) << "TOTALS on page " << p + 1;
                    }
                }
                seen += items_here;
            }
            EXPECT_TRUE(totals_seen);
            EXPECT_EQ(seen, items);
        }
    }
}

TEST(PdfReportName, TheOfferedFileNameKeepsTheProjectNameAsTyped) {
    EXPECT_EQ(default_report_file_name("Riverside Tower"), "Sarvik Report Riverside Tower.pdf");
    EXPECT_EQ(default_report_file_name(""), "Sarvik Report .pdf");
    EXPECT_EQ(default_report_file_name(" Κτίριο Α "), "Sarvik Report  Κτίριο Α .pdf");
}

TEST_F(PdfReport, LongTableBreaksWithItsHeadingHeaderAndFooterOnEveryPage) {
    for (int i = 0; i < 300; ++i) {
        add(straight(100 + i, 200, 1000, i < 150 ? "AHU-01" : "AHU-02"));
    }
    fs::path pdf = export_report(input());
    int pages = std::stoi(test::pdfinfo_field(pdf, "Pages"));
    EXPECT_GE(pages, 6);
    EXPECT_EQ(test::run_command({"qpdf", "--check", pdf.string()}).status, 0);
    auto texts = test::pages_of(test::pdftotext_layout(pdf));
    ASSERT_EQ(static_cast<int>(texts.size()), pages);

    int next = 1;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        auto lines = table_lines(texts[static_cast<std::size_t>(p)]);
        EXPECT_TRUE(has_line(lines, "HVAC Sarvik Sheet"));
        EXPECT_TRUE(has_line(lines, "Project : Riverside Tower"));
        EXPECT_TRUE(has_line(lines, "Generated by Olmacor www.publisher.invalid"));
        bool table_here = next <= 300;
        EXPECT_EQ(test::count_of(texts[static_cast<std::size_t>(p)], "Dimensions (mm)"), table_here ? 1 : 0);
        // Item numbers continue from page to page without a gap or a repeat.
        for (const std::string& l : lines) {
            std::smatch m;
            static const std::regex kItem("^([0-9]+) Straight Duct ");
            if (std::regex_search(l, m, kItem)) {
                EXPECT_EQ(std::stoi(m[1]), next);
                ++next;
            }
        }
    }
    EXPECT_EQ(next, 301);

    // Nothing of the body strays into the header or footer bands.
    for (const auto& w : test::pdf_words(pdf)) {
        bool header = w.y1 < 841.89 - 756.89;
        bool footer = w.y0 > 841.89 - 45;
        bool body = w.y0 >= 841.89 - 756.89 && w.y1 <= 841.89 - 40;
        EXPECT_TRUE(header || footer || body) << w.text << " on page " << w.page << " at " << w.y0;
    }
}

TEST_F(PdfReport, TextsArePrintedAsTypedAndNonWinAnsiTextsEmbedTheUnicodeFont) {
    add(straight(500, 300, 1000, "<b>&amp; AHU"));
    add(straight(500, 300, 1000, "Κλιματιστικό"));
    ReportInput in = input();
    in.project_name = "Tower <i>Ø</i> & Co";
    // The font is found in the resource folder when no path is given.
    in.unicode_fonts.clear();
    fs::create_directories(res_ / "fonts");
    fs::copy_file(kSystemUnicodeFont, res_ / "fonts" / "DejaVuSans.ttf");
    fs::path pdf = export_report(in);
    auto lines = table_lines(test::pdftotext_layout(pdf));
    EXPECT_TRUE(has_line(lines, "Project : Tower <i>Ø</i> & Co"));
    EXPECT_TRUE(has_line(lines, "Unit: <b>&amp; AHU 1.600 9.02 10.38"));
    EXPECT_TRUE(has_line(lines, "Unit: Κλιματιστικό 1.600 9.02 10.38"));

    auto fonts = test::pdffonts_lines(pdf);
    ASSERT_EQ(fonts.size(), 3u);
    bool dejavu = false;
    for (const std::string& f : fonts) {
        if (f.find("DejaVuSans") != std::string::npos) {
            dejavu = true;
            EXPECT_NE(f.find(" yes "), std::string::npos) << f;  // embedded
        }
    }
    EXPECT_TRUE(dejavu);
    EXPECT_EQ(test::run_command({"qpdf", "--check", pdf.string()}).status, 0);
}

// pdftotext puts the right-to-left runs it reorders between embedding marks; the text is theirs alone.
std::string without_bidi_marks(std::string s) {
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"}) {
        for (std::size_t pos = s.find(mark); pos != std::string::npos; pos = s.find(mark)) {
            s.erase(pos, 3);
        }
    }
    return s;
}

// Dark pixels in a box of page `page` given in points from the top-left corner, rendered at 144 dpi.
int ink_in(const TempDir& dir, const fs::path& pdf, const test::PdfWord& box) {
    auto px = [](double pt) { return std::to_string(static_cast<int>(pt * 2)); };
    fs::path crop = dir / "crop";
    test::run_command({"pdftoppm", "-png", "-r", "144", "-singlefile", "-f", std::to_string(box.page), "-l",
                       std::to_string(box.page), "-x", px(box.x0), "-y", px(box.y0), "-W",
                       px(box.x1 - box.x0 + 1), "-H", px(box.y1 - box.y0 + 1), pdf.string(), crop.string()});
    return test::dark_pixels(dir / "crop.png");
}

TEST_F(PdfReport, TagsInEveryScriptAreDrawnAndExtractedAsTyped) {
    const std::vector<std::string> tags = {"Κλιματισμός", "Вентиляция", "Łódź Żółć", "İzmir Şişli",
                                           "空调机房",    "空調設備",   "공조실",    "مكيف الهواء",
                                           "מיזוג אוויר", "🏗️"};
    for (const std::string& tag : tags) {
        add(straight(500, 300, 1000, tag));
    }
    ReportInput in = input();
    in.project_name = "Проект 東京 한강";
    fs::path pdf = export_report(in);

    auto extracted = test::run_command({"pdftotext", "-layout", pdf.string(), "-"}, true);
    EXPECT_EQ(extracted.out.find("Warning"), std::string::npos) << extracted.out.substr(0, 300);
    EXPECT_EQ(extracted.out.find("Error"), std::string::npos);
    auto lines = table_lines(without_bidi_marks(extracted.out));
    EXPECT_TRUE(has_line(lines, "Project : Проект 東京 한강"));
    for (const std::string& tag : tags) {
        EXPECT_TRUE(has_line(lines, "Unit: " + tag + " 1.600 9.02 10.38")) << tag;
    }
    auto mupdf = test::run_command({"mutool", "draw", "-F", "txt", "-o", "-", pdf.string()}, true);
    std::istringstream mupdf_lines(mupdf.out);
    for (std::string l; std::getline(mupdf_lines, l);) {
        bool warning = l.find("warning") != std::string::npos || l.find("error") != std::string::npos;
        EXPECT_FALSE(warning && l.find("ICC") == std::string::npos) << l;  // no colour management here
    }
    // MuPDF 1.21 writes the halves of a surrogate pair as two characters, so the emoji is left to poppler;
    // it reads right-to-left runs in drawing order, so those are left to poppler too.
    for (const std::string& tag : {tags[0], tags[1], tags[2], tags[3], tags[4], tags[5], tags[6]}) {
        EXPECT_NE(mupdf.out.find(tag), std::string::npos) << tag;
    }

    // Every font beyond the standard two is an embedded subset with a ToUnicode map.
    for (const std::string& f : test::pdffonts_lines(pdf)) {
        if (f.rfind("Helvetica", 0) != 0) {
            EXPECT_NE(f.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << f;
        }
    }
    EXPECT_EQ(test::run_command({"qpdf", "--check", pdf.string()}).status, 0);

    // Each tag's letters leave ink where pdftotext places them.
    auto words = test::pdf_words(pdf);
    int tags_seen = 0;
    for (const auto& unit : words) {
        if (unit.text != "Unit:") {
            continue;
        }
        const test::PdfWord* next = nullptr;
        for (const auto& w : words) {
            if (w.page == unit.page && std::abs(w.y0 - unit.y0) < 2 && w.x0 > unit.x1 &&
                (next == nullptr || w.x0 < next->x0)) {
                next = &w;
            }
        }
        ASSERT_NE(next, nullptr);
        if (next->text == "AHU-01") {
            continue;
        }
        ++tags_seen;
        EXPECT_GT(ink_in(dir_, pdf, *next), 20) << next->text;
    }
    EXPECT_EQ(tags_seen, static_cast<int>(tags.size()));
}

// A right-to-left name long enough to wrap is broken in reading order: its first words are on the first
// line, each line then drawn right to left.
TEST_F(PdfReport, AWrappedRightToLeftNameKeepsItsReadingOrderFromLineToLine) {
    const std::vector<std::string> words = {"אחת", "שתיים", "שלוש",  "ארבע", "חמש",
                                            "שש",  "שבע",   "שמונה", "תשע",  "עשר"};
    std::string name;
    for (int i = 0; name.size() < 700; ++i) {
        name += (name.empty() ? "" : " ") + words[static_cast<std::size_t>(i) % words.size()];
    }
    ReportInput in = input();
    in.project_name = name;
    fs::path pdf = export_report(in);
    const std::string extracted = without_bidi_marks(test::run_command({"pdftotext", pdf.string(), "-"}).out);
    std::istringstream text(extracted);
    // pdftotext reads a line that is mostly right-to-left as such and puts "Project :" at its end; the
    // name's words, line after line, must come in the order typed.
    std::string joined;
    int project_lines = 0;
    for (std::string line; std::getline(text, line) && line.rfind("Date:", 0) != 0;) {
        if (line.find("Project :") != std::string::npos || project_lines > 0) {
            for (const char* label : {"Project : ", " Project :"}) {
                if (std::size_t at = line.find(label); at != std::string::npos) {
                    line.erase(at, std::strlen(label));
                }
            }
            line.erase(0, line.find_first_not_of(' '));
            line.erase(line.find_last_not_of(' ') + 1);
            if (line.empty()) {
                continue;
            }
            joined += (joined.empty() ? "" : " ") + line;
            ++project_lines;
        }
    }
    EXPECT_GE(project_lines, 2) << extracted.substr(0, 2000);
    EXPECT_EQ(joined, name);
}

TEST_F(PdfReport, WithoutTheUnicodeFontForeignLettersPrintAsQuestionMarks) {
    add(straight(500, 300, 1000, "Ωmega"));
    ReportInput in = input();
    in.unicode_fonts = {dir_ / "no-such-font.ttf"};
    fs::path pdf = export_report(in);
    EXPECT_TRUE(has_line(table_lines(test::pdftotext_layout(pdf)), "Unit: ?mega 1.600 9.02 10.38"));
    EXPECT_EQ(test::pdffonts_lines(pdf).size(), 2u);
}

// Pages and sizes of the images that pdfimages lists, "image" and "smask" entries apart.
struct ImageList {
    std::vector<std::string> images;  // "page WxH"
    int masks = 0;
};
ImageList list_images(const fs::path& pdf) {
    ImageList out;
    std::istringstream in(test::run_command({"pdfimages", "-list", pdf.string()}).out);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream cols(line);
        std::string page, num, type, w, h;
        cols >> page >> num >> type >> w >> h;
        if (type == "image") {
            out.images.push_back(page + " " + w + "x" + h);
        } else if (type == "smask") {
            ++out.masks;
        }
    }
    return out;
}

TEST_F(PdfReport, LegendPicturesInAnyPngFormAreEmbeddedAndMissingOnesLeaveTheCellEmpty) {
    test::PngFormat format;
    format.width = 16;
    format.height = 8;
    auto gradient = [](std::uint32_t x, std::uint32_t y, int c) {
        return (x * 16 + y * 8 + static_cast<unsigned>(c)) % 256;
    };
    std::vector<std::pair<int, int>> forms = {{PNG_COLOR_TYPE_RGBA, 16}, {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                                              {PNG_COLOR_TYPE_GRAY, 16}, {PNG_COLOR_TYPE_RGB, 8},
                                              {PNG_COLOR_TYPE_RGBA, 8},  {PNG_COLOR_TYPE_GRAY, 8}};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        format.color_type = forms[i].first;
        format.bit_depth = forms[i].second;
        format.interlaced = i % 2 == 0;
        test::write_png(picture(DUCT_TYPES[i].name), format, [&](auto x, auto y, int c) {
            unsigned v = gradient(x, y, c);
            return format.bit_depth == 16 ? v * 257 : v;
        });
    }
    // Every type after the six, "Round Duct" first, has no picture.
    for (std::size_t i = forms.size(); i < DUCT_TYPES.size(); ++i) {
        fs::remove(picture(DUCT_TYPES[i].name));
    }
    fs::remove(res_ / "logo.png");

    auto list = list_images(export_report(input()));
    EXPECT_EQ(list.images, std::vector<std::string>(6, "1 16x8"));
    EXPECT_EQ(list.masks, 3);  // the three pictures with an alpha channel
}

TEST_F(PdfReport, LogoIsDrawnOnEveryPageAndSkippedWhenMissingOrUnreadable) {
    for (int i = 0; i < 120; ++i) {
        add(straight(500, 300, 1000));
    }
    for (const DuctType& t : DUCT_TYPES) {
        fs::remove(picture(t.name));
    }
    auto with_logo = list_images(export_report(input(), "logo.pdf"));
    int pages = std::stoi(test::pdfinfo_field(dir_ / "logo.pdf", "Pages"));
    ASSERT_GE(pages, 3);
    ASSERT_EQ(static_cast<int>(with_logo.images.size()), pages);
    for (int p = 0; p < pages; ++p) {
        EXPECT_EQ(with_logo.images[static_cast<std::size_t>(p)], std::to_string(p + 1) + " 40x40");
    }

    test::write_file(res_ / "logo.png", "\x89PNG\r\n\x1a\n broken");
    EXPECT_TRUE(list_images(export_report(input(), "broken.pdf")).images.empty());
    fs::remove(res_ / "logo.png");
    EXPECT_TRUE(list_images(export_report(input(), "missing.pdf")).images.empty());
}

// The colour of one pixel of page 1 rendered at 72 dpi (one pixel a point), from the top-left corner.
std::array<int, 3> pixel_at(const fs::path& pdf, const fs::path& png_prefix, int x, int y) {
    auto r = test::run_command({"pdftoppm", "-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile",
                                pdf.string(), png_prefix.string()});
    auto image = decode_png_file(png_prefix.string() + ".png");
    if (!image.ok() || x >= static_cast<int>(image->width) || y >= static_cast<int>(image->height)) {
        ADD_FAILURE() << "no rendering: " << r.out;
        return {-1, -1, -1};
    }
    const std::uint8_t* p =
        &image->pixels[(static_cast<std::size_t>(y) * image->width + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
}

TEST_F(PdfReport, LogoKeepsItsProportionsAndItsTransparency) {
    // Two squares side by side: opaque red on the left, fully transparent green on the right. Fitted into
    // the 70 x 70 box it is 70 x 35, centred, so each square is 35 pt wide.
    test::PngFormat format;
    format.width = 2;
    format.height = 1;
    test::write_png(res_ / "logo.png", format, [](std::uint32_t x, std::uint32_t, int c) {
        std::array<unsigned, 4> left{220, 0, 0, 255};
        std::array<unsigned, 4> right{0, 220, 0, 0};
        return (x == 0 ? left : right)[static_cast<std::size_t>(c)];
    });
    fs::path pdf = export_report(input());
    int top = static_cast<int>(841.89 - (761.89 + 17.5 + 17.5));  // the middle of the drawn logo
    auto left = pixel_at(pdf, dir_ / "left", 40 + 17, top);
    auto right = pixel_at(pdf, dir_ / "right", 40 + 52, top);
    auto above = pixel_at(pdf, dir_ / "above", 40 + 17, top - 25);  // inside the box, outside the picture
    EXPECT_GT(left[0], 180);
    EXPECT_LT(left[1], 40);
    EXPECT_EQ(right, (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(above, (std::array<int, 3>{255, 255, 255}));
}

TEST_F(PdfReport, FailuresReturnTheirReasonAndLeaveNoFile) {
    add(straight(500, 300, 1000));
    fs::path out = dir_ / "out.pdf";
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            names.insert(e.path().filename().string());
        }
        return names;
    };
    auto before = listing();

    // A job the schedule cannot price in its class has no report: its pricing fails with the class named.
    auto no_class = priced("15", "Extreme Pressure");
    ASSERT_FALSE(no_class.ok());
    EXPECT_NE(no_class.error().find("\"Extreme Pressure\""), std::string::npos) << no_class.error();

    test::write_file(picture("Elbow"), "not a picture at all");
    auto bad_picture = export_pdf_report(out, input());
    ASSERT_FALSE(bad_picture.ok());
    EXPECT_NE(bad_picture.error().find("Elbow.png"), std::string::npos) << bad_picture.error();
    EXPECT_NE(bad_picture.error().find("not a PNG file"), std::string::npos) << bad_picture.error();
    EXPECT_EQ(listing(), before);

    // A report already in place stays as it was.
    test::write_file(out, "previous report");
    ASSERT_FALSE(export_pdf_report(out, input()).ok());
    EXPECT_EQ(test::read_file(out), "previous report");

    test::write_solid_png(picture("Elbow"), 30, 20, {30, 90, 200, 255});
    auto no_folder = export_pdf_report(dir_ / "missing" / "out.pdf", input());
    ASSERT_FALSE(no_folder.ok());
    EXPECT_NE(no_folder.error().find("missing"), std::string::npos) << no_folder.error();
}

TEST_F(PdfReport, TheBidSummaryReadsBackWithTheReportsHeaderAndFooter) {
    // Low Pressure, factor 15: a 500 × 300 × 1200 run (1.920 m², gauge 24, 5.64 kg/m²: net 10.8288, gross
    // 12.45312 → 12.45 kg) in AHU-01 and a 400 × 200 × 1000 run (1.200 m², gauge 26, 4.42 kg/m²: net 5.304,
    // gross 6.0996 → 6.10 kg) in AHU-02. Rates: 3.10 /kg; fabrication 0.5 h per piece at 60 /h = 30.00 each;
    // a liner on AHU-01, 1.920 m² × 10 = 19.20; markups 10 %, 5 %, 20 %.
    //   AHU-01: 12.45 kg, 38.595 → 38.60, 0.50 h, 30.00, subtotal 87.80
    //   AHU-02: 6.10 kg, 18.91, 0.50 h, 30.00, subtotal 48.91
    //   Job: 18.55 kg, 57.51, 1.00 h, 60.00, 19.20, subtotal 136.71; overhead 13.671 → 13.67; profit
    //   150.38 × 5 % = 7.519 → 7.52; tax (57.51 + 19.20) × 20 % = 15.342 → 15.34; total 173.24
    add(straight(500, 300, 1200));
    add(straight(400, 200, 1000, "AHU-02"));
    auto job = priced();
    ASSERT_TRUE(job.ok()) << job.error();
    Rates r;
    r.currency = "EUR";
    r.material_default = *ExactDecimal::parse("3.10");
    r.shop_rate = ExactDecimal(60);
    r.labour_by_type = {{"Straight Duct", LabourRates{*ExactDecimal::parse("0.5"), {}, {}, {}}}};
    r.insulation_by_tag = {{"AHU-01", InsulationRate{"liner", ExactDecimal(10)}}};
    r.overhead_pct = ExactDecimal(10);
    r.profit_pct = ExactDecimal(5);
    r.tax_pct = ExactDecimal(20);
    BidReportInput in;
    in.bid = price_bid(*job, r);
    in.project_name = "Riverside Tower";
    in.resource_dir = res_;
    in.unicode_fonts = kSystemFonts;
    in.publisher_url = "www.publisher.invalid";
    in.local_time = input().local_time;
    const fs::path out = dir_ / "bid.pdf";
    auto done = export_bid_pdf(out, in);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(test::pdfinfo_field(out, "Pages"), "1");
    EXPECT_EQ(test::pdfinfo_field(out, "Page size"), "595.28 x 841.89 pts (A4)");
    const std::string text = test::pdftotext_layout(out);
    auto lines = table_lines(text);
    for (const char* line : {"HVAC Sarvik Sheet",
                             "Project : Riverside Tower",
                             "Date: 05-03-2024 09:07",
                             "Bid Summary Quantity Amount (EUR)",
                             "Unit: AHU-01",
                             "Material 12.45 kg 38.60",
                             "Fabrication 0.50 h 30.00",
                             "Insulation (liner) 19.20",
                             "Subtotal 87.80",
                             "Unit: AHU-02",
                             "Material 6.10 kg 18.91",
                             "Subtotal 48.91",
                             "Job",
                             "Material 18.55 kg 57.51",
                             "Fabrication 1.00 h 60.00",
                             "Subtotal 136.71",
                             "Overhead (10 %) 13.67",
                             "Profit (5 %) 7.52",
                             "Tax (20 %) 15.34",
                             "TOTAL 173.24"}) {
        EXPECT_TRUE(has_line(lines, line)) << line << "\n" << text;
    }
    EXPECT_NE(text.find("Generated by Olmacor"), std::string::npos);
    EXPECT_NE(text.find("www.publisher.invalid"), std::string::npos);
    EXPECT_EQ(default_bid_file_name("Riverside Tower"), "Sarvik Bid Riverside Tower.pdf");
}

// The fonts a report tries: Windows' own where the system has a font folder, the shipped ones after them
// as the last resort; elsewhere the shipped ones as they stand.
TEST(ReportFontChain, SystemFontsThatExistComeFirstThenTheShippedOnes) {
    TempDir dir;
    const fs::path res = dir / "res";
    const fs::path system = dir / "Fonts";
    test::write_file(res / "fonts" / "DejaVuSans.ttf", "shipped");
    test::write_file(system / "seguisym.ttf", "symbols");
    test::write_file(system / "msyh.ttc", "collection");
    fs::create_directories(system / "malgun.ttf");  // a folder of that name is no font
    EXPECT_EQ(report_font_chain(res, system),
              (std::vector<fs::path>{system / "msyh.ttc", system / "seguisym.ttf",
                                     res / "fonts" / "DejaVuSans.ttf"}));
    EXPECT_EQ(report_font_chain(res, dir / "no-such-folder"),
              std::vector<fs::path>{res / "fonts" / "DejaVuSans.ttf"});

    std::vector<fs::path> shipped;
    for (const char* name : kReportFonts) {
        shipped.push_back(res / "fonts" / name);
    }
    EXPECT_EQ(report_font_chain(res, {}), shipped);
}

}  // namespace
}  // namespace sarvik
