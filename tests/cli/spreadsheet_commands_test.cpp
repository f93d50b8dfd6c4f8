// sarvik-cli's spreadsheet commands run as a program: xlsx writes the table as a workbook, import adds
// the rows of a CSV file to a job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/project_file.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

ProcessResult cli(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
    return run_process(SARVIK_CLI, args, options);
}

TEST(CliSpreadsheets, XlsxReadsBackAsTheCsvOfTheSameJob) {
    TempDir dir;
    ProcessResult x = cli({"xlsx", kExample, (dir / "job.xlsx").string(), "--unit=Inch"});
    ASSERT_EQ(x.status, 0) << x.err;
    ProcessResult c = cli({"csv", kExample, (dir / "job.csv").string(), "--unit=Inch"});
    ASSERT_EQ(c.status, 0) << c.err;
    ProcessResult checked =
        run_process(SARVIK_PYTHON3, {SARVIK_CHECK_XLSX, (dir / "job.xlsx").string(),
                                     (dir / "job.csv").string(), dir.path().string(), "--inch"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

    ProcessResult bad = cli({"xlsx", (dir / "missing.sarvik").string(), (dir / "out.xlsx").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Failed to load project: "), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xlsx"));
}

TEST(CliSpreadsheets, ImportAddsTheAcceptedRowsAndNamesEachRefusedOne) {
    TempDir dir;
    auto before = load_project_file(kExample, default_gauge_schedule());
    ASSERT_TRUE(before.ok()) << before.error();
    const std::string unit = before->settings.unit;
    const double factor = unit == "Inch" ? 25 : 1;

    write_file(dir / "rows.csv",
               "Type,Tag,Dimensions\r\n"
               "Straight Duct,\"AHU-9, roof\",20,12,48\r\n"
               "Round Duct,AHU-9,x,100\r\n"
               "Offset,AHU-9,500,400\r\n"
               "End Cap,,200,100\r\n");
    const auto out = dir / "out.sarvik";
    ProcessResult r = cli({"import", kExample, (dir / "rows.csv").string(), out.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "sarvik-cli: " + (dir / "rows.csv").string() +
                         ": line 3: Diameter \"x\" is not a number\n" +
                         "sarvik-cli: " + (dir / "rows.csv").string() +
                         ": line 4: Offset takes 4 dimensions (Width, Height, L1, L2), 2 given\n" +
                         "sarvik-cli: 2 rows added, 2 refused\n");

    auto after = load_project_file(out, default_gauge_schedule());
    ASSERT_TRUE(after.ok()) << after.error();
    ASSERT_EQ(after->store.size(), before->store.size() + 2);
    EXPECT_EQ(after->settings.unit, unit);
    const auto& entries = after->store.entries();
    for (std::size_t i = 0; i < before->store.size(); ++i) {
        EXPECT_EQ(entries[i], before->store.entries()[i]);
    }
    const RowRecord& straight = entries[entries.size() - 2].second;
    EXPECT_EQ(straight.type, "Straight Duct");
    EXPECT_EQ(straight.tag, std::string("AHU-9, roof"));
    ASSERT_EQ(straight.vals.size(), 3u);
    EXPECT_DOUBLE_EQ(straight.vals[0].value, 20 * factor);
    EXPECT_DOUBLE_EQ(straight.vals[2].value, 48 * factor);
    const RowRecord& cap = entries.back().second;
    EXPECT_EQ(cap.type, "End Cap");
    EXPECT_EQ(cap.tag, std::string("General"));

    // All accepted: status 0 and nothing on standard error; the rows can come from standard input.
    ProcessOptions in;
    in.input = "Elbow,AHU-1,600,400,150,,2\n";
    ProcessResult ok = cli({"import", kExample, "-", (dir / "ok.sarvik").string()}, in);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    auto added = load_project_file(dir / "ok.sarvik", default_gauge_schedule());
    ASSERT_TRUE(added.ok()) << added.error();
    ASSERT_EQ(added->store.size(), before->store.size() + 1);
    EXPECT_DOUBLE_EQ(added->store.entries().back().second.vals[3].value, 90);  // an empty angle is 90

    ProcessResult missing =
        cli({"import", kExample, (dir / "none.csv").string(), (dir / "x.sarvik").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.csv"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.sarvik"));
}

}  // namespace
}  // namespace sarvik::test
