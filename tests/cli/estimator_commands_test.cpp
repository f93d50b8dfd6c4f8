// sarvik-cli's explain, materials and compare commands on the example job, and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/project_file.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "takeoff/explain.h"

namespace sarvik::test {
namespace {

const std::string kJob = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

ProcessResult cli(const std::vector<std::string>& args) {
    return run_process(SARVIK_CLI, args);
}

TEST(CliExplain, PrintsTheCalculationOfEveryRowOrOfTheItemsAsked) {
    ProcessResult all = cli({"explain", kJob});
    ASSERT_EQ(all.status, 0) << all.err;
    auto job = load_project_file(kJob, default_gauge_schedule());
    ASSERT_TRUE(job.ok()) << job.error();
    auto expected = explain_job(job->store, job->schedule, job->settings.pressure, job->settings.wastage, {});
    ASSERT_TRUE(expected.ok()) << expected.error();
    EXPECT_EQ(all.out, *expected);
    EXPECT_TRUE(
        all.out.starts_with("Unit: AHU-01, subtotals of items #1 to #7 (7 items) in Medium Pressure\n"))
        << all.out;
    EXPECT_NE(all.out.find("\n\nUnit: EF-01, subtotals of items #11 to #13 (3 items) in Medium Pressure\n"),
              std::string::npos);

    ProcessResult one = cli({"explain", kJob, "1", "--pressure=Low Pressure"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out,
              "Item 1: Straight Duct; stored values W=1200.0 | H=600.0 | L=1500.0 (lengths in mm)\n"
              "Area: 2 × (W + H) × L / 1,000,000 = 2 × (1200 + 600) × 1500 / 1,000,000 = 5.4 → 5.400 m²\n"
              "Governing dimension: 1200 mm from Width, the largest of Width 1200 and Height 600 (lengths, "
              "radius, angle and vanes never count)\n"
              "Gauge row in Low Pressure: row 3, 916–1219 mm → 22, 0.8 mm, 6.86 kg/m²\n"
              "Net: area × unit weight = 5.4 × 6.86 = 37.044 → 37.04 kg\n"
              "Gross: net × (1 + factor / 100) = 37.044 × (1 + 15 / 100) = 42.6006 → 42.60 kg\n");

    // A project saved with an empty factor, read from standard input.
    std::string empty_factor = read_file(kJob);
    const std::string factor = "\"wastage\": \"15\"";
    ASSERT_NE(empty_factor.find(factor), std::string::npos);
    empty_factor.replace(empty_factor.find(factor), factor.size(), "\"wastage\": \"\"");
    ProcessOptions input;
    input.input = empty_factor;
    ProcessResult two = run_process(SARVIK_CLI, {"explain", "-", "13", "2"}, input);
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(two.out.starts_with("Item 13: ")) << two.out;
    EXPECT_NE(two.out.find("Factor % is empty, so 15 % is used\n\nItem 2: "), std::string::npos) << two.out;
}

TEST(CliMaterials, WritesTheListAsCsvForTheChosenSheetAndClass) {
    // Each line is the sum of its items as the table shows them, so the total row is what "totals" and
    // "compare" print: 36.904 m², 256.30 kg and 294.75 kg in the class in force.
    ProcessResult r = cli({"materials", kJob});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "\xEF\xBB\xBFGauge,Thickness (mm),Items,Area (m²),Net Weight (kg),Gross Weight (kg),Sheets 1220 × "
        "2440 mm,Note\r\n"
        "24,0.7,7,11.474,64.73,74.43,5,3 pieces larger than one sheet\r\n"
        "22,0.8,3,11.390,78.13,89.85,5,3 pieces larger than one sheet\r\n"
        "20,1.0,3,14.040,113.44,130.47,6,3 pieces larger than one sheet\r\n"
        "Total,,13,36.904,256.30,294.75,16,9 pieces larger than one sheet\r\n");

    ProcessResult low = cli({"materials", "--sheet", "1250x2500", kJob, "--pressure", "Low Pressure"});
    ASSERT_EQ(low.status, 0) << low.err;
    EXPECT_EQ(
        low.out,
        "\xEF\xBB\xBFGauge,Thickness (mm),Items,Area (m²),Net Weight (kg),Gross Weight (kg),Sheets 1250 × "
        "2500 mm,Note\r\n"
        "26,0.5,2,6.126,27.08,31.14,3,2 pieces larger than one sheet\r\n"
        "24,0.7,8,16.738,94.42,108.56,7,4 pieces larger than one sheet\r\n"
        "22,0.8,3,14.040,96.31,110.76,6,3 pieces larger than one sheet\r\n"
        "Total,,13,36.904,217.81,250.46,16,9 pieces larger than one sheet\r\n");

    // Sheets in inches, the job's 25 mm each.
    ProcessResult inch = cli({"materials", kJob, "--sheet=48x120in"});
    ASSERT_EQ(inch.status, 0) << inch.err;
    EXPECT_NE(inch.out.find("Gross Weight (kg),Sheets 48 × 120 in,Note\r\n"), std::string::npos) << inch.out;
}

TEST(CliMaterials, RefusesOrderQuantitiesButKeepsTheWeights) {
    struct Case {
        const char* wastage;
        const char* total;  // the total row as printed
        const char* err;
    };
    const std::vector<Case> cases = {
        {"inf", "Total,,13,36.904,256.30,inf,,9 pieces larger than one sheet\r\n",
         "Sheets are not worked out: the wastage factor inf % is not a finite number\n"},
        {"nan", "Total,,13,36.904,256.30,nan,,9 pieces larger than one sheet\r\n",
         "Sheets are not worked out: the wastage factor nan % is not a finite number\n"},
        {"1e300", ",,9 pieces larger than one sheet\r\n",
         "Sheets are not worked out: the 24 gauge line would need more than 1,000,000,000 sheets of 1220 × "
         "2440 mm\n"},
    };
    // The factor as a project holds it (the option takes only plain decimal numbers, not inf and nan).
    const std::string job = read_file(kJob);
    const std::string factor = "\"wastage\": \"15\"";
    ASSERT_NE(job.find(factor), std::string::npos);
    for (const Case& c : cases) {
        std::string with_factor = job;
        with_factor.replace(job.find(factor), factor.size(),
                            "\"wastage\": \"" + std::string(c.wastage) + "\"");
        ProcessOptions input;
        input.input = with_factor;
        ProcessResult r = run_process(SARVIK_CLI, {"materials", "-"}, input);
        EXPECT_EQ(r.status, 1) << c.wastage;
        EXPECT_TRUE(r.out.ends_with(c.total)) << r.out;
        EXPECT_EQ(r.err, std::string("sarvik-cli: ") + c.err) << c.wastage;
    }
    ProcessResult plain = cli({"materials", kJob, "--wastage", "1e300"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, std::string("sarvik-cli: ") + cases[2].err);
}

TEST(CliCompare, TotalsInEveryClassAgainstTheClassInForce) {
    ProcessResult r = cli({"compare", kJob});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Low Pressure: Area 36.904 m² (0.000), Net 217.81 kg (-38.49), Gross 250.46 kg (-44.29)\n"
              "Medium Pressure (in force): Area 36.904 m², Net 256.30 kg, Gross 294.75 kg\n"
              "High Pressure: Area 36.904 m² (0.000), Net 290.56 kg (+34.26), Gross 334.14 kg (+39.39)\n"
              "Differences in brackets are to Medium Pressure.\n");
    // The class in force matches what "totals" prints for the job.
    EXPECT_EQ(cli({"totals", kJob}).out,
              "Total Area: 36.904 m²\nTotal Net: 256.30 kg\nTotal Gross: 294.75 kg\n");

    ProcessResult none = cli({"compare", kJob, "--wastage=0"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("Medium Pressure (in force): Area 36.904 m², Net 256.30 kg, Gross 256.30 kg\n"),
              std::string::npos)
        << none.out;
}

TEST(CliEstimatorCommands, FailuresAndBadArguments) {
    TempDir dir;
    write_file(dir / "bad.sarvik", "{\"rows\": 5}");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    };
    const std::vector<Case> cases = {
        {{"explain", kJob, "14"},
         1,
         "sarvik-cli: Failed to explain: there is no item #14 (the table has 13 items)\n"},
        {{"explain", (dir / "bad.sarvik").string()}, 1, "sarvik-cli: Failed to load project: "},
        {{"materials", (dir / "none.sarvik").string()}, 1, "sarvik-cli: Failed to load project: "},
        {{"compare", (dir / "bad.sarvik").string()}, 1, "sarvik-cli: Failed to load project: "},
        {{"explain", kJob, "0"}, 2, "sarvik-cli: an item number is a whole number from 1: 0\n"},
        {{"explain", kJob, "1x"}, 2, "sarvik-cli: an item number is a whole number from 1: 1x\n"},
        {{"explain"}, 2, "sarvik-cli: missing arguments\n"},
        {{"materials", kJob, "--sheet", "1220"}, 2, "sarvik-cli: --sheet: the sheet size \"1220\" is not"},
        {{"materials", kJob, "--sheet", "5x5"},
         2,
         "sarvik-cli: --sheet: the sheet size \"5x5\" is no sheet stock: each side must be from 100 mm to "
         "10,000 mm (4 to 400 in), such as 1220x2440\n"},
        {{"materials", kJob, "--sheet", "1e9x1e9"},
         2,
         "sarvik-cli: --sheet: the sheet size \"1e9x1e9\" is no"},
        {{"materials", kJob, "--sheet"}, 2, "sarvik-cli: --sheet needs a value\n"},
        {{"materials", kJob, "3"}, 2, "sarvik-cli: too many arguments\n"},
        {{"materials", kJob, "--pressure", "Low"}, 2, "sarvik-cli: --pressure takes"},
        {{"explain", kJob, "--sheet=1220x2440"}, 2, "sarvik-cli: unexpected argument: --sheet=1220x2440\n"},
        {{"compare", kJob, "--pressure", "Low Pressure"}, 2, "sarvik-cli: unexpected argument: --pressure\n"},
    };
    for (const Case& c : cases) {
        ProcessResult r = cli(c.args);
        std::string what = c.args.size() > 2 ? c.args[0] + " " + c.args[2] : c.args[0];
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << what << ": " << r.err;
        EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.status == 2) << what;
        EXPECT_TRUE(r.out.empty()) << what;
    }
}

}  // namespace
}  // namespace sarvik::test
