// sarvik-cli bid, and the costs explain and compare add, on a job worked by hand and on generated jobs
// with random rates: every format says the same, and the job is the sum of its groups.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/job_generator.h"
#include "common/exact_decimal.h"
#include "common/json.h"
#include "support/random_rates.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

const std::string kHandWorked = std::string(SARVIK_FIXTURES) + "/hand_worked_bid.sarvik";

ProcessResult cli(const std::vector<std::string>& args) {
    return run_process(SARVIK_CLI, args);
}

std::string out_of(const std::vector<std::string>& args) {
    ProcessResult r = cli(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r.out;
}

ExactDecimal dec(const std::string& text) {
    auto d = ExactDecimal::parse(text);
    EXPECT_TRUE(d.has_value()) << '"' << text << '"';
    return d.value_or(ExactDecimal::not_a_number());
}

// The lines of sarvik-cli's CSV (BOM, CR LF; these fields hold no comma or quote).
std::vector<std::vector<std::string>> csv_cells(std::string text) {
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF"));
    text.erase(0, 3);
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_TRUE(line.ends_with('\r'));
        line.pop_back();
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t at = line.find(','); at != std::string::npos; at = line.find(',', start)) {
            cells.push_back(line.substr(start, at - start));
            start = at + 1;
        }
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

const std::vector<std::string> kJsonMembers = {"material_kg",
                                               "material",
                                               "fabrication_hours",
                                               "fabrication",
                                               "installation_hours",
                                               "installation",
                                               "accessories",
                                               "insulation",
                                               "subtotal",
                                               "overhead",
                                               "profit",
                                               "tax",
                                               "total"};

TEST(CliBid, TheHandWorkedJob) {
    // Medium Pressure, factor 15; the items' figures as the table shows them:
    //   1 AHU-01 Straight Duct 1200 × 600 × 1500: 5.400 m², gauge 20, gross 50.1768 → 50.18 kg
    //   2 AHU-01 End Cap 500 × 400: 0.200 m², gauge 24, gross 1.2972 → 1.30 kg
    //   3 AHU-02 Straight Duct 600 × 300 × 1500: 2.700 m², gauge 24, gross 17.5122 → 17.51 kg
    // With the job's rates, each product of shown figures rounded half away from zero once:
    //   1 material 50.18 × 3.05 = 153.049 → 153.05; fabrication 0.25 + 0.12 × 5.4 = 0.898 → 0.90 h × 68 =
    //     61.20; installation 0.40 + 0.08 × 5.4 = 0.832 → 0.83 h × 92 = 76.36; accessories 0.85 × 5.4 +
    //     4.50 × 1.5 = 11.34
    //   2 material 1.30 × 3.10 = 4.03; fabrication 0.15 + 0.1 × 0.2 = 0.17 h × 68 = 11.56; installation
    //     0.1 + 0.05 × 0.2 = 0.11 h × 92 = 10.12; accessories 1.25
    //   3 material 17.51 × 3.10 = 54.281 → 54.28; fabrication 0.574 → 0.57 h × 68 = 38.76; installation
    //     0.616 → 0.62 h × 92 = 57.04; accessories 0.85 × 2.7 + 4.5 × 1.5 = 9.045 → 9.05
    //   AHU-01: 51.48 kg, 157.08, 1.07 h, 72.76, 0.94 h, 86.48, 12.59, liner 5.600 × 14.50 = 81.20, 410.11
    //   AHU-02: 17.51 kg, 54.28, 0.57 h, 38.76, 0.62 h, 57.04, 9.05, wrap 2.700 × 9.75 = 26.325 → 26.33,
    //     185.46
    //   Job: 68.99 kg, 211.36, 1.64 h, 111.52, 1.56 h, 143.52, 21.64, 107.53, 595.57; overhead 12 % =
    //     71.4684 → 71.47; profit 8 % of 667.04 = 53.3632 → 53.36; tax 7 % of 340.53 = 23.8371 → 23.84;
    //     total 744.24
    const std::vector<std::vector<std::string>> table = {
        {"Unit", "Material (kg)", "Material", "Fabrication (h)", "Fabrication", "Installation (h)",
         "Installation", "Accessories", "Insulation", "Subtotal", "Overhead", "Profit", "Tax", "Total"},
        {"AHU-01", "51.48", "157.08", "1.07", "72.76", "0.94", "86.48", "12.59", "81.20", "410.11", "", "",
         "", ""},
        {"AHU-02", "17.51", "54.28", "0.57", "38.76", "0.62", "57.04", "9.05", "26.33", "185.46", "", "", "",
         ""},
        {"Job", "68.99", "211.36", "1.64", "111.52", "1.56", "143.52", "21.64", "107.53", "595.57", "71.47",
         "53.36", "23.84", "744.24"},
    };
    EXPECT_EQ(csv_cells(out_of({"bid", kHandWorked, "--format", "csv"})), table);

    auto json = parse_json(out_of({"bid", kHandWorked, "--format=json"}));
    ASSERT_TRUE(json.ok()) << json.error();
    EXPECT_EQ(*json->find("currency"), Value("USD"));
    const Value::Array& groups = json->find("groups")->as_array();
    ASSERT_EQ(groups.size(), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
        const Value::Object& members = groups[g].as_object();
        ASSERT_EQ(members.size(), 9u);
        EXPECT_EQ(members[0].key, "tag");
        EXPECT_EQ(members[0].value, Value(table[g + 1][0]));
        for (std::size_t m = 0; m < 8; ++m) {
            EXPECT_EQ(members[m + 1].key, kJsonMembers[m]);
            EXPECT_EQ(members[m + 1].value, Value(table[g + 1][m + 1])) << kJsonMembers[m];
        }
    }
    const Value::Object& job = json->find("job")->as_object();
    ASSERT_EQ(job.size(), 13u);
    for (std::size_t m = 0; m < 13; ++m) {
        EXPECT_EQ(job[m].key, kJsonMembers[m]);
        EXPECT_EQ(job[m].value, Value(table[3][m + 1])) << kJsonMembers[m];
    }

    const std::string text = out_of({"bid", kHandWorked});
    for (const char* line : {"Bid: Hand Worked (USD)\n", "AHU-02 (1 item)\n",
                             "  Insulation (wrap)                            26.33\n",
                             "  Tax (7 %)                                    23.84\n",
                             "  Total                                       744.24\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }

    // The explanations end with the costs, each step as worked above.
    const std::string explained = out_of({"explain", kHandWorked, "3"});
    EXPECT_TRUE(explained.ends_with(
        "Material: 17.51 kg × 3.1 /kg (gauge 24) = 54.281 → 54.28\n"
        "Fabrication: 0.25 h + 0.12 h/m² × 2.700 m² = 0.574 h → 0.57 h; 0.57 h × 68 /h = 38.76\n"
        "Installation: 0.4 h + 0.08 h/m² × 2.700 m² = 0.616 h → 0.62 h; 0.62 h × 92 /h = 57.04\n"
        "Accessories: 0 + 0.85 /m² × 2.700 m² + 4.5 /m × 1.5 m = 9.045 → 9.05\n"))
        << explained;
    const std::string groups_explained = out_of({"explain", kHandWorked});
    EXPECT_NE(groups_explained.find("Insulation (wrap): 2.700 m² × 9.75 /m² = 26.325 → 26.33\n"
                                    "Subtotal: 54.28 + 38.76 + 57.04 + 9.05 + 26.33 = 185.46\n"),
              std::string::npos)
        << groups_explained;
    auto explained_json = parse_json(out_of({"explain", kHandWorked, "3", "--format", "json"}));
    ASSERT_TRUE(explained_json.ok());
    const Value::Array& lines = explained_json->find("rows")->as_array()[0].find("lines")->as_array();
    EXPECT_EQ(lines.back(), Value("Accessories: 0 + 0.85 /m² × 2.700 m² + 4.5 /m × 1.5 m = 9.045 → 9.05"));

    // The comparison adds each class's bid total.
    EXPECT_NE(out_of({"compare", kHandWorked})
                  .find("Medium Pressure (in force): Area 8.300 m², Net 59.99 kg, "
                        "Gross 68.99 kg, Bid 744.24\n"),
              std::string::npos);
    auto compared = parse_json(out_of({"compare", kHandWorked, "--format", "json"}));
    ASSERT_TRUE(compared.ok());
    EXPECT_EQ(*compared->find("classes")->as_array()[1].find("bid_total"), Value("744.24"));
}

TEST(CliBid, ARatesFileReplacesTheJobsRatesAndFaultsAreNamed) {
    TempDir dir;
    // Only a shop rate: the material and everything else cost nothing.
    write_file(dir / "shop.sarvik-rates", R"({"currency": "EUR", "labour": {"shop_rate": 100}})");
    auto cells = csv_cells(
        out_of({"bid", kHandWorked, "--rates", (dir / "shop.sarvik-rates").string(), "--format", "csv"}));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[3], (std::vector<std::string>{"Job", "68.99", "0.00", "0.00", "0.00", "0.00", "0.00",
                                                  "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));

    write_file(dir / "bad.sarvik-rates", R"({"material_per_kg": {"by_gauge": {"18": -3.0}}})");
    ProcessResult bad = cli({"bid", kHandWorked, "--rates", (dir / "bad.sarvik-rates").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "sarvik-cli: Failed to load rates: rates: material_per_kg.by_gauge.18 must be a number ≥ 0\n");

    ProcessResult none = cli({"bid", std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "sarvik-cli: Failed to make the bid: the project has no rates; give a rates file with "
              "--rates FILE\n");

    ProcessResult csv_elsewhere = cli({"totals", kHandWorked, "--format", "csv"});
    EXPECT_EQ(csv_elsewhere.status, 2);
    EXPECT_TRUE(csv_elsewhere.err.starts_with("sarvik-cli: --format takes text or json\n"))
        << csv_elsewhere.err;

    // A job without rates is explained and compared as before: no cost lines.
    const std::string example = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";
    EXPECT_EQ(out_of({"explain", example}).find("Material: "), std::string::npos);
    EXPECT_EQ(out_of({"compare", example}).find(", Bid "), std::string::npos);
}

TEST(CliBid, EveryFormatAgreesAndTheJobIsTheSumOfItsGroupsOnGeneratedJobs) {
    TempDir dir;
    std::mt19937 gen(2027);
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        const std::string job = (dir / "job.sarvik").string();
        const std::string rates = (dir / "job.sarvik-rates").string();
        // The job carries rates of its own, which the rates file given to bid replaces.
        std::string project = bench::generate_project_text(150 + 40 * seed, seed);
        ASSERT_TRUE(project.ends_with("}"));
        const std::string own = random_rates_text(gen);
        project.insert(project.size() - 1, ", \"estimate\": " + own);
        write_file(job, project);
        write_file(rates, own);
        const auto cells = csv_cells(out_of({"bid", job, "--rates", rates, "--format", "csv"}));
        auto json = parse_json(out_of({"bid", job, "--rates", rates, "--format", "json"}));
        ASSERT_TRUE(json.ok()) << json.error();
        const std::string text = out_of({"bid", job, "--rates", rates});
        ASSERT_GE(cells.size(), 3u);
        const auto& groups = json->find("groups")->as_array();
        ASSERT_EQ(groups.size() + 2, cells.size());

        // The job's line is the sum of the groups' lines, column by column, and its total of its parts.
        const std::vector<std::string>& job_line = cells.back();
        for (std::size_t col = 1; col <= 9; ++col) {
            ExactDecimal sum;
            for (std::size_t r = 1; r + 1 < cells.size(); ++r) {
                sum += dec(cells[r][col]);
                EXPECT_EQ(groups[r - 1].find(kJsonMembers[col - 1]) != nullptr
                              ? groups[r - 1].find(kJsonMembers[col - 1])->as_string()
                              : std::string("(none)"),
                          col == 9 ? std::string("(none)") : cells[r][col]);
            }
            EXPECT_EQ(sum, dec(job_line[col])) << cells[0][col] << " of seed " << seed;
        }
        EXPECT_EQ(dec(job_line[13]),
                  dec(job_line[9]) + dec(job_line[10]) + dec(job_line[11]) + dec(job_line[12]));
        for (std::size_t col = 1; col <= 13; ++col) {
            EXPECT_EQ(json->find("job")->find(kJsonMembers[col - 1])->as_string(), job_line[col]);
        }
        // The text shows the same figures, and the bid's kilograms are the summary label's gross weight,
        // both sums of the item rows as the table shows them.
        EXPECT_NE(text.find("  Total" + std::string(45 - job_line[13].size(), ' ') + job_line[13] + "\n"),
                  std::string::npos)
            << text;
        auto totals = parse_json(out_of({"totals", job, "--format", "json"}));
        ASSERT_TRUE(totals.ok());
        EXPECT_EQ(totals->find("gross_kg")->as_string(), job_line[1]);
        // The job's own rates give the same bid, and compare's class in force shows its total.
        EXPECT_EQ(out_of({"bid", job}), text);
        const std::string compared = out_of({"compare", job});
        const std::string in_force = compared.substr(0, compared.find('\n', compared.find("(in force)")) + 1);
        EXPECT_TRUE(in_force.ends_with(", Bid " + job_line[13] + "\n")) << compared;
        // Other rates give another bid.
        write_file(rates, random_rates_text(gen));
        EXPECT_NE(out_of({"bid", job, "--rates", rates}), text);
    }
}

}  // namespace
}  // namespace sarvik::test
