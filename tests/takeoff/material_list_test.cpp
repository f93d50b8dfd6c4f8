#include "takeoff/material_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "records.h"

namespace sarvik {
namespace {

using Cells = std::vector<std::vector<std::string>>;

MaterialList list_of(const RowStore& store, const char* wastage, SheetSize sheet,
                     const char* pressure = "Low Pressure") {
    auto list = build_material_list(store, default_gauge_schedule(), pressure, wastage, sheet);
    EXPECT_TRUE(list.ok()) << list.error();
    return list.ok() ? std::move(list).value() : MaterialList{};
}

TEST(MaterialList, PerGaugeInScheduleOrderWithSheetsRoundedUp) {
    // By hand, Low Pressure, factor 10, sheets of 1220 × 2440 mm = 2.9768 m², each line the sum of its
    // items as the table shows them:
    //   26: 400 × 200 × 1000 run, 1.200 m², net 5.30, gross 5.83, gross area 1.32 -> 1 sheet
    //   24: 500 × 300 × 1200 run 1.920 m² and 600 × 500 cap 0.300 m²: net 10.83 + 1.69 = 12.52,
    //       gross 11.91 + 1.86 = 13.77, gross area 2.442 -> 1 sheet
    //   22: 1000 × 1000 × 3000 run, 12 m², net 82.32, gross 90.55, gross area 13.2 -> 4.43 -> 5 sheets
    // The total is 5.83 + 13.77 + 90.55 = 110.15 kg gross, as the summary label counts it (the sum of the
    // unrounded weights, 110.15928, would show 110.16). The 1000 × 1000 run's wrap, 4000 × 3000 mm, fits
    // no sheet; the others' do.
    RowStore store = store_of({
        rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}),
        rec("Straight Duct", {{"Width", 1000}, {"Height", 1000}, {"Length", 3000}}),
        rec("Straight Duct", {{"Width", 400}, {"Height", 200}, {"Length", 1000}}),
        rec("End Cap", {{"Width", 600}, {"Height", 500}}),
    });
    MaterialList list = list_of(store, "10", SHEET_SIZES[0]);
    EXPECT_EQ(material_headings(list.sheet),
              (std::vector<std::string>{"Gauge", "Thickness (mm)", "Items", "Area (m²)", "Net Weight (kg)",
                                        "Gross Weight (kg)", "Sheets 1220 × 2440 mm", "Note"}));
    EXPECT_EQ(material_cells(list),
              (Cells{
                  {"26", "0.5", "1", "1.200", "5.30", "5.83", "1", ""},
                  {"24", "0.7", "2", "2.220", "12.52", "13.77", "1", ""},
                  {"22", "0.8", "1", "12.000", "82.32", "90.55", "5", "1 piece larger than one sheet"},
                  {"Total", "", "4", "15.420", "100.14", "110.15", "7", "1 piece larger than one sheet"},
              }));
    EXPECT_EQ(list.lines[2].gross_area.text(), "13.2");

    // The larger sheet: 3.125 m² each; 13.2 / 3.125 = 4.22 still needs 5.
    MaterialList large = list_of(store, "10", SHEET_SIZES[1]);
    EXPECT_EQ(material_headings(large.sheet)[6], "Sheets 1250 × 2500 mm");
    EXPECT_EQ(material_cells(large).back(),
              (std::vector<std::string>{"Total", "", "4", "15.420", "100.14", "110.15", "7",
                                        "1 piece larger than one sheet"}));
}

TEST(MaterialList, AnExactNumberOfSheetsOrdersNoExtraOne) {
    // Three 0.1 m² caps make exactly 0.3 m² (not the doubles' 0.30000000000000004), one sheet of
    // 300 × 1000 mm.
    RowStore store = store_of({rec("End Cap", {{"Width", 100}, {"Height", 1000}}),
                               rec("End Cap", {{"Width", 100}, {"Height", 1000}}),
                               rec("End Cap", {{"Width", 100}, {"Height", 1000}})});
    EXPECT_EQ(list_of(store, "0", SheetSize{300, 1000}).total.sheets, 1);
    EXPECT_EQ(list_of(store, "0", SheetSize{299, 1000}).total.sheets, 2);
    // The wastage makes the gross area: 0.3 × 2 = 0.6 m², two sheets.
    EXPECT_EQ(list_of(store, "100", SheetSize{300, 1000}).total.sheets, 2);
}

