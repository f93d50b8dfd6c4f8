/*
 * Tests how stored row records become a grouped results table of text cells. A store goes through
 * the rebuild with a gauge schedule, a pressure class, a display unit and a wastage text, and
 * gives header rows with subtotals, followed by their item rows. The cells are compared with
 * worked figures, and then the other routes are compared with the table: a rebuild over old rows,
 * a reader that yields one row at a time, and totals taken from figures instead of cells. In a
 * row, cell 3 is the area, 4 the gauge, 6 the net and 7 the gross weight.
 */
#include "takeoff/results_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/number_format.h"
#include "model/number_text.h"
#include "records.h"
#include "takeoff/commit.h"
#include "takeoff/item_figures.h"

namespace sarvik {
namespace {

using Cells = std::array<std::string, 8>;
using testing::HasSubstr;

// These sizes give 2 x (0.5 + 0.3) x 1.2 = 1.92 m². At 5.64 kg/m² the net is 10.8288 kg, and with
// 15 % wastage the gross is 12.45312 kg, shown as 1.920, 10.83 and 12.45. Passing std::nullopt
// leaves the record without a tag.
RowRecord straight(std::optional<std::string> tag = "AHU-01") {
    return rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}, std::move(tag));
}

// The arguments come in another order than those of build_results_table, and unit, wastage and
// pressure share one type, so a swapped pair still compiles. A failed build is recorded as a test
// failure and yields an empty table; the ASSERT on the row count in a test keeps it from indexing
// into that.
ResultsTable build(const RowStore& store, std::string_view unit = "mm", std::string_view wastage = "15",
                   std::string_view pressure = "Low Pressure") {
    Result<ResultsTable> t = build_results_table(store, default_gauge_schedule(), pressure, unit, wastage);
    // The streamed message is evaluated only when the check fails, so error() is not called on a
    // successful result.
    EXPECT_TRUE(t.ok()) << t.error();
    return t.ok() ? std::move(t).value() : ResultsTable{};
}

// One record gives two rows. The header has an empty id and leaves the number and gauge cells
// blank, because a group may mix gauges; the item row carries the id of its record in the store.
TEST(ResultsTable, StraightRunItemAndGroupRows) {
    ResultsTable t = build(store_of({straight()}));
    // ASSERT ends the test at once, where EXPECT would go on and index past the end of a shorter
    // table.
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_TRUE(t.rows[0].header);
    EXPECT_EQ(t.rows[0].id, "");
    EXPECT_EQ(t.rows[0].cells,
              (Cells{"", "Unit: AHU-01", "SUBTOTALS >>", "1.920", "", "", "10.83", "12.45"}));
    EXPECT_FALSE(t.rows[1].header);
    EXPECT_EQ(t.rows[1].id, "id_1");
    EXPECT_EQ(t.rows[1].cells, (Cells{"1", "Straight Duct", "W=500.0 | H=300.0 | L=1200.0", "1.920", "24",
                                      "0.7", "10.83", "12.45"}));
    EXPECT_EQ(t.dims_heading, "Dimensions (mm)");
}

// The expected cells are text, so a case pins the rounding as well as the formula. For the end cap
// 0.15 x 5.64 = 0.846 shows as 0.85, and the gross 0.846 x 1.15 = 0.9729 shows as 0.97; computed
// from the rounded net it would show 0.98.
struct ItemCase {
    const char* label;
    RowRecord record;
    Cells cells;  // of the item row, numbered 1, "Low Pressure", 15 %
};

// GoogleTest finds this overload through the namespace of ItemCase and prints the label for a
// failing case. It must stay in the same namespace as the type, or the raw bytes of the struct are
// printed instead.
void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << c.label;
}

class ItemRow : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemRow, ShowsTheWorkedFigures) {
    ResultsTable t = build(store_of({GetParam().record}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1].cells, GetParam().cells);
    // A group of one: the subtotals are the item's own figures.
    EXPECT_EQ(t.rows[0].cells[3], GetParam().cells[3]);
    EXPECT_EQ(t.rows[0].cells[6], GetParam().cells[6]);
    EXPECT_EQ(t.rows[0].cells[7], GetParam().cells[7]);
}

