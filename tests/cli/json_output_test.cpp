// sarvik-cli --format json: one JSON object that Python's reader accepts, whose figures are the text
// output's figures exactly as printed, for totals, explain, materials and compare.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

const std::string kJob = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

std::string run_ok(const std::vector<std::string>& args) {
    ProcessResult r = run_process(SARVIK_CLI, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

// The output read by a reader that is not ours, and by ours for the checks below.
Value json_of(const std::vector<std::string>& args) {
    const std::string out = run_ok(args);
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    ProcessOptions in;
    in.input = out;
    ProcessResult python = run_tool(
        {"python3", "-c", "import json, sys; d = json.load(sys.stdin); print(type(d).__name__)"}, in);
    EXPECT_EQ(python.status, 0) << python.err;
    EXPECT_EQ(python.out, "dict\n");
    auto value = parse_json(out);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? *value : Value();
}

const std::string& text(const Value& object, std::string_view key) {
    const Value* v = object.find(key);
    static const std::string missing = "(missing)";
    return v != nullptr && v->is_string() ? v->as_string() : missing;
}

std::int64_t count(const Value& object, std::string_view key) {
    const Value* v = object.find(key);
    return v != nullptr && v->is_int() ? v->as_int() : -1;
}

// The fields of CSV lines as the export writes them; quoted fields keep their text.
std::vector<std::vector<std::string>> csv_cells(std::string csv) {
    if (csv.starts_with("\xEF\xBB\xBF")) {
        csv.erase(0, 3);
    }
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line, '\n')) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        std::vector<std::string> cells(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    cells.back() += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (line[i] == ',' && !quoted) {
                cells.emplace_back();
            } else {
                cells.back() += line[i];
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST(CliJson, TotalsAreTheSummaryFiguresAsShown) {
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--pressure", "High Pressure", "--wastage", "12.5"}}) {
        std::vector<std::string> args = {"totals", kJob};
        args.insert(args.end(), options.begin(), options.end());
        const std::string shown = run_ok(args);
        args.push_back("--format=json");
        const Value v = json_of(args);
        EXPECT_EQ(shown, "Total Area: " + text(v, "area_m2") + " m²\nTotal Net: " + text(v, "net_kg") +
                             " kg\nTotal Gross: " + text(v, "gross_kg") + " kg\n");
    }
    const std::string json = run_ok({"totals", kJob, "--format", "json"});
    EXPECT_EQ(json, "{\"area_m2\": \"36.904\", \"net_kg\": \"256.30\", \"gross_kg\": \"294.75\"}\n");
    // The README shows this very output.
    EXPECT_NE(read_file(std::string(SARVIK_EXAMPLES) + "/../README.md")
                  .find("$ sarvik-cli totals examples/riverside-clinic.sarvik --format json\n" + json),
              std::string::npos);
}

TEST(CliJson, MaterialsAreTheListsCellsWithCountsAsIntegers) {
    const auto cells = csv_cells(run_ok({"materials", kJob, "--sheet=1250x2500", "--pressure=Low Pressure"}));
    const Value v =
        json_of({"materials", kJob, "--sheet=1250x2500", "--pressure=Low Pressure", "--format=json"});
    EXPECT_EQ(text(v, "pressure"), "Low Pressure");
    ASSERT_NE(v.find("sheet"), nullptr);
    EXPECT_EQ(text(*v.find("sheet"), "width"), "1250");
    EXPECT_EQ(text(*v.find("sheet"), "length"), "2500");
    EXPECT_EQ(text(*v.find("sheet"), "unit"), "mm");
    ASSERT_EQ(cells.size(), 5u);  // the heading, three gauges and the total
    const Value* gauges = v.find("gauges");
    ASSERT_TRUE(gauges != nullptr && gauges->is_array());
    ASSERT_EQ(gauges->as_array().size(), 3u);
    std::vector<const Value*> lines;
    for (const Value& g : gauges->as_array()) {
        lines.push_back(&g);
    }
    lines.push_back(v.find("total"));
    ASSERT_NE(lines.back(), nullptr);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Value& l = *lines[i];
        const std::vector<std::string>& c = cells[i + 1];
        const bool total = i + 1 == lines.size();
        EXPECT_EQ(total ? "Total" : text(l, "gauge"), c[0]);
        EXPECT_EQ(total ? "" : text(l, "thickness_mm"), c[1]);
        EXPECT_EQ(std::to_string(count(l, "items")), c[2]);
        EXPECT_EQ(text(l, "area_m2"), c[3]);
        EXPECT_EQ(text(l, "net_kg"), c[4]);
        EXPECT_EQ(text(l, "gross_kg"), c[5]);
        EXPECT_EQ(std::to_string(count(l, "sheets")), c[6]);
        EXPECT_EQ(text(l, "note"), c[7]);
    }
}

TEST(CliJson, MaterialsInInchesAndRefusedOrders) {
    const Value inch = json_of({"materials", kJob, "--sheet=48x120in", "--format=json"});
    ASSERT_NE(inch.find("sheet"), nullptr);
    const auto heading = csv_cells(run_ok({"materials", kJob, "--sheet=48x120in"}))[0][6];
    const Value& sheet = *inch.find("sheet");
    EXPECT_EQ("Sheets " + text(sheet, "width") + " × " + text(sheet, "length") + " " + text(sheet, "unit"),
              heading);
    EXPECT_EQ(inch.find("order_error"), nullptr);

    // Too many sheets: the weights stand, the sheets are null, the reason is given and the status says so.
    ProcessResult refused = run_process(SARVIK_CLI, {"materials", kJob, "--wastage=1e300", "--format=json"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("sarvik-cli: Sheets are not worked out: ", 0), 0u) << refused.err;
    auto v = parse_json(refused.out);
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ("sarvik-cli: " + text(*v, "order_error") + "\n", refused.err);
    ASSERT_NE(v->find("total"), nullptr);
    EXPECT_TRUE(v->find("total")->find("sheets")->is_null());
    EXPECT_EQ(text(*v->find("total"), "net_kg"), "256.30");
}

TEST(CliJson, CompareGivesEveryClassWithItsDifferencesAsPrinted) {
    const std::string shown = run_ok({"compare", kJob, "--wastage=10"});
    const Value v = json_of({"compare", kJob, "--wastage=10", "--format=json"});
    EXPECT_EQ(text(v, "in_force"), "Medium Pressure");
    const Value* classes = v.find("classes");
    ASSERT_TRUE(classes != nullptr && classes->is_array());
    std::string rebuilt;
    for (const Value& c : classes->as_array()) {
        const Value* in_force = c.find("in_force");
        ASSERT_TRUE(in_force != nullptr && in_force->is_bool());
        const Value* d = c.find("differences");
        EXPECT_EQ(d == nullptr, in_force->as_bool());
        auto part = [&](const char* name, const char* key, const char* unit) {
            return std::string(name) + " " + text(c, key) + " " + unit +
                   (d != nullptr ? " (" + text(*d, key) + ")" : "");
        };
        rebuilt += text(c, "pressure") + (in_force->as_bool() ? " (in force)" : "") + ": " +
                   part("Area", "area_m2", "m²") + ", " + part("Net", "net_kg", "kg") + ", " +
                   part("Gross", "gross_kg", "kg") + "\n";
    }
    EXPECT_EQ(rebuilt + "Differences in brackets are to Medium Pressure.\n", shown);
}

TEST(CliJson, ExplainGivesEachRowsLinesAndTheFiguresOfItsTableRow) {
    const auto table = csv_cells(run_ok({"table", kJob, "--pressure=High Pressure"}));
    for (const std::vector<std::string>& items : std::vector<std::vector<std::string>>{{}, {"12", "3"}}) {
        std::vector<std::string> args = {"explain", kJob, "--pressure=High Pressure"};
        args.insert(args.end(), items.begin(), items.end());
        const std::string shown = run_ok(args);
        args.push_back("--format=json");
        const Value v = json_of(args);
        EXPECT_EQ(text(v, "pressure"), "High Pressure");
        const Value* rows = v.find("rows");
        ASSERT_TRUE(rows != nullptr && rows->is_array());
        EXPECT_EQ(rows->as_array().size(), items.empty() ? table.size() - 1 : items.size());
        std::string rebuilt;
        std::size_t row_of_table = 1;
        for (const Value& row : rows->as_array()) {
            const bool group = text(row, "row") == "group";
            // With no numbers the rows come in table order; an item asked for is its "#" row.
            if (!items.empty()) {
                row_of_table = 0;
                while (row_of_table < table.size() &&
                       table[row_of_table][0] != std::to_string(count(row, "item"))) {
                    ++row_of_table;
                }
            }
            ASSERT_LT(row_of_table, table.size());
            const std::vector<std::string>& cells = table[row_of_table++];
            if (group) {
                EXPECT_EQ("Unit: " + text(row, "tag"), cells[1]);
                EXPECT_GT(count(row, "first_item"), 0);
            } else {
                EXPECT_EQ(std::to_string(count(row, "item")), cells[0]);
                EXPECT_EQ(text(row, "type"), cells[1]);
                EXPECT_EQ(text(row, "gauge"), cells[4]);
                EXPECT_EQ(text(row, "thickness_mm"), cells[5]);
            }
            EXPECT_EQ(text(row, "area_m2"), cells[3]);
            EXPECT_EQ(text(row, "net_kg"), cells[6]);
            EXPECT_EQ(text(row, "gross_kg"), cells[7]);
            const Value* lines = row.find("lines");
            ASSERT_TRUE(lines != nullptr && lines->is_array());
            rebuilt += rebuilt.empty() ? "" : "\n";
            for (const Value& l : lines->as_array()) {
                rebuilt += l.as_string() + "\n";
            }
        }
        EXPECT_EQ(rebuilt, shown);
    }
}

}  // namespace
}  // namespace sarvik::test