TEST(MaterialList, GapsAndSizesBeyondTheScheduleJoinTheirRows) {
    // 457.5 mm takes the row above the gap (24); 10000 mm takes the fixed row, the same material as "18".
    RowStore store = store_of({rec("End Cap", {{"Width", 457.5}, {"Height", 100}}),
                               rec("End Cap", {{"Width", 10000}, {"Height", 100}}),
                               rec("End Cap", {{"Width", 2000}, {"Height", 100}}),
                               rec("End Cap", {{"Width", 500}, {"Height", 100}})});
    MaterialList list = list_of(store, "", SheetSize{1000, 1000});
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(list.lines[0].gauge, "24");
    EXPECT_EQ(list.lines[0].items, 2u);
    EXPECT_EQ(list.lines[1].gauge, "18");
    EXPECT_EQ(list.lines[1].items, 2u);
    // An empty factor is 15 %: 1.2 m² × 1.15 = 1.38 m², two sheets of 1 m².
    EXPECT_EQ(list.lines[1].sheets, 2);

    EXPECT_EQ(material_cells(list_of(RowStore{}, "15", SHEET_SIZES[0])),
              (Cells{{"Total", "", "0", "0.000", "0.00", "0.00", "0", ""}}));
    auto bad = build_material_list(store, default_gauge_schedule(), "No Pressure", "15", SHEET_SIZES[0]);
    ASSERT_FALSE(bad.ok());
    EXPECT_THAT(bad.error(), testing::HasSubstr("\"No Pressure\""));
    // An empty job lists nothing and never reads the schedule, like the results table.
    EXPECT_TRUE(
        build_material_list(RowStore{}, default_gauge_schedule(), "No Pressure", "15", SHEET_SIZES[0]).ok());
}

TEST(SheetSize, ReadsTwoSidesInMmOrInInches) {
    struct Case {
        const char* text;
        SheetSize size;
    };
    for (const Case& c : std::vector<Case>{{"1220x2440", {1220, 2440}},
                                           {" 1250 × 2500 ", {1250, 2500}},
                                           {"1000X2000.5", {1000, 2000.5}},
                                           {"914*1829", {914, 1829}},
                                           {"1220 x 2440 mm", {1220, 2440}},
                                           {"100x10000", {100, 10000}},
                                           // Inches are the job's, 25 mm each.
                                           {"48x120in", {1200, 3000, true}},
                                           {"48 × 96 in", {1200, 2400, true}},
                                           {"4x400in", {100, 10000, true}}}) {
        auto s = parse_sheet_size(c.text);
        ASSERT_TRUE(s.ok()) << c.text << ": " << s.error();
        EXPECT_EQ(*s, c.size) << c.text;
    }
    for (const char* bad : {"", "1220", "x2440", "1220x", "0x2440", "-1220x2440", "1220x2440x3", "axb",
                            "inf x 1", "in", "1220x2440 ft"}) {
        auto s = parse_sheet_size(bad);
        ASSERT_FALSE(s.ok()) << bad;
        EXPECT_THAT(s.error(), testing::HasSubstr("is not two positive numbers in mm such as 1220x2440"))
            << bad;
    }
    // Sizes no sheet stock has: refused, not turned into absurd orders.
    for (const char* bad : {"5x5", "1e9x1e9", "1e-300x1e-300", "1e300x1e300", "99.9x2440", "1220x10000.5",
                            "3x96in", "48x401in"}) {
        auto s = parse_sheet_size(bad);
        ASSERT_FALSE(s.ok()) << bad;
        EXPECT_EQ(s.error(), "the sheet size \"" + std::string(bad) +
                                 "\" is no sheet stock: each side must be from 100 mm to 10,000 mm (4 to "
                                 "400 in), such as 1220x2440")
            << bad;
    }
    EXPECT_EQ(sheet_size_text(SheetSize{1000, 2000.5}), "1000 × 2000.5");
    EXPECT_EQ(sheet_size_text(INCH_SHEET_SIZES[1]), "48 × 120 in");
    EXPECT_EQ(material_headings(INCH_SHEET_SIZES[0])[6], "Sheets 48 × 96 in");
    EXPECT_EQ(material_headings(SHEET_SIZES[0])[6], "Sheets 1220 × 2440 mm");
}