// The areas can be followed by hand. The elbow is 2 x (0.5 + 0.3) times the arc at mid width, π/2
// x (0.15 + 0.25) = 0.628, which makes 1.005 m²; two vanes add 2 x 0.3 x 0.628 = 0.377, and 45
// degrees halve the plain elbow. The split bend adds three straight pieces, 1.00 + 0.48 + 0.42 =
// 1.90. A round duct is π x 0.3 x 1 = 0.942. With no length, or with an unknown type, the area is
// 0, yet a gauge is still selected from the size.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ItemRow,
    testing::Values(
        ItemCase{"elbow",
                 rec("Elbow",
                     {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}, {"Vanes (Qty)", 0}}),
                 {"1", "Elbow", "W=500.0 | H=300.0 | R=150.0 | Angle=90.0 | Vanes=0.0", "1.005", "24", "0.7",
                  "5.67", "6.52"}},
        ItemCase{"elbow with vanes",
                 rec("Elbow",
                     {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}, {"Vanes (Qty)", 2}}),
                 {"1", "Elbow", "W=500.0 | H=300.0 | R=150.0 | Angle=90.0 | Vanes=2.0", "1.382", "24", "0.7",
                  "7.80", "8.97"}},
        ItemCase{"elbow at 45",
                 rec("Elbow",
                     {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 45}, {"Vanes (Qty)", 0}}),
                 {"1", "Elbow", "W=500.0 | H=300.0 | R=150.0 | Angle=45.0 | Vanes=0.0", "0.503", "24", "0.7",
                  "2.83", "3.26"}},
        ItemCase{
            "offset",
            rec("Offset", {{"Width", 400}, {"Height", 200}, {"L1", 300}, {"L2", 500}}),
            {"1", "Offset", "W=400.0 | H=200.0 | L1=300.0 | L2=500.0", "0.960", "26", "0.5", "4.24", "4.88"}},
        ItemCase{"reducer",
                 rec("Reducer", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}),
                 {"1", "Reducer", "W=500.0 | H=300.0 | L=1200.0", "1.920", "24", "0.7", "10.83", "12.45"}},
        ItemCase{"split bend",
                 rec("Split Bend", {{"W1", 600},
                                    {"H1", 400},
                                    {"L1", 500},
                                    {"W2", 400},
                                    {"H2", 400},
                                    {"L2", 300},
                                    {"W3", 300},
                                    {"H3", 400},
                                    {"L3", 300}}),
                 {"1", "Split Bend",
                  "W1=600.0 | H1=400.0 | L1=500.0 | W2=400.0 | H2=400.0 | L2=300.0 | W3=300.0 | H3=400.0 | "
                  "L3=300.0",
                  "1.900", "24", "0.7", "10.72", "12.32"}},
        ItemCase{"end cap",
                 rec("End Cap", {{"Width", 500}, {"Height", 300}}),
                 {"1", "End Cap", "W=500.0 | H=300.0", "0.150", "24", "0.7", "0.85", "0.97"}},
        ItemCase{"round",
                 rec("Round Duct", {{"Diameter", 300}, {"Length", 1000}}),
                 {"1", "Round Duct", "Ø 300.0 | L=1000.0", "0.942", "26", "0.5", "4.17", "4.79"}},
        ItemCase{"round takes its gauge from the diameter",
                 rec("Round Duct", {{"Diameter", 1219}, {"Length", 1000}}),
                 {"1", "Round Duct", "Ø 1219.0 | L=1000.0", "3.830", "22", "0.8", "26.27", "30.21"}},
        ItemCase{"round without length",
                 rec("Round Duct", {{"Diameter", 300}}),
                 {"1", "Round Duct", "Ø 300.0 | L=0.0", "0.000", "26", "0.5", "0.00", "0.00"}},
        ItemCase{"size in a gap takes the heavier row",
                 rec("End Cap", {{"Width", 457.5}, {"Height", 100}}),
                 {"1", "End Cap", "W=457.5 | H=100.0", "0.046", "24", "0.7", "0.26", "0.30"}},
        ItemCase{"unknown type from a file",
                 rec("Flex Duct", {{"Width", 500}, {"Length", 1200}}),
                 {"1", "Flex Duct", "W=500.0 | L=1200.0", "0.000", "24", "0.7", "0.00", "0.00"}}));

// Checks the figures before they are rounded into cells. Wastage is passed here as a fraction,
// 0.15, not as the text "15" that the table functions take.
TEST(ItemFigures, AreaGoverningRowAndWeightsOfOneItem) {
    auto gauges = GaugeTable::from_schedule(default_gauge_schedule(), "Low Pressure");
    ASSERT_TRUE(gauges.ok()) << gauges.error();
    ItemFigures f = item_figures(straight(), *gauges, 0.15);
    EXPECT_DOUBLE_EQ(f.area, 1.92);
    // The larger side of the section governs, 500 of 500 x 300; the length of 1200 is larger still
    // but has no say in the gauge.
    EXPECT_EQ(f.governing, 500);
    ASSERT_NE(f.gauge, nullptr);
    EXPECT_EQ(f.gauge->gauge, "24");
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so the order in which the factors are
    // multiplied does not matter.
    EXPECT_DOUBLE_EQ(f.net, 1.92 * 5.64);
    EXPECT_DOUBLE_EQ(f.gross, 1.92 * 5.64 * 1.15);

    // A round duct's gauge follows its diameter, never its length.
    ItemFigures round = item_figures(rec("Round Duct", {{"Diameter", 1219}, {"Length", 5000}}), *gauges, 0);
    EXPECT_EQ(round.governing, 1219);
    EXPECT_EQ(round.gauge->gauge, "22");
    // With a wastage of 0 the factor is exactly 1, so plain equality holds without a tolerance.
    EXPECT_EQ(round.gross, round.net);
}

TEST(ResultsTable, GroupSubtotalsSumUnroundedFiguresPerItem) {
    // Each item takes its own gauge row: the round duct's 6.86 kg/m² from its diameter, the others 5.64.
    RowStore s =
        store_of({straight(), rec("Elbow", {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}}),
                  rec("Round Duct", {{"Diameter", 1219}, {"Length", 1000}})});
    ResultsTable t = build(s);
    ASSERT_EQ(t.rows.size(), 4u);
    // The gross shows that the sum is taken before rounding: the unrounded weights add up to
    // 49.185, shown as 49.19, while the shown item cells 12.45 + 6.52 + 30.21 would give 49.18.
    EXPECT_EQ(t.rows[0].cells,
              (Cells{"", "Unit: AHU-01", "SUBTOTALS >>", "6.755", "", "", "42.77", "49.19"}));
    EXPECT_EQ(t.rows[3].cells[4], "22");

    // In Medium Pressure the same diameter selects "20", in the item row and in the subtotal alike.
    ResultsTable medium = build(store_of({rec("Round Duct", {{"Diameter", 1219}, {"Length", 1000}})}), "mm",
                                "15", "Medium Pressure");
    // The item weight and the subtotal must use the row of the same pressure class. A subtotal
    // computed with the "Low Pressure" weight would still show 26.27 beside an item of 30.94.
    ASSERT_EQ(medium.rows.size(), 2u);
    EXPECT_EQ(medium.rows[1].cells[4], "20");
    EXPECT_EQ(medium.rows[1].cells[6], "30.94");
    EXPECT_EQ(medium.rows[0].cells[6], "30.94");
}

