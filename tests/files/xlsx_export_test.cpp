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
// ASCII), an item whose figures are zero, and a duplicated row still at the table's end.
ResultsTable job_table(std::string_view unit) {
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
    const GaugeSchedule schedule = default_gauge_schedule();
    auto table = build_results_table(store, schedule, "Low Pressure", unit, "12.5");
    EXPECT_TRUE(table.ok()) << table.error();
    if (!table.ok()) {
        return {};
    }
    auto appended =
        build_appended_row(*store.find("id_2"), "id_5", schedule, "Low Pressure", "12.5", table->rows.size());
    EXPECT_TRUE(appended.ok());
    if (appended.ok()) {
        table->rows.push_back(*appended);
    }
    return *table;
}

TableRow item_row(std::array<std::string, 8> cells) {
    TableRow row;
    row.id = "id_x";
    row.cells = std::move(cells);
    return row;
}

// Writes the rows as a workbook and as the CSV export, and has check_xlsx.py compare them.
void expect_reads_back_as_csv(const std::vector<TableRow>& rows, const std::string& dims_heading) {
    TempDir dir;
    const fs::path book = dir / "Sarvik Report.xlsx";
    const fs::path csv = dir / "table.csv";
    auto written = export_xlsx(book, rows, dims_heading);
    ASSERT_TRUE(written.ok()) << written.error();
    ASSERT_TRUE(export_csv(csv, rows).ok());
    std::vector<std::string> args = {SARVIK_CHECK_XLSX, book.string(), csv.string(), dir.path().string()};
    if (!dims_heading.empty()) {
        args.insert(args.end(), {"--heading", dims_heading});
    }
    test::ProcessResult checked = test::run_process(SARVIK_PYTHON3, args);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

TEST(XlsxExport, ReadsBackAsTheCsvWithNumbersTypedAndTheReportsStyles) {
    for (std::string unit : {"mm", "Inch"}) {
        SCOPED_TRACE(unit);
        ResultsTable table = job_table(unit);
        ASSERT_EQ(table.rows.size(), 8u);
        EXPECT_EQ(table.dims_heading, "Dimensions (" + unit + ")");
        expect_reads_back_as_csv(table.rows, table.dims_heading);
    }
}

// Cells a spreadsheet would show otherwise than the table stay text: a gauge the schedule names with a
// formula sign, a negative zero, figures of more than 15 digits, a leading zero, texts that are not plain
// decimals. (The totals row sums what reads as a number, as the summary labels do.)
TEST(XlsxExport, FiguresASpreadsheetCannotShowAsWrittenStayText) {
    std::vector<TableRow> rows = {
        item_row({"1", "Straight Duct", "W=1.0", "-0.000", "=1+1", "nan", "-0.00", "0.25"}),
        item_row({"2", "End Cap", "+W", "16000000000000.000", "@24", "inf", "1234567890123.45", "-5.25"}),
        item_row({"03", "End Cap", "-", "0.500", "24", ".5", "1e3", "1.50"}),
        item_row({"4", "End Cap", "x", "0.500", "24", "12.", "-", "1.50"}),
    };
    expect_reads_back_as_csv(rows, "");
}

TEST(XlsxExport, AnEmptyTableHasItsHeadingAndAZeroTotalsRow) {
    expect_reads_back_as_csv({}, "");
}

TEST(XlsxExport, AFailedWriteLeavesTheTargetAsItWas) {
    TempDir dir;
    const fs::path missing = dir / "no such folder" / "out.xlsx";
    auto written = export_xlsx(missing, {}, "");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("no such folder"), std::string::npos) << written.error();
    EXPECT_FALSE(fs::exists(missing));

    // A text longer than a cell can hold fails the export, naming the cell, and writes nothing.
    const fs::path target = dir / "long.xlsx";
    test::write_file(target, "before");
    auto refused =
        export_xlsx(target, {item_row({"1", std::string(40000, 'x'), "", "", "", "", "", ""})}, "");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("row 2, column 2"), std::string::npos) << refused.error();
    EXPECT_EQ(test::read_file(target), "before");
}

}  // namespace
}  // namespace sarvik