TEST(MaterialList, LinesAddUpToTheSummaryLabelsOfTheTable) {
    // Rows that round: three 333.3 × 1000 caps show 0.333 m², 2.29 kg and 2.63 kg each, and a run whose
    // unrounded figures would round the other way. Every line is the sum of its rows as shown; the total
    // row is what the summary labels count from the table.
    RowStore store = store_of({
        rec("End Cap", {{"Width", 333.3}, {"Height", 1000}}),
        rec("End Cap", {{"Width", 333.3}, {"Height", 1000}}),
        rec("End Cap", {{"Width", 333.3}, {"Height", 1000}}),
        rec("Straight Duct", {{"Width", 925}, {"Height", 225}, {"Length", 1225}}, "AHU-02"),
        rec("Straight Duct", {{"Width", 300}, {"Height", 200}, {"Length", 1001}}, "AHU-02"),
    });
    for (const char* pressure : {"Low Pressure", "High Pressure"}) {
        MaterialList list = list_of(store, "15", SHEET_SIZES[0], pressure);
        auto table = build_results_table(store, default_gauge_schedule(), pressure, "mm", "15");
        ASSERT_TRUE(table.ok()) << table.error();
        std::array<std::string, 3> labels = summary_texts(count_totals(table->rows));
        const std::vector<std::string> total = material_cells(list).back();
        EXPECT_EQ(labels[0], "Total Area: " + total[3] + " m²") << pressure;
        EXPECT_EQ(labels[1], "Total Net: " + total[4] + " kg") << pressure;
        EXPECT_EQ(labels[2], "Total Gross: " + total[5] + " kg") << pressure;
        // Each line holds the rows of its gauge, as shown.
        for (const MaterialLine& l : list.lines) {
            ExactDecimal area;
            for (const TableRow& row : table->rows) {
                if (!row.header && row.cells[4] == l.gauge) {
                    area += *ExactDecimal::parse(row.cells[3]);
                }
            }
            EXPECT_EQ(l.area, area) << pressure << " " << l.gauge;
        }
    }
    RowStore caps = store_of({store.begin()[0].second, store.begin()[1].second, store.begin()[2].second});
    EXPECT_EQ(material_cells(list_of(caps, "15", SHEET_SIZES[0]))[0],
              (std::vector<std::string>{"22", "0.8", "3", "0.999", "6.87", "7.89", "1", ""}));
}

TEST(MaterialList, SheetsFollowTheLineAreaAsShown) {
    // 1000.0004 × 1000 mm is 1.0000004 m², shown 1.000: one sheet of 1 m², not two. The piece itself is
    // wider than the sheet, which the line says.
    RowStore store = store_of({rec("End Cap", {{"Width", 1000.0004}, {"Height", 1000}})});
    MaterialList list = list_of(store, "0", SheetSize{1000, 1000});
    EXPECT_EQ(material_cells(list)[0], (std::vector<std::string>{"22", "0.8", "1", "1.000", "6.86", "6.86",
                                                                 "1", "1 piece larger than one sheet"}));
    // 1.000 m² × 1.1 = 1.1 m² of sheets of 1 m² × 0.55: exactly two.
    EXPECT_EQ(list_of(store, "10", SheetSize{1000, 550}).total.sheets, 2);
    EXPECT_EQ(list_of(store, "10.0001", SheetSize{1000, 550}).total.sheets, 3);
}