TEST(ResultsTable, ThreeEndCapsSubtotalDiffersFromTheRecount) {
    // The height of 1000 governs here, so the weight is 6.86 kg/m², not 5.64. One cap has 0.3333
    // m² and 2.2864 kg net, shown as 0.333 and 2.29.
    RowRecord cap = rec("End Cap", {{"Width", 333.3}, {"Height", 1000}});
    ResultsTable t = build(store_of({cap, cap, cap}));
    ASSERT_EQ(t.rows.size(), 4u);
    // The subtotal rounds once, after adding: 3 x 0.3333 = 0.9999 shows as 1.000, and 3 x 2.2864 =
    // 6.859 shows as 6.86.
    EXPECT_EQ(t.rows[0].cells, (Cells{"", "Unit: AHU-01", "SUBTOTALS >>", "1.000", "", "", "6.86", "7.89"}));
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(t.rows[i].cells[0], std::to_string(i));
        EXPECT_EQ(t.rows[i].cells[3], "0.333");
        EXPECT_EQ(t.rows[i].cells[6], "2.29");
        EXPECT_EQ(t.rows[i].cells[7], "2.63");
    }
    // The recount adds the shown cells instead: 3 x 0.333 = 0.999 and 3 x 2.29 = 6.87. Both
    // results are expected, so making the totals reuse the subtotals, or the other way round,
    // would change a visible figure.
    EXPECT_EQ(
        summary_texts(count_totals(t.rows)),
        (std::array<std::string, 3>{"Total Area: 0.999 m²", "Total Net: 6.87 kg", "Total Gross: 7.89 kg"}));
}

TEST(ResultsTable, GroupsByTagInFirstAppearanceOrder) {
    RowStore s;
    s.put("id_a", straight("AHU-02"));
    s.put("id_b", straight("AHU-01"));
    s.put("id_c", straight("AHU-02"));
    // Groups follow the first record of a tag, and records keep store order inside a group. The
    // item number runs on across groups and skips headers, so id_b, stored second, is shown as
    // number 3.
    ResultsTable t = build(s);
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_TRUE(t.rows[0].header);
    EXPECT_EQ(t.rows[0].cells[1], "Unit: AHU-02");
    EXPECT_EQ(t.rows[0].cells[3], "3.840");
    EXPECT_EQ(t.rows[1].id, "id_a");
    EXPECT_EQ(t.rows[1].cells[0], "1");
    EXPECT_EQ(t.rows[2].id, "id_c");
    EXPECT_EQ(t.rows[2].cells[0], "2");
    EXPECT_TRUE(t.rows[3].header);
    EXPECT_EQ(t.rows[3].cells[1], "Unit: AHU-01");
    EXPECT_EQ(t.rows[3].cells[3], "1.920");
    EXPECT_EQ(t.rows[4].id, "id_b");
    EXPECT_EQ(t.rows[4].cells[0], "3");

    // Retagging the first record to a new tag makes its group the first.
    RowRecord moved = straight("AHU-03");
    // Putting a record under an id the store already holds replaces it in place. The order stays
    // id_a, id_b, id_c, so AHU-03 comes first and AHU-02, now begun by id_c, drops behind AHU-01.
    s.put("id_a", moved);
    ResultsTable after = build(s);
    ASSERT_EQ(after.rows.size(), 6u);
    EXPECT_EQ(after.rows[0].cells[1], "Unit: AHU-03");
    EXPECT_EQ(after.rows[2].cells[1], "Unit: AHU-01");
    EXPECT_EQ(after.rows[4].cells[1], "Unit: AHU-02");
    EXPECT_EQ(after.rows[5].id, "id_c");
    EXPECT_EQ(after.rows[5].cells[0], "3");
}

TEST(ResultsTable, MissingTagJoinsGeneralAndTagsCompareExactly) {
    RowStore s;
    s.put("id_1", straight(std::nullopt));
    s.put("id_2", straight("general"));
    s.put("id_3", straight("General"));
    s.put("id_4", straight("General "));
    // A record without a tag is filed under the literal "General" and shares its group with
    // records that carry exactly that text. Case and a trailing space make a different tag, so
    // four records form three groups.
    std::vector<RecordGroup> groups = group_records(s);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].tag, "General");
    ASSERT_EQ(groups[0].entries.size(), 2u);
    EXPECT_EQ(groups[0].entries[0]->first, "id_1");
    EXPECT_EQ(groups[0].entries[1]->first, "id_3");
    EXPECT_EQ(groups[1].tag, "general");
    EXPECT_EQ(groups[2].tag, "General ");
    EXPECT_EQ(build(s).rows[0].cells[1], "Unit: General");
}

TEST(ResultsTable, InchRoundTripShowsTheUnitSelectedNow) {
    // The form converts at 25 mm to the inch, so 20, 12 and 48 are stored as 500, 300 and 1200.
    Result<RowRecord> r =
        commit_form("Straight Duct", "Inch", "AHU-01", {{"Width", "20"}, {"Height", "12"}, {"Length", "48"}});
    ASSERT_TRUE(r.ok()) << r.error();
    RowStore s;
    s.put(make_row_id(), *r);
    ResultsTable inch = build(s, "Inch");
    ASSERT_EQ(inch.rows.size(), 2u);
    // The unit argument alone decides how sizes are shown. The record was entered in inches, yet
    // the build in mm below shows millimetres, and the area cell is the same in both because it is
    // worked out from the stored values.
    EXPECT_EQ(inch.rows[1].cells[2], "W=20.0 | H=12.0 | L=48.0");
    EXPECT_EQ(inch.rows[1].cells[3], "1.920");
    EXPECT_EQ(inch.dims_heading, "Dimensions (Inch)");
    ResultsTable mm = build(s, "mm");
    EXPECT_EQ(mm.rows[1].cells[2], "W=500.0 | H=300.0 | L=1200.0");
    EXPECT_EQ(mm.rows[1].cells[3], "1.920");
    EXPECT_EQ(mm.dims_heading, "Dimensions (mm)");
}

