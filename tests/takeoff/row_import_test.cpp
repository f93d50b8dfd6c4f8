#include "takeoff/row_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/duct.h"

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
        RowText kind;
        const char* unit;
        const char* type;
        const char* tag;
        std::vector<double> vals;
    };
    const Case cases[] = {
        // Inch input becomes millimetres at 25 mm an inch; the angle and the vane count stay as given.
        {"Straight Duct\tAHU-02\t20\t12\t48",
         RowText::tab_separated,
         "Inch",
         "Straight Duct",
         "AHU-02",
         {500, 300, 1200}},
        {"Elbow\tR\t20\t10\t4\t45\t2", RowText::tab_separated, "Inch", "Elbow", "R", {500, 250, 100, 45, 2}},
        // An empty angle is 90, any other empty dimension 0; an empty tag is the default group; an angle
        // of exactly 90 is taken.
        {"Elbow\t\t600\t400\t150\t\t",
         RowText::tab_separated,
         "mm",
         "Elbow",
         "General",
         {600, 400, 150, 90, 0}},
        {"Elbow\tX\t600\t400\t150\t90\t0",
         RowText::tab_separated,
         "Inch",
         "Elbow",
         "X",
         {15000, 10000, 3750, 90, 0}},
        // A wider selection's empty cells past the type's dimensions; white space around the cells.
        {" End Cap \t AHU-01 \t 300 \t200\t\t\t\t",
         RowText::tab_separated,
         "mm",
         "End Cap",
         "AHU-01",
         {300, 200}},
        // The form's number text: digits of other scripts and single underscores between digits.
        {"Round Duct\tA\t1_000\t\xD9\xA3\xD9\xA0\xD9\xA0",
         RowText::tab_separated,
         "mm",
         "Round Duct",
         "A",
         {1000, 300}},
        // CSV: a quoted tag with a comma and a doubled quote, CR LF, a byte-order mark.
        {"\xEF\xBB\xBFRound Duct,\"A,\"\"B\"\"\",300,1000\r\n",
         RowText::csv,
         "mm",
         "Round Duct",
         "A,\"B\"",
         {300, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ImportedRows got = import_rows(c.text, c.kind, c.unit);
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
        "Round Duct\tB\t.\t1000\n"
        "Round Duct\tB\tnan\t1000\n"
        "Round Duct\tB\t300\t1000\n";
    // In inches too: the angle is not converted, so 120 is refused whatever the unit.
    for (const char* unit : {"mm", "Inch"}) {
        SCOPED_TRACE(unit);
        ImportedRows got = import_rows(text, RowText::tab_separated, unit);
        ASSERT_EQ(got.records.size(), 2u);
        EXPECT_EQ(got.records[0].type, "Straight Duct");
        EXPECT_EQ(got.records[1].type, "Round Duct");
        EXPECT_EQ(refused_lines_text(got.refused),
                  "Line 3: no duct type \"Elbw\"\n"
                  "Line 5: Elbow takes 5 dimensions (Width, Height, Radius, Angle, Vanes (Qty)), 3 given\n"
                  "Line 6: Height \"abc\" is not a number\n"
                  "Line 7: Height \"-5\": a negative value the dimension form refuses\n"
                  "Line 8: Angle \"120\": outside the 0 to 90 degrees an angle can have\n"
                  "Line 9: End Cap takes 2 dimensions (Width, Height), 3 given\n"
                  "Line 10: Diameter \".\" is not a number\n"
                  "Line 11: Diameter \"nan\": not a number the dimension form accepts\n");
    }
}

// The count of dimensions and their order come from the catalogue, for every type it holds.
TEST(RowImport, EveryCatalogueTypeTakesItsFieldsInFormOrder) {
    for (const DuctType& type : DUCT_TYPES) {
        SCOPED_TRACE(std::string(type.name));
        std::string line = std::string(type.name) + "\tT";
        std::vector<double> expected;
        for (std::size_t i = 0; i < type.specs.size(); ++i) {
            // ... 3, 2, 1 as entered in inches: lengths become ... 75, 50, 25, other fields stay. Falling
            // values, so that a tee's branch fits its side.
            const std::size_t n = type.specs.size() - i;
            const double v = static_cast<double>(n);
            line += "\t" + std::to_string(n);
            expected.push_back(type.specs[i].length ? v * 25 : v);
        }
        ImportedRows got = import_rows(line, RowText::tab_separated, "Inch");
        ASSERT_EQ(got.records.size(), 1u) << refused_lines_text(got.refused);
        ASSERT_EQ(got.records[0].vals.size(), type.specs.size());
        for (std::size_t i = 0; i < type.specs.size(); ++i) {
            EXPECT_EQ(got.records[0].vals[i].field, type.specs[i].name);
        }
        EXPECT_EQ(values(got.records[0]), expected);

        const std::string short_line = line.substr(0, line.rfind('\t'));
        ImportedRows refused = import_rows(short_line, RowText::tab_separated, "Inch");
        EXPECT_TRUE(refused.records.empty());
        ASSERT_EQ(refused.refused.size(), 1u);
    }
}

TEST(RowImport, SplitsSpreadsheetBlocksAndCsvFilesKeepingLineNumbers) {
    auto split = [](std::string_view text, RowText kind) {
        std::vector<std::pair<std::size_t, std::vector<std::string>>> out;
        for (SplitLine& l : split_rows(text, kind)) {
            out.emplace_back(l.line, std::move(l.fields));
        }
        return out;
    };
    using Rows = std::vector<std::pair<std::size_t, std::vector<std::string>>>;
    EXPECT_EQ(split("a\tb\r\nc\t\rd", RowText::tab_separated),
              (Rows{{1, {"a", "b"}}, {2, {"c", ""}}, {3, {"d"}}}));
    // A quoted field over two lines: the next row starts on line 3.
    EXPECT_EQ(split("a,\"b,\r\nc\",\"\"\"\"\nd\n", RowText::csv),
              (Rows{{1, {"a", "b,\nc", "\""}}, {3, {"d"}}}));
    EXPECT_EQ(split("a,b\t c\n", RowText::csv), (Rows{{1, {"a", "b\t c"}}}));
    EXPECT_EQ(split("", RowText::tab_separated), Rows{});

    ImportedRows got = import_rows("End Cap,\"two\nlines\",1,2\nEnd Cap,x,1\n", RowText::csv, "mm");
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_EQ(refused_lines_text(got.refused),
              "Line 3: End Cap takes 2 dimensions (Width, Height), 1 given\n");
}

}  // namespace
}  // namespace sarvik