TEST(MaterialList, CountsPiecesLargerThanOneSheet) {
    struct Case {
        RowRecord record;
        SheetSize sheet;
        std::size_t larger;
    };
    const std::vector<Case> cases = {
        // The wrap of a 500 × 300 run is 1600 × 1200 mm: inside 1220 × 2440 turned either way.
        {rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}), SHEET_SIZES[0], 0},
        {rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1230}}), SHEET_SIZES[0], 1},
        {rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1230}}), SHEET_SIZES[1], 0},
        {rec("Straight Duct", {{"Width", 700}, {"Height", 600}, {"Length", 1000}}), SHEET_SIZES[0], 1},
        {rec("Offset", {{"Width", 400}, {"Height", 200}, {"L1", 600}, {"L2", 700}}), SHEET_SIZES[0], 0},
        {rec("Offset", {{"Width", 400}, {"Height", 200}, {"L1", 1300}, {"L2", 1200}}), SHEET_SIZES[0], 1},
        // An elbow's body: 1600 mm round the duct, 628.3 mm along the arc.
        {rec("Elbow", {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}}), SHEET_SIZES[0], 0},
        // Each leg of a split bend is a piece of its own.
        {rec("Split Bend", {{"W1", 900},
                            {"H1", 600},
                            {"L1", 500},
                            {"W2", 400},
                            {"H2", 400},
                            {"L2", 300},
                            {"W3", 800},
                            {"H3", 600},
                            {"L3", 300}}),
         SHEET_SIZES[0], 2},
        {rec("End Cap", {{"Width", 1300}, {"Height", 1300}}), SHEET_SIZES[0], 1},
        // π × 800 = 2513 mm: too long for 2440, inside 48 × 120 in (1200 × 3000 mm).
        {rec("Round Duct", {{"Diameter", 800}, {"Length", 1000}}), SHEET_SIZES[0], 1},
        {rec("Round Duct", {{"Diameter", 800}, {"Length", 1000}}), INCH_SHEET_SIZES[1], 0},
        // The four fittings: a square-to-round round its larger rim (2 × (900 + 600) = 3000 mm), a round
        // elbow round its diameter along its centre line, a reducer round its larger end along its slant,
        // and a tee's run and branch each a piece.
        {rec("Square to Round", {{"Width", 900}, {"Height", 600}, {"Diameter", 500}, {"Length", 400}}),
         SHEET_SIZES[0], 1},
        {rec("Square to Round", {{"Width", 300}, {"Height", 200}, {"Diameter", 300}, {"Length", 400}}),
         SHEET_SIZES[0], 0},
        {rec("Round Elbow", {{"Diameter", 700}, {"Radius", 150}}), SHEET_SIZES[0], 0},
        {rec("Round Elbow", {{"Diameter", 800}, {"Radius", 150}}), SHEET_SIZES[0], 1},
        {rec("Round Reducer", {{"D1", 500}, {"D2", 800}, {"Length", 1000}}), SHEET_SIZES[0], 1},
        {rec("Round Reducer", {{"D1", 500}, {"D2", 700}, {"Length", 1000}}), SHEET_SIZES[0], 0},
        {rec("Tee",
             {{"Width", 700}, {"Height", 600}, {"Length", 1000}, {"W2", 700}, {"H2", 600}, {"L2", 300}}),
         SHEET_SIZES[0], 2},
        {rec("Tee",
             {{"Width", 500}, {"Height", 300}, {"Length", 1000}, {"W2", 700}, {"H2", 600}, {"L2", 300}}),
         SHEET_SIZES[0], 1},
        {rec("Chimney", {{"Width", 9000}}), SHEET_SIZES[0], 0},
    };
    for (const Case& c : cases) {
        MaterialList list = list_of(store_of({c.record}), "15", c.sheet);
        ASSERT_EQ(list.lines.size(), 1u) << c.record.type;
        EXPECT_EQ(list.lines[0].oversize_pieces, c.larger)
            << c.record.type << " " << sheet_size_text(c.sheet);
    }
    // The line and the total say how many, in the window and the CSV alike.
    RowStore two = store_of({cases[1].record, cases[3].record, cases[0].record});
    std::vector<std::vector<std::string>> cells = material_cells(list_of(two, "15", SHEET_SIZES[0]));
    EXPECT_EQ(cells[0].back(), "2 pieces larger than one sheet");
    EXPECT_EQ(cells.back().back(), "2 pieces larger than one sheet");
}

