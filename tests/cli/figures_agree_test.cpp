// Every view of a job's figures agrees to the digit, on the example job and on generated ones: the
// results table's CSV, "totals", "compare", the material list, the explanations and the PDF report's
// TOTALS row. And every equation "explain" prints is redone in decimal arithmetic by a checker of its
// own (check_explanations.py), as a calculator would.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/job_generator.h"
#include "common/exact_decimal.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

std::string run_cli(const std::vector<std::string>& args) {
    ProcessResult r = run_process(SARVIK_CLI, args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r.out;
}

// The cells of a CSV text as sarvik-cli writes it (BOM, CR LF, fields without quotes in these jobs
// except the dimension texts, which hold no comma).
std::vector<std::vector<std::string>> csv_cells(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

ExactDecimal dec(const std::string& text) {
    auto d = ExactDecimal::parse(text);
    EXPECT_TRUE(d.has_value()) << '"' << text << '"';
    return d.value_or(ExactDecimal::not_a_number());
}

// The figures after "→ " on the lines of one kind ("Area: ", "Net: ", "Gross: ") of the explanations.
std::vector<std::string> rounded_figures(const std::string& text, const std::string& kind, bool groups) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    bool in_group = false;
    while (std::getline(in, line)) {
        if (line.starts_with("Unit: ")) {
            in_group = true;
        } else if (line.starts_with("Item ")) {
            in_group = false;
        } else if (line.starts_with(kind) && in_group == groups) {
            std::size_t at = line.rfind(" → ");
            std::string rest = line.substr(at + std::string(" → ").size());
            out.push_back(rest.substr(0, rest.find(' ')));
        }
    }
    return out;
}

void check_job(const std::string& job, const std::string& work) {
    SCOPED_TRACE(job);
    // The results table as the window shows and exports it.
    auto table = csv_cells(run_cli({"table", job}));
    ASSERT_GT(table.size(), 1u);
    std::vector<std::vector<std::string>> items;
    std::vector<std::vector<std::string>> headers;
    for (std::size_t r = 1; r < table.size(); ++r) {
        (table[r][0].empty() ? headers : items).push_back(table[r]);
    }

    // "totals" is the summary labels; "compare" gives the same for the class in force.
    std::string totals = run_cli({"totals", job});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        totals, m, std::regex("Total Area: (\\S+) m²\nTotal Net: (\\S+) kg\nTotal Gross: (\\S+) kg")))
        << totals;
    const std::string area = m[1], net = m[2], gross = m[3];
    std::string compare = run_cli({"compare", job});
    EXPECT_NE(compare.find(" (in force): Area " + area + " m², Net " + net + " kg, Gross " + gross + " kg\n"),
              std::string::npos)
        << compare;

    // The material list: each line the sum of its gauge's rows, the total row the labels.
    auto materials = csv_cells(run_cli({"materials", job}));
    std::map<std::string, std::vector<ExactDecimal>> by_gauge;
    for (const auto& row : items) {
        auto& sums = by_gauge[row[4]];
        sums.resize(4);
        sums[0] += ExactDecimal(1);
        sums[1] += dec(row[3]);
        sums[2] += dec(row[6]);
        sums[3] += dec(row[7]);
    }
    ASSERT_EQ(materials.size(), by_gauge.size() + 2);
    for (std::size_t r = 1; r + 1 < materials.size(); ++r) {
        const auto& line = materials[r];
        ASSERT_TRUE(by_gauge.count(line[0])) << line[0];
        const auto& sums = by_gauge[line[0]];
        EXPECT_EQ(line[2], sums[0].text()) << line[0];
        EXPECT_EQ(line[3], sums[1].fixed(3)) << line[0];
        EXPECT_EQ(line[4], sums[2].fixed(2)) << line[0];
        EXPECT_EQ(line[5], sums[3].fixed(2)) << line[0];
    }
    const auto& total = materials.back();
    EXPECT_EQ(total[0], "Total");
    EXPECT_EQ(total[2], std::to_string(items.size()));
    EXPECT_EQ(total[3], area);
    EXPECT_EQ(total[4], net);
    EXPECT_EQ(total[5], gross);

    // The explanations end each figure in the table's own, item by item and group by group.
    std::string explained = run_cli({"explain", job});
    const char* kinds[] = {"Area: ", "Net: ", "Gross: "};
    const std::size_t columns[] = {3, 6, 7};
    for (int k = 0; k < 3; ++k) {
        std::vector<std::string> item_figures = rounded_figures(explained, kinds[k], false);
        std::vector<std::string> group_figures = rounded_figures(explained, kinds[k], true);
        ASSERT_EQ(item_figures.size(), items.size());
        ASSERT_EQ(group_figures.size(), headers.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(item_figures[i], items[i][columns[k]]) << kinds[k] << "item " << i + 1;
        }
        for (std::size_t g = 0; g < headers.size(); ++g) {
            EXPECT_EQ(group_figures[g], headers[g][columns[k]]) << kinds[k] << "group " << g + 1;
        }
    }
    // And each of its equations holds, redone by a checker that shares no code with the program.
    std::string text_file = work + "/explain.txt";
    write_file(text_file, explained);
    ProcessResult check = run_tool({"python3", CHECK_EXPLANATIONS, text_file});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // The PDF report's TOTALS row.
    std::string pdf = work + "/report.pdf";
    run_cli({"pdf", job, pdf});
    ProcessResult text = run_tool({"pdftotext", "-layout", pdf, "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::string words = std::regex_replace(text.out, std::regex("[ \t]+"), " ");
    EXPECT_NE(words.find("TOTALS " + area + " m² " + net + " kg " + gross + " kg"), std::string::npos)
        << area << " " << net << " " << gross;
}

TEST(FiguresAgree, OnTheExampleJob) {
    TempDir dir;
    check_job(kExample, dir.path().string());
}

TEST(FiguresAgree, OnGeneratedJobs) {
    TempDir dir;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        std::string job = (dir / ("job" + std::to_string(seed) + ".sarvik")).string();
        write_file(job, bench::generate_project_text(250 + 50 * seed, seed));
        check_job(job, dir.path().string());
    }
}

}  // namespace
}  // namespace sarvik::test