TEST(ResultsTable, InchSizeBetweenTwoRowsTakesTheRowAbove) {
    // 18.3 inches are stored as 457.5 mm, between the 457 and 458 bounds of "Low Pressure".
    Result<RowRecord> r = commit_form("End Cap", "Inch", "AHU-01", {{"Width", "18.3"}, {"Height", "4"}});
    ASSERT_TRUE(r.ok()) << r.error();
    // 18.3 x 25 has to give exactly 457.5 for this case to land in the gap between the two bounds,
    // so the stored value is checked before the gauge it selects.
    ASSERT_EQ(r->vals[0].value, 457.5);
    RowStore s;
    s.put(make_row_id(), *r);
    ResultsTable t = build(s, "Inch");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1].cells,
              (Cells{"1", "End Cap", "W=18.3 | H=4.0", "0.046", "24", "0.7", "0.26", "0.30"}));
    EXPECT_EQ(t.rows[0].cells[6], "0.26");
}

// The record holds millimetres, and unit is the display unit passed to the call, which may differ
// from the unit tag in the record.
struct DisplayCase {
    const char* label;
    RowRecord record;
    const char* unit;
    const char* text;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.label;
}

class DisplayText : public testing::TestWithParam<DisplayCase> {};

// The text is checked twice, from the function itself and from the dimension cell of a built
// table, so the two cannot drift apart.
TEST_P(DisplayText, ConvertsRoundsAndNamesTheFields) {
    const DisplayCase& c = GetParam();
    EXPECT_EQ(display_dimension_text(c.record, c.unit), c.text);
    ResultsTable t = build(store_of({c.record}), c.unit);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1].cells[2], c.text);
}

// Lengths are divided by 25 for inches and rounded to two places, with exact halves going to the
// even digit: 3.125 / 25 = 0.125 shows as 0.12 and 9.375 / 25 = 0.375 as 0.38. Angles and vane
// counts are neither converted nor rounded, so 22.555 stays whole. Fields appear in stored order,
// except that a "Round Duct" puts its diameter first whatever the order. The integer mark is
// ignored in this form, so a marked 500 shows as 500.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayText,
    testing::Values(
        DisplayCase{
            "angle and vanes stay as stored in inch",
            rec("Elbow",
                {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 45}, {"Vanes (Qty)", 2}}),
            "Inch", "W=20.0 | H=12.0 | R=6.0 | Angle=45.0 | Vanes=2.0"},
        DisplayCase{"angle is not rounded", rec("Elbow", {{"Angle", 22.555}}), "Inch", "Angle=22.555"},
        DisplayCase{"inch values round to two places", rec("End Cap", {{"Width", 457.5}, {"Height", 333.3}}),
                    "Inch", "W=18.3 | H=13.33"},
        DisplayCase{"exact halves go to the even digit",
                    rec("End Cap", {{"Width", 3.125}, {"Height", 9.375}}), "Inch", "W=0.12 | H=0.38"},
        DisplayCase{"millimetres round too", rec("End Cap", {{"Width", 500.125}, {"Height", 0.04}}), "mm",
                    "W=500.12 | H=0.04"},
        DisplayCase{"tiny value rounds to zero", rec("End Cap", {{"Width", 0.00001}, {"Height", 0}}), "mm",
                    "W=0.0 | H=0.0"},
        DisplayCase{"huge value in exponent form", rec("End Cap", {{"Width", 1e16}, {"Height", 2.5e16}}),
                    "mm", "W=1e+16 | H=2.5e+16"},
        DisplayCase{
            "split bend in inch",
            rec("Split Bend", {{"W1", 600},
                               {"H1", 400},
                               {"L1", 500},
                               {"W2", 400},
                               {"H2", 400},
                               {"L2", 300},
                               {"W3", 300},
                               {"H3", 400},
                               {"L3", 300}}),
            "Inch",
            "W1=24.0 | H1=16.0 | L1=20.0 | W2=16.0 | H2=16.0 | L2=12.0 | W3=12.0 | H3=16.0 | L3=12.0"},
        DisplayCase{"round in inch", rec("Round Duct", {{"Diameter", 300}, {"Length", 1000}}), "Inch",
                    "Ø 12.0 | L=40.0"},
        DisplayCase{"round in stored order regardless",
                    rec("Round Duct", {{"Length", 1000}, {"Diameter", 300}}), "mm", "Ø 300.0 | L=1000.0"},
        // The four fittings name every field as the rectangular types do; a diameter keeps its whole name.
        DisplayCase{
            "square to round in inch",
            rec("Square to Round", {{"Width", 500}, {"Height", 400}, {"Diameter", 300}, {"Length", 600}}),
            "Inch", "W=20.0 | H=16.0 | Diameter=12.0 | L=24.0"},
        DisplayCase{"round elbow keeps its angle in inch",
                    rec("Round Elbow", {{"Diameter", 300}, {"Radius", 150}, {"Angle", 45}}), "Inch",
                    "Diameter=12.0 | R=6.0 | Angle=45.0"},
        DisplayCase{"round reducer in inch",
                    rec("Round Reducer", {{"D1", 500}, {"D2", 300}, {"Length", 400}}), "Inch",
                    "D1=20.0 | D2=12.0 | L=16.0"},
        DisplayCase{
            "tee",
            rec("Tee",
                {{"Width", 500}, {"Height", 300}, {"Length", 1200}, {"W2", 400}, {"H2", 250}, {"L2", 600}}),
            "mm", "W=500.0 | H=300.0 | L=1200.0 | W2=400.0 | H2=250.0 | L2=600.0"},
        DisplayCase{"a new type out of order is named alike",
                    rec("Square to Round", {{"Length", 600}, {"Diameter", 300}}), "mm",
                    "L=600.0 | Diameter=300.0"},
        DisplayCase{"fields in stored order", rec("End Cap", {{"Height", 300}, {"Width", 500}}), "mm",
                    "H=300.0 | W=500.0"},
        DisplayCase{
            "integers from a file show like any value",
            RowRecord{"End Cap", {{"Width", 500, true}, {"Height", 300, true}}, "mm", "AHU-01", {}, {}}, "mm",
            "W=500.0 | H=300.0"}));