TEST(MaterialList, RefusesOrderQuantitiesItCannotGive) {
    // 1 m² on sheets of 100 × 100 mm: 100 sheets for every m² to order.
    RowStore store = store_of({rec("End Cap", {{"Width", 1000}, {"Height", 1000}})});
    struct Case {
        const char* factor;
        const char* gross;  // the weights follow the factor as the table does
        const char* error;  // empty when the sheets are given
    };
    const std::vector<Case> cases = {
        {"inf", "inf", "Sheets are not worked out: the wastage factor inf % is not a finite number"},
        {"nan", "nan", "Sheets are not worked out: the wastage factor nan % is not a finite number"},
        {"-inf", "-inf", "Sheets are not worked out: the wastage factor -inf % is not a finite number"},
        {"-150", "-3.43",
         "Sheets are not worked out: a wastage factor of -150 % leaves less than nothing to order"},
        {"1e300", nullptr,
         "Sheets are not worked out: the 22 gauge line would need more than 1,000,000,000 sheets of 100 × "
         "100 mm"},
        // 1 × (1 + 999999900 / 100) × 100 is 10^9 sheets exactly; a little more is too many.
        {"999999900", "68600000.00", ""},
        {"999999900.0001", nullptr,
         "Sheets are not worked out: the 22 gauge line would need more than 1,000,000,000 sheets of 100 × "
         "100 mm"},
        {"-100", "0.00", ""},
    };
    for (const Case& c : cases) {
        MaterialList list = list_of(store, c.factor, SheetSize{100, 100});
        EXPECT_EQ(list.order_error, c.error) << c.factor;
        std::vector<std::vector<std::string>> cells = material_cells(list);
        if (c.gross != nullptr) {
            EXPECT_EQ(cells[0][5], c.gross) << c.factor;
        }
        EXPECT_EQ(cells[0][6].empty(), !list.order_error.empty()) << c.factor;
        EXPECT_EQ(cells[1][6].empty(), !list.order_error.empty()) << c.factor;
    }
    EXPECT_EQ(list_of(store, "999999900", SheetSize{100, 100}).total.sheets, 1'000'000'000);
    EXPECT_EQ(list_of(store, "-100", SheetSize{100, 100}).total.sheets, 0);

    // Lines each within the bound can still add up to more than it.
    RowStore three = store_of({rec("End Cap", {{"Width", 1000}, {"Height", 1000}}),
                               rec("End Cap", {{"Width", 2000}, {"Height", 1000}}),
                               rec("End Cap", {{"Width", 200}, {"Height", 1000}})});
    EXPECT_EQ(list_of(three, "499999900", SheetSize{100, 100}).order_error,
              "Sheets are not worked out: the list would need more than 1,000,000,000 sheets");
}

TEST(CompareClasses, TotalsOfEveryClassAndTheirDifferenceToTheClassInForce) {
    // By hand, factor 10: a 2 m² run 800 wide is 24 in Low, 22 in Medium and High; a 1 m² cap 1000 wide
    // is 22 in Low and Medium, 20 in High. The totals are sums of the rounded item figures.
    //   Low:    11.28 + 6.86 = 18.14 net, 12.41 + 7.55 = 19.96 gross
    //   Medium: 13.72 + 6.86 = 20.58 net, 15.09 + 7.55 = 22.64 gross
    //   High:   13.72 + 8.08 = 21.80 net, 15.09 + 8.89 = 23.98 gross
    RowStore store = store_of({rec("Straight Duct", {{"Width", 800}, {"Height", 200}, {"Length", 1000}}),
                               rec("End Cap", {{"Width", 1000}, {"Height", 1000}})});
    std::vector<ClassTotals> classes = totals_by_pressure_class(store, default_gauge_schedule(), "10");
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(compare_text(classes, "Medium Pressure"),
              "Low Pressure: Area 3.000 m² (0.000), Net 18.14 kg (-2.44), Gross 19.96 kg (-2.68)\n"
              "Medium Pressure (in force): Area 3.000 m², Net 20.58 kg, Gross 22.64 kg\n"
              "High Pressure: Area 3.000 m² (0.000), Net 21.80 kg (+1.22), Gross 23.98 kg (+1.34)\n"
              "Differences in brackets are to Medium Pressure.\n");

    // A class the schedule cannot price is named with its fault; the others still compare.
    GaugeSchedule broken = default_gauge_schedule();
    broken.set("High Pressure", Value("none"));
    std::string text = compare_text(totals_by_pressure_class(store, broken, "10"), "Low Pressure");
    EXPECT_THAT(text,
                testing::HasSubstr("Medium Pressure: Area 3.000 m² (0.000), Net 20.58 kg (+2.44), Gross "
                                   "22.64 kg (+2.68)\n"));
    EXPECT_THAT(text, testing::HasSubstr("High Pressure: cannot be priced: \"High Pressure\" in the gauge "
                                         "schedule is"));
}

}  // namespace
}  // namespace sarvik
