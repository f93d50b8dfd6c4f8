// The .xlsx export read back by readers that are not ours (openpyxl, LibreOffice) and compared cell by
// cell with the CSV export of the same table.
#include "files/xlsx_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/csv_export.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "takeoff/commit.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

RowRecord committed(std::string_view type, std::string_view unit, std::string_view tag,
                    std::vector<FormField> fields) {
    auto r = commit_form(type, unit, tag, fields);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : RowRecord{};
}

// Two groups with texts a spreadsheet could misread (a comma, quotes, a formula sign, letters beyond
// ASCII), an item whose figures are zero, a gauge that is not a number, and a duplicated row still at
// the table's end.
std::vector<TableRow> job_rows(std::string_view unit, std::string& dims_heading) {
    RowStore store;
    store.put("id_1", committed("Straight Duct", unit, "AHU-02",
                                {{"Width", "20"}, {"Height", "12"}, {"Length", "48"}}));
    store.put("id_2", committed("End Cap", unit, "=A,B \"x\"", {{"Width", "333.3"}, {"Height", "1000"}}));
    store.put("id_3", committed("Round Duct", unit, "Ström", {{"Diameter", "300"}, {"Length", "0"}}));
    store.put(
        "id_4",
        committed(
            "Elbow", unit, "AHU-02",
            {{"Width", "600"}, {"Height", "400"}, {"Radius", "150"}, {"Angle", ""}, {"Vanes (Qty)", "2"}}));
    GaugeSchedule schedule = default_gauge_schedule();
    auto table = build_results_table(store, schedule, "Low Pressure", unit, "12.5");
    EXPECT_TRUE(table.ok()) << table.error();
    if (!table.ok()) {
        return {};
    }
    dims_heading = table->dims_heading;
    std::vector<TableRow> rows = table->rows;
    auto appended =
        build_appended_row(*store.find("id_2"), "id_5", schedule, "Low Pressure", "12.5", rows.size());
    EXPECT_TRUE(appended.ok());
    if (appended.ok()) {
        rows.push_back(*appended);
    }
    return rows;
}

TEST(XlsxExport, ReadsBackAsTheCsvWithNumbersTypedAndTheReportsStyles) {
    ASSERT_TRUE(xlsx_available());
    for (std::string unit : {"mm", "Inch"}) {
        SCOPED_TRACE(unit);
        TempDir dir;
        std::string dims_heading;
        std::vector<TableRow> rows = job_rows(unit, dims_heading);
        ASSERT_FALSE(rows.empty());
        const fs::path book = dir / "Sarvik Report.xlsx";
        const fs::path csv = dir / "table.csv";
        ASSERT_TRUE(export_xlsx(book, rows, dims_heading).ok());
        ASSERT_TRUE(export_csv(csv, rows).ok());
        std::vector<std::string> args = {SARVIK_CHECK_XLSX, book.string(), csv.string(), dir.path().string()};
        if (unit == "Inch") {
            args.push_back("--inch");
        }
        test::ProcessResult checked = test::run_process(SARVIK_PYTHON3, args);
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }
}

TEST(XlsxExport, AnEmptyTableHasItsHeadingAndAZeroTotalsRow) {
    TempDir dir;
    const fs::path book = dir / "empty.xlsx";
    const fs::path csv = dir / "empty.csv";
    ASSERT_TRUE(export_xlsx(book, {}, "").ok());
    ASSERT_TRUE(export_csv(csv, {}).ok());
    test::ProcessResult checked = test::run_process(
        SARVIK_PYTHON3, {SARVIK_CHECK_XLSX, book.string(), csv.string(), dir.path().string()});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

TEST(XlsxExport, AFailedWriteLeavesTheTargetAsItWas) {
    TempDir dir;
    const fs::path missing = dir / "no such folder" / "out.xlsx";
    auto written = export_xlsx(missing, {}, "");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("no such folder"), std::string::npos) << written.error();
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace sarvik