// Items of a type the catalogue lacks are found by their number in the table, groups and all, and named
// in one line; a long list names its first ten.
TEST(UnknownTypes, AreNumberedAsInTheTableAndNamedInOneLine) {
    // The tags alternate so that store order and table order differ: the "Flex Duct" is stored
    // second, but group "A" takes numbers 1 and 2.
    RowStore store = store_of({rec("End Cap", {{"Width", 500}, {"Height", 300}}, "A"),
                               rec("Flex Duct", {{"Width", 500}}, "B"), rec("End Cap", {{"Width", 5}}, "A"),
                               rec("Straight Duct", {{"Length", 9}, {"Width", 1}}, "B")});
    std::vector<UnknownTypeItem> items = unknown_type_items(store);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].number, 3u);  // after the two items of group "A"
    EXPECT_EQ(items[0].type, "Flex Duct");
    EXPECT_EQ(unknown_types_text(items),
              "1 item is of a type this version does not know and is priced at 0: #3 \"Flex Duct\"");
    // An empty list gives an empty text, not a sentence about 0 items.
    EXPECT_EQ(unknown_types_text({}), "");
    EXPECT_TRUE(unknown_type_items(store_of({rec("Tee", {{"Width", 1}})})).empty());

    // Twelve items go past the limit of ten names, so the text must take the plural form and close
    // with the count of the remaining 2.
    std::vector<UnknownTypeItem> many;
    for (std::size_t n = 1; n <= 12; ++n) {
        many.push_back({n, "X"});
    }
    EXPECT_EQ(unknown_types_text(many),
              "12 items are of a type this version does not know and are priced at 0: #1 \"X\", #2 \"X\", "
              "#3 \"X\", #4 \"X\", #5 \"X\", #6 \"X\", #7 \"X\", #8 \"X\", #9 \"X\", #10 \"X\" and "
              "2 more");
}

TEST(ResultsTable, WastageFactorText) {
    // Blank or unreadable text falls back to 15 %, while a readable "0" means no wastage and must
    // not be taken for a missing value. A comma is not read as a decimal point, so "1,5" falls
    // back as well. Surrounding spaces, an underscore between digits and digits of other scripts
    // are read: the last text is 25.
    EXPECT_EQ(wastage_fraction("15"), 0.15);
    EXPECT_EQ(wastage_fraction(""), 0.15);
    EXPECT_EQ(wastage_fraction("   "), 0.15);
    EXPECT_EQ(wastage_fraction("."), 0.15);
    EXPECT_EQ(wastage_fraction("abc"), 0.15);
    EXPECT_EQ(wastage_fraction("1,5"), 0.15);
    EXPECT_EQ(wastage_fraction("0"), 0.0);
    EXPECT_EQ(wastage_fraction(" 10 "), 0.1);
    EXPECT_EQ(wastage_fraction("1_0"), 0.1);
    EXPECT_EQ(wastage_fraction("\u0662\u0665"), 0.25);

    RowStore s = store_of({straight()});
    EXPECT_EQ(build(s, "mm", "").rows[1].cells[7], "12.45");
    ResultsTable zero = build(s, "mm", "0");
    // Without wastage the gross cell must match the net cell in the item row and in the header
    // alike.
    EXPECT_EQ(zero.rows[1].cells[7], zero.rows[1].cells[6]);
    EXPECT_EQ(zero.rows[0].cells[7], zero.rows[0].cells[6]);
    // 10.8288 x 1.10 = 11.91168, shown as 11.91.
    EXPECT_EQ(build(s, "mm", "10").rows[1].cells[7], "11.91");
}

TEST(ResultsTable, EmptyStoreNeverReadsTheSchedule) {
    // With no records there is nothing to price, so a schedule of the wrong kind and an unknown
    // class still give success. The heading stays empty too, although a unit is passed.
    Result<ResultsTable> t =
        build_results_table(RowStore{}, Value("not a schedule"), "No Such Class", "Inch", "");
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_TRUE(t->rows.empty());
    EXPECT_EQ(t->dims_heading, "");
}

TEST(ResultsTable, MalformedScheduleFailsWithItsFault) {
    GaugeSchedule s = default_gauge_schedule();
    // Index 2 is the third row and index 0 its first column. The text "916" takes the place of a
    // number there, and the message counts rows from one, hence "row 3".
    s.find("Low Pressure")->as_array()[2].as_array()[0] = Value("916");
    Result<ResultsTable> t = build_results_table(store_of({straight()}), s, "Low Pressure", "mm", "15");
    ASSERT_FALSE(t.ok());
    EXPECT_THAT(t.error(), HasSubstr("\"Low Pressure\" row 3"));
    EXPECT_THAT(t.error(), HasSubstr("From (mm)"));

    // A pressure class the schedule lacks is an error that names the class; there is no fallback
    // to another one.
    Result<ResultsTable> missing =
        build_results_table(store_of({straight()}), default_gauge_schedule(), "Ultra Pressure", "mm", "15");
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.error(), HasSubstr("\"Ultra Pressure\""));
}

TEST(AppendedRow, NumberedAfterEveryRowWithBareStoredValues) {
    RowStore s = store_of({straight(), straight()});
    ResultsTable t = build(s);
    ASSERT_EQ(t.rows.size(), 3u);
    // The number comes from the count of rows, headers included: one header and two items make 3,
    // so the new row is number 4 although it is the third item. A rebuild would number it 3. The
    // dimension cell also differs from a rebuilt one, with bare values and no field names.
    Result<TableRow> row =
        build_appended_row(straight(), "id_new", default_gauge_schedule(), "Low Pressure", "", t.rows.size());
    ASSERT_TRUE(row.ok()) << row.error();
    EXPECT_FALSE(row->header);
    EXPECT_EQ(row->id, "id_new");
    // An empty factor falls back to 15 %, as in the rebuild.
    EXPECT_EQ(row->cells, (Cells{"4", "Straight Duct", "500.0 | 300.0 | 1200.0", "1.920", "24", "0.7",
                                 "10.83", "12.45"}));

    // Wastage text is treated as in the rebuild: "x" cannot be read and falls back to 15 %, while
    // "0" below is taken as it stands.
    Result<TableRow> unreadable =
        build_appended_row(straight(), "id_new", default_gauge_schedule(), "Low Pressure", "x", 3);
    ASSERT_TRUE(unreadable.ok());
    EXPECT_EQ(unreadable->cells[7], "12.45");
    Result<TableRow> none =
        build_appended_row(straight(), "id_new", default_gauge_schedule(), "Low Pressure", "0", 3);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->cells[7], none->cells[6]);

    // It joins the recount like any item row.
    t.rows.push_back(*row);
    // Three items of 1.920 make 5.760; the header, whose area cell holds a subtotal of 3.840, is
    // left out or the items would count twice.
    EXPECT_EQ(summary_texts(count_totals(t.rows))[0], "Total Area: 5.760 m²");
}

