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
    for (const char* unit : {"mm", "Inch"}) {
        SCOPED_TRACE(unit);
        const std::string pick = std::string("--unit=") + unit;
        ProcessResult x = cli({"xlsx", kExample, (dir / "job.xlsx").string(), pick, "--wastage=12.5"});
        ASSERT_EQ(x.status, 0) << x.err;
        ProcessResult c = cli({"csv", kExample, (dir / "job.csv").string(), pick, "--wastage=12.5"});
        ASSERT_EQ(c.status, 0) << c.err;
        ProcessResult checked = run_process(
            SARVIK_PYTHON3, {SARVIK_CHECK_XLSX, (dir / "job.xlsx").string(), (dir / "job.csv").string(),
                             dir.path().string(), "--heading", std::string("Dimensions (") + unit + ")"});
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }

    // To standard output: a ZIP container, as every .xlsx is.
    ProcessResult out = cli({"xlsx", kExample, "-"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out.substr(0, 4), std::string("PK\x03\x04", 4));

    ProcessResult bad = cli({"xlsx", (dir / "missing.sarvik").string(), (dir / "out.xlsx").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.starts_with("sarvik-cli: Failed to load project: ")) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xlsx"));
    ProcessResult unwritable = cli({"xlsx", kExample, (dir / "no folder" / "out.xlsx").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.err.starts_with("sarvik-cli: Failed to export XLSX: ")) << unwritable.err;
}

TEST(CliSpreadsheets, ImportAddsTheAcceptedRowsAndNamesEachRefusedOne) {
    TempDir dir;
    auto before = load_project_file(kExample, default_gauge_schedule());
    ASSERT_TRUE(before.ok()) << before.error();
    const double factor = before->settings.unit == "Inch" ? 25 : 1;

    write_file(dir / "rows.csv",
               "Type,Tag,Dimensions\r\n"
               "Straight Duct,\"AHU-9, roof\",20,12,48\r\n"
               "Round Duct,AHU-9,x,100\r\n"
               "Offset,AHU-9,500,400\r\n"
               "End Cap,,200,100\r\n");
    const auto out = dir / "out.sarvik";
    const std::string rows = (dir / "rows.csv").string();
    ProcessResult r = cli({"import", kExample, rows, out.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "sarvik-cli: " + rows + ": line 3: Diameter \"x\" is not a number\n" + "sarvik-cli: " +
                         rows + ": line 4: Offset takes 4 dimensions (Width, Height, L1, L2), 2 given\n" +
                         "sarvik-cli: 2 rows added, 2 refused\n");

    // The job as it was, the accepted rows after it, in the job's unit, settings unchanged.
    auto after = load_project_file(out, default_gauge_schedule());
    ASSERT_TRUE(after.ok()) << after.error();
    ASSERT_EQ(after->store.size(), before->store.size() + 2);
    EXPECT_EQ(after->settings, before->settings);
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
    EXPECT_EQ(entries.back().second.type, "End Cap");
    EXPECT_EQ(entries.back().second.tag, std::string("General"));

    // All accepted: status 0 and nothing on standard error; the rows can come from standard input and the
    // job go to standard output.
    ProcessOptions in;
    in.input = "Elbow,AHU-1,600,400,150,,2\n";
    ProcessResult ok = cli({"import", kExample, "-", "-"}, in);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    auto added = read_project_text(ok.out, default_gauge_schedule());
    ASSERT_TRUE(added.ok()) << added.error();
    ASSERT_EQ(added->store.size(), before->store.size() + 1);
    EXPECT_DOUBLE_EQ(added->store.entries().back().second.vals[3].value, 90);  // an empty angle is 90

    ProcessResult both = cli({"import", "-", "-", (dir / "x.sarvik").string()});
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(both.err.starts_with("sarvik-cli: the project and the rows cannot both be read")) << both.err;
    ProcessResult missing =
        cli({"import", kExample, (dir / "none.csv").string(), (dir / "x.sarvik").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.starts_with("sarvik-cli: Failed to import rows: ")) << missing.err;
    EXPECT_NE(missing.err.find("none.csv"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.sarvik"));
}

// An empty job loads whatever its schedule holds; rows added to it must price, or the job written would
// not load again.
TEST(CliSpreadsheets, ImportIntoAJobWhoseScheduleCannotPriceItWritesNothing) {
    TempDir dir;
    write_file(dir / "empty.sarvik",
               "{\"rows\": {}, \"schedule\": {\"Low Pressure\": []}, \"settings\": {\"project_name\": \"\", "
               "\"pressure\": \"High Pressure\", \"unit\": \"mm\", \"wastage\": \"15\"}}");
    ProcessResult loads = cli({"check", (dir / "empty.sarvik").string()});
    ASSERT_EQ(loads.status, 0) << loads.err;
    write_file(dir / "rows.csv", "End Cap,A,100,100\n");
    ProcessResult r = cli({"import", (dir / "empty.sarvik").string(), (dir / "rows.csv").string(),
                           (dir / "out.sarvik").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("sarvik-cli: Failed to import rows: ")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.sarvik"));
}

}  // namespace
}  // namespace sarvik::test
