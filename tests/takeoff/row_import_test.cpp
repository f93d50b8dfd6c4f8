#include "takeoff/row_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvik {
namespace {

std::vector<double> values(const RowRecord& r) {
    std::vector<double> v;
    for (const Dimension& d : r.vals) {
        v.push_back(d.value);
    }
    return v;
}

TEST(RowImport, AcceptedLinesAreCommittedAsTheFormCommits) {
    struct Case {
        const char* text;
        bool csv;
        const char* unit;
        const char* type;
        const char* tag;
        std::vector<double> vals;
    };
    const Case cases[] = {
        // Inch input becomes millimetres at 25 mm an inch; the angle and the vane count stay as given.
        {"Straight Duct\tAHU-02\t20\t12\t48", false, "Inch", "Straight Duct", "AHU-02", {500, 300, 1200}},
        {"Elbow\tR\t20\t10\t4\t45\t2", false, "Inch", "Elbow", "R", {500, 250, 100, 45, 2}},
        // An empty angle is 90, any other empty dimension 0; an empty tag is the default group.
        {"Elbow\t\t600\t400\t150\t\t", false, "mm", "Elbow", "General", {600, 400, 150, 90, 0}},
        // A wider selection's empty cells past the type's dimensions; white space around the cells.
        {" End Cap \t AHU-01 \t 300 \t200\t\t\t\t", false, "mm", "End Cap", "AHU-01", {300, 200}},
        // The form's number text: a comma would split the cell, but digits of other scripts and _ do not.
        {"Round Duct\tA\t1_000\t\xD9\xA3\xD9\xA0\xD9\xA0", false, "mm", "Round Duct", "A", {1000, 300}},
        // CSV: a quoted tag with a comma and a doubled quote, CR LF, a byte-order mark.
        {"\xEF\xBB\xBFRound Duct,\"A,\"\"B\"\"\",300,1000\r\n",
         true,
         "mm",
         "Round Duct",
         "A,\"B\"",
         {300, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ImportedRows got = import_rows(c.text, c.csv, c.unit);
        ASSERT_EQ(got.refused.size(), 0u) << refused_lines_text(got.refused);
        ASSERT_EQ(got.records.size(), 1u);
        EXPECT_EQ(got.records[0].type, c.type);
        EXPECT_EQ(got.records[0].tag, std::string(c.tag));
        EXPECT_EQ(got.records[0].input_unit, std::string(c.unit));
        EXPECT_EQ(values(got.records[0]), c.vals);
    }
}

TEST(RowImport, EachRefusedLineIsReportedWithItsNumberAndWhy) {
    const std::string text =
        "Type\tTag\tW\tH\tL\n"  // a heading line: skipped
        "Straight Duct\tA\t100\t200\t300\n"
        "Elbw\tA\t1\t2\t3\n"
        "\n"  // blank: skipped
        "Elbow\tA\t1\t2\t3\n"
        "Offset\tA\t100\tabc\t3\t4\n"
        "Reducer\tA\t100\t-5\t300\n"
        "Elbow\tA\t600\t400\t150\t120\t0\n"
        "End Cap\tA\t1\t2\t3\n"
        "Round Duct\tB\t300\t1000\n";
    ImportedRows got = import_rows(text, false, "mm");
    ASSERT_EQ(got.records.size(), 2u);
    EXPECT_EQ(got.records[0].type, "Straight Duct");
    EXPECT_EQ(got.records[1].type, "Round Duct");
    EXPECT_EQ(refused_lines_text(got.refused),
              "Line 3: no duct type \"Elbw\"\n"
              "Line 5: Elbow takes 5 dimensions (Width, Height, Radius, Angle, Vanes (Qty)), 3 given\n"
              "Line 6: Height \"abc\" is not a number\n"
              "Line 7: Height \"-5\" is negative\n"
              "Line 8: Angle \"120\" is not between 0 and 90 degrees\n"
              "Line 9: End Cap takes 2 dimensions (Width, Height), 3 given\n");
}

TEST(RowImport, SplitsSpreadsheetBlocksAndCsvFiles) {
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(split_rows("a\tb\r\nc\t\rd", false), (Rows{{"a", "b"}, {"c", ""}, {"d"}}));
    EXPECT_EQ(split_rows("a,\"b,\nc\",\"\"\"\"\n", true), (Rows{{"a", "b,\nc", "\""}}));
    EXPECT_EQ(split_rows("a,b\t c\n", true), (Rows{{"a", "b\t c"}}));
    EXPECT_EQ(split_rows("", false), Rows{});
}

}  // namespace
}  // namespace sarvik