TEST(AppendedRow, FailsOnAMalformedSchedule) {
    // An object without keys has no entry for the class, so even the single-row path, which looks
    // at no other rows, has to report the failure.
    Result<TableRow> row =
        build_appended_row(straight(), "id_x", Value(Value::Object{}), "Low Pressure", "", 0);
    ASSERT_FALSE(row.ok());
    EXPECT_THAT(row.error(), HasSubstr("\"Low Pressure\""));
}

TEST(DimensionTexts, RawAndReportFormsKeepIntegersWhole) {
    RowRecord elbow =
        rec("Elbow", {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}, {"Vanes (Qty)", 2}});
    // A whole value without the integer mark keeps its ".0"; the marked values further down print
    // without it. The report form adds the field names to the same numbers.
    EXPECT_EQ(raw_dimension_text(elbow), "500.0 | 300.0 | 150.0 | 90.0 | 2.0");
    EXPECT_EQ(report_dimension_text(elbow), "W=500.0 | H=300.0 | R=150.0 | Angle=90.0 | Vanes=2.0");

    RowRecord from_file{"Straight Duct",
                        {{"Width", 500, true}, {"Height", 300.5, false}, {"Length", 1200, true}},
                        std::nullopt,
                        std::nullopt,
                        {},
                        {}};
    // The mark belongs to a single value, so 300.5 keeps its fraction between two marked whole
    // numbers.
    EXPECT_EQ(raw_dimension_text(from_file), "500 | 300.5 | 1200");
    EXPECT_EQ(report_dimension_text(from_file), "W=500 | H=300.5 | L=1200");

    RowRecord round = rec("Round Duct", {{"Diameter", 457.5}});
    // A missing length is written as "L=0", without the ".0" that the table's own text shows for
    // the same record.
    EXPECT_EQ(raw_dimension_text(round), "Ø 457.5 | L=0");
    EXPECT_EQ(report_dimension_text(round), "Ø 457.5 | L=0");
    // An integer mark prints whole values only, in exact digits at any size.
    RowRecord odd{
        "End Cap",
        {{"Width", 2.5, true}, {"Height", 1e20, true}, {"W2", -0.0, true}, {"H2", 9007199254740992.0, true}},
        std::nullopt,
        std::nullopt,
        {},
        {}};
    // 2.5 is marked as an integer but is not whole, so it prints as it is. 1e20 is written out in
    // full instead of in exponent form, and the minus sign of the negative zero is dropped.
    EXPECT_EQ(raw_dimension_text(odd), "2.5 | 100000000000000000000 | 0 | 9007199254740992");
    // Inch records still show millimetres here, unrounded.
    RowRecord fine = rec("End Cap", {{"Width", 333.333}, {"Height", 0.00001}});
    EXPECT_EQ(raw_dimension_text(fine), "333.333 | 1e-05");
}

TEST(Totals, SumTheShownFiguresAndStopAtACellThatIsNoNumber) {
    // Builds an item row in which only the three cells read by the recount vary.
    auto item = [](const char* area, const char* net, const char* gross) {
        return TableRow{"id", false, {"1", "End Cap", "", area, "24", "0.7", net, gross}};
    };
    TableRow header{"", true, {"", "Unit: X", "SUBTOTALS >>", "100.000", "", "", "100.00", "100.00"}};
    std::vector<TableRow> rows = {
        header,
        item("1.500", "2.50", "3.50"),
        item("1.000", "n/a", "9.00"),      // net unreadable: only the area counts
        item("x", "5.00", "5.00"),         // area unreadable: nothing counts
        item("0.250", "0.50", ""),         // gross empty: area and net count
        item(" 0.250 ", "1_0", "\u0661"),  // read as number text
    };
    Totals t = count_totals(rows);
    // Cells are read in the order area, net, gross, and the first unreadable one ends the count
    // for that item, but keeps what was already added. Area: 1.5 + 1 + 0.25 + 0.25 = 3. Net: 2.5 +
    // 0.5 + 10 = 13, with "1_0" read as 10. Gross: 3.5 + 1 = 4.5; the 9.00 behind "n/a" is not
    // reached. The header's 100 is skipped.
    EXPECT_DOUBLE_EQ(t.area, 3.0);
    EXPECT_DOUBLE_EQ(t.net, 13.0);
    EXPECT_DOUBLE_EQ(t.gross, 4.5);
    EXPECT_EQ(summary_texts(t), (std::array<std::string, 3>{"Total Area: 3.000 m²", "Total Net: 13.00 kg",
                                                            "Total Gross: 4.50 kg"}));
    EXPECT_EQ(
        summary_texts(count_totals({})),
        (std::array<std::string, 3>{"Total Area: 0.000 m²", "Total Net: 0.00 kg", "Total Gross: 0.00 kg"}));
}

TEST(ResultsTable, RebuildIsAFunctionOfItsInputs) {
    RowStore s =
        store_of({straight("B"), rec("End Cap", {{"Width", 10}, {"Height", 10}}, "A"), straight("B")});
    ResultsTable first = build(s, "Inch", "12");
    ResultsTable second = build(s, "Inch", "12");
    EXPECT_EQ(first.rows, second.rows);
    // Two tags and three records give two headers and three items.
    EXPECT_EQ(first.rows.size(), 5u);
}

// The window rebuilds over the rows of an earlier table: whatever those rows held (headers where items
// now go, more or fewer rows, another unit), the result is the fresh build's, and a failure leaves them.
TEST(ResultsTable, RebuildOverAnEarlierTableEqualsAFreshBuild) {
    // Stored with height before width, without a radius, and under the default tag of rec, so it
    // forms a group of its own.
    RowRecord odd_order = rec("Elbow", {{"Height", 300}, {"Width", 500}, {"Angle", 45}});
    RowStore big = store_of({straight("A"), rec("Round Duct", {{"Diameter", 1219}, {"Length", 1000}}, "B"),
                             straight(std::nullopt), odd_order, straight("A"),
                             rec("Split Bend", {{"W1", 600}, {"H1", 400}, {"L1", 500}}, "C")});
    RowStore small = store_of({rec("End Cap", {{"Width", 10}, {"Height", 10}}, "Z")});
    // Declared outside the loop on purpose of the check: each step writes over what the step
    // before left behind.
    ResultsTable table;
    struct Step {
        const RowStore* store;
        std::string_view unit;
        std::string_view wastage;
    };
    // The sequence goes from 2 rows to 11, stays at 11 with another unit and wastage, shrinks to 2
    // and grows again. Old cells, surplus rows or a stale heading would show up as a difference
    // from the fresh build.
    for (const Step& step : {Step{&small, "mm", "15"}, Step{&big, "Inch", "12"}, Step{&big, "mm", ""},
                             Step{&small, "Inch", "7"}, Step{&big, "mm", "15"}}) {
        ASSERT_TRUE(rebuild_results_table(table, *step.store, default_gauge_schedule(), "Medium Pressure",
                                          step.unit, step.wastage)
                        .ok());
        ResultsTable fresh = build(*step.store, step.unit, step.wastage, "Medium Pressure");
        EXPECT_EQ(table.rows, fresh.rows);
        EXPECT_EQ(table.dims_heading, fresh.dims_heading);
        // The totals counted while the rows were written are the recount of the rows.
        const Totals recount = count_totals(table.rows);
        // Exact equality works because the running totals must add the rounded values shown in the
        // cells. Adding the unrounded figures would differ, as 0.9999 does from 0.999 in the end
        // cap test.
        EXPECT_EQ(table.totals.area, recount.area);
        EXPECT_EQ(table.totals.net, recount.net);
        EXPECT_EQ(table.totals.gross, recount.gross);
    }
    const std::vector<TableRow> before = table.rows;
    GaugeSchedule broken = default_gauge_schedule();
    // Text replaces the list of rows for the class, so the rebuild fails. The copy taken above
    // shows that the failure is found before any old row is overwritten.
    broken.set("Medium Pressure", Value("no rows"));
    EXPECT_FALSE(rebuild_results_table(table, big, broken, "Medium Pressure", "mm", "15").ok());
    EXPECT_EQ(table.rows, before);
    // An empty store counts as success, so here the old rows, heading and totals are cleared, in
    // contrast to the failure above, which leaves the rows in place.
    ASSERT_TRUE(
        rebuild_results_table(table, RowStore{}, default_gauge_schedule(), "Low Pressure", "mm", "15").ok());
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(table.dims_heading.empty());
    EXPECT_EQ(summary_texts(table.totals), summary_texts(Totals{}));
}

// The rows one at a time, each written over the one row the reader keeps, are the table's rows in order,
// item rows of an interleaved tag under their group's header with the same subtotals; the totals counted
// as they come equal the recount of the table.
TEST(ResultsRows, OneAtATimeTheyAreTheTablesRows) {
    // Tag "A" is on the first, fifth and seventh records and "B" on the second and fourth, so the
    // reader has to gather records across the store. Four groups and seven items make 11 rows.
    RowStore s = store_of({straight("A"), rec("Round Duct", {{"Diameter", 1219}, {"Length", 1000}}, "B"),
                           straight(std::nullopt), rec("Elbow", {{"Height", 300}, {"Width", 500}}, "B"),
                           straight("A"), rec("Split Bend", {{"W1", 600}, {"H1", 400}, {"L1", 500}}, "C"),
                           rec("End Cap", {{"Width", 333.3}, {"Height", 1000}}, "A")});
    for (std::string_view unit : {"mm", "Inch"}) {
        SCOPED_TRACE(unit);
        ResultsTable table = build(s, unit, "12.5", "High Pressure");
        auto rows = ResultsRows::open(s, default_gauge_schedule(), "High Pressure", unit, "12.5");
        ASSERT_TRUE(rows.ok()) << rows.error();
        // The size is known before the first row is read and includes the headers.
        ASSERT_EQ(rows->size(), table.rows.size());
        TableRow row;
        for (const TableRow& expected : table.rows) {
            ASSERT_TRUE(rows->next(row));
            EXPECT_EQ(row, expected);
        }
        // At the end next returns false and leaves the caller's row untouched, so it still holds
        // the last row. A caller must go by the return value, not by the content of the row.
        EXPECT_FALSE(rows->next(row));
        EXPECT_EQ(row, table.rows.back());

        // The first reader has been run to its end, and counting consumes rows as well, so the
        // count needs a newly opened one.
        auto counted = ResultsRows::open(s, default_gauge_schedule(), "High Pressure", unit, "12.5");
        ASSERT_TRUE(counted.ok());
        Totals t = count_totals(*counted);
        Totals expected = count_totals(table.rows);
        EXPECT_EQ(t.area, expected.area);
        EXPECT_EQ(t.net, expected.net);
        EXPECT_EQ(t.gross, expected.gross);
    }

    auto without_ids = ResultsRows::open(s, default_gauge_schedule(), "Low Pressure", "mm", "15");
    ASSERT_TRUE(without_ids.ok());
    // Called before the first row is read. It empties the id of the rows and leaves the cells and
    // the header flag as they are.
    without_ids->leave_out_ids();
    ResultsTable table = build(s);
    TableRow row;
    // Taken by value so that its id can be cleared without touching the table.
    for (TableRow expected : table.rows) {
        ASSERT_TRUE(without_ids->next(row));
        expected.id.clear();
        EXPECT_EQ(row, expected);
    }
}

TEST(ResultsRows, FailBeforeAnyRowAsTheTableDoes) {
    const RowStore empty;
    // An empty store opens successfully whatever the schedule is, and simply has no rows to give.
    auto none = ResultsRows::open(empty, Value("not a schedule"), "No Such Class", "Inch", "");
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(none->size(), 0u);
    TableRow row;
    EXPECT_FALSE(none->next(row));

    GaugeSchedule broken = default_gauge_schedule();
    broken.set("Low Pressure", Value("no rows"));
    const RowStore one = store_of({straight()});
    // The fault in the schedule surfaces from open, before a caller has received any row, and with
    // the same message as the table build, so the two paths can replace each other.
    auto rows = ResultsRows::open(one, broken, "Low Pressure", "mm", "15");
    auto table = build_results_table(one, broken, "Low Pressure", "mm", "15");
    ASSERT_FALSE(rows.ok());
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(rows.error(), table.error());
}

// The recount reads the figures the rebuild writes without the full number reader; every other cell
// must still be read as the full reader reads it.
TEST(Totals, ReadEveryCellAsTheNumberReaderDoes) {
    for (const char* cell : {"0.150",
                             "-0.50",
                             "-0.000",
                             "12.345",
                             "999999999999.999",
                             "1234567890123.456",
                             "0.000000000000001",
                             "12",
                             "12.",
                             ".5",
                             "-",
                             "-.5",
                             "+1.5",
                             "1e3",
                             " 2.50",
                             "1_000.5",
                             "1,5",
                             "inf",
                             "nan",
                             "",
                             "0x10",
                             "1.2.3",
                             "\u0661.5"}) {
        SCOPED_TRACE(cell);
        // The full reader supplies the expectation, so the list needs no worked values. It mixes
        // plain fixed-point cells with signs, exponents, long digit runs, separators and broken
        // numbers, where a shortcut for simple cells could go astray.
        std::optional<double> expected = parse_number_text(cell);
        TableRow row{"id", false, {"1", "End Cap", "", cell, "24", "0.7", "1.00", "1.00"}};
        Totals t = count_totals({row});
        if (!expected) {
            // The cell stands in the area column, so when it cannot be read the 1.00 weights
            // behind it must not be counted either.
            EXPECT_EQ(t.area, 0.0);
            EXPECT_EQ(t.net, 0.0);
            continue;
        }
        // A NaN does not equal itself, so it is compared by kind and the value check below is
        // skipped for it.
        EXPECT_EQ(std::isnan(t.area), std::isnan(*expected));
        if (!std::isnan(*expected)) {
            EXPECT_EQ(t.area, *expected);
            // The total starts at 0.0, and 0.0 + -0.0 is +0.0. "-0.000" must therefore leave a
            // positive zero, which == alone would not tell from a negative one.
            EXPECT_EQ(std::signbit(t.area), std::signbit(0.0 + *expected));
        }
        // A readable area lets the count go on to the net cell.
        EXPECT_EQ(t.net, 1.0);
    }
}

}  // namespace
}  // namespace sarvik

namespace sarvik {
namespace {

// The totals of the figures are the totals of their cells as the table writes them, to the last bit:
// halves, negative zeros, the largest figures whose cells stay short and those beyond, infinities and
// not-a-numbers, which end an item's count as their cells do.
TEST(Totals, OfTheFiguresAreThoseOfTheirWrittenCells) {
    // Needed as inputs in their own right, because a figure that is not finite is also written
    // into a cell and has to count in the same way from both sides.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {
        0.0,         -0.0, 0.0005, 0.0015, 1.005, 2.675, -0.004, -1.25, 123.456789, 99999999999.994,
        1e11 - 0.01, 1e11, 4.5e12, 1e15,   3e17,  inf,   -inf,   nan};
    std::vector<ItemFigures> figures;
    std::vector<TableRow> rows;
    // Pairs each area with a net of the same value, an ordinary one and its negative. For -0.004
    // the net is written with two decimals and becomes a negative zero, while the area keeps three
    // decimals and does not vanish.
    for (double a : values) {
        for (double w : {a, 0.125, -a}) {
            ItemFigures f;
            f.area = a;
            f.net = w;
            f.gross = a * 3;
            figures.push_back(f);
            TableRow row{"id", false, {}};
            // The cells are written with the shared decimals constants, so this test follows if
            // the number of places changes. The other cells stay empty, since the recount does not
            // need them.
            row.cells[3] = format_fixed(f.area, kAreaDecimals);
            row.cells[6] = format_fixed(f.net, kWeightDecimals);
            row.cells[7] = format_fixed(f.gross, kWeightDecimals);
            rows.push_back(row);
        }
    }
    // Compares the totals after every further item, not just at the end. Once an infinity or a NaN
    // has entered a sum it would hide later differences, and the first n that fails points to the
    // item responsible.
    for (std::size_t n = 1; n <= figures.size(); ++n) {
        const std::vector<ItemFigures> some(figures.begin(),
                                            figures.begin() + static_cast<std::ptrdiff_t>(n));
        const std::vector<TableRow> cells(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n));
        const Totals a = count_shown_totals(some);
        const Totals b = count_totals(cells);
        // Equal values must also agree in sign, which separates 0.0 from -0.0, and two NaNs count
        // as a match because == would reject them.
        for (auto [x, y] : {std::pair{a.area, b.area}, {a.net, b.net}, {a.gross, b.gross}}) {
            ASSERT_TRUE((x == y && std::signbit(x) == std::signbit(y)) || (std::isnan(x) && std::isnan(y)))
                << n << " figures: " << x << " and " << y;
        }
    }
}

}  // namespace
}  // namespace sarvik
