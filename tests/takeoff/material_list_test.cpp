#include "takeoff/material_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    // By hand, Low Pressure, factor 10, sheets of 1220 × 2440 mm = 2.9768 m²:
    //   26: 400 × 200 × 1000 run, 1.2 m², net 5.304, gross 5.8344, gross area 1.32 -> 1 sheet
    //   24: 500 × 300 × 1200 run 1.92 m² and 600 × 500 cap 0.3 m²: net 12.5208, gross 13.77288,
    //       gross area 2.442 -> 1 sheet
    //   22: 1000 × 1000 × 3000 run, 12 m², net 82.32, gross 90.552, gross area 13.2 -> 4.43 -> 5 sheets
    RowStore store = store_of({
        rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}),
        rec("Straight Duct", {{"Width", 1000}, {"Height", 1000}, {"Length", 3000}}),
        rec("Straight Duct", {{"Width", 400}, {"Height", 200}, {"Length", 1000}}),
        rec("End Cap", {{"Width", 600}, {"Height", 500}}),
    });
    MaterialList list = list_of(store, "10", SHEET_SIZES[0]);
    EXPECT_EQ(material_headings(list.sheet),
              (std::vector<std::string>{"Gauge", "Thickness (mm)", "Items", "Area (m²)", "Net Weight (kg)",
                                        "Gross Weight (kg)", "Sheets 1220 × 2440 mm"}));
    EXPECT_EQ(material_cells(list), (Cells{
                                        {"26", "0.5", "1", "1.200", "5.30", "5.83", "1"},
                                        {"24", "0.7", "2", "2.220", "12.52", "13.77", "1"},
                                        {"22", "0.8", "1", "12.000", "82.32", "90.55", "5"},
                                        {"Total", "", "4", "15.420", "100.14", "110.16", "7"},
                                    }));
    EXPECT_DOUBLE_EQ(list.lines[2].gross_area, 13.2);

    // The larger sheet: 3.125 m² each; 13.2 / 3.125 = 4.22 still needs 5.
    MaterialList large = list_of(store, "10", SHEET_SIZES[1]);
    EXPECT_EQ(material_headings(large.sheet).back(), "Sheets 1250 × 2500 mm");
    EXPECT_EQ(material_cells(large).back(),
              (std::vector<std::string>{"Total", "", "4", "15.420", "100.14", "110.16", "7"}));
}

TEST(MaterialList, AnExactNumberOfSheetsOrdersNoExtraOne) {
    // Three 0.1 m² caps sum to 0.30000000000000004 m², one sheet of 300 × 1000 mm.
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
              (Cells{{"Total", "", "0", "0.000", "0.00", "0.00", "0"}}));
    auto bad = build_material_list(store, default_gauge_schedule(), "No Pressure", "15", SHEET_SIZES[0]);
    ASSERT_FALSE(bad.ok());
    EXPECT_THAT(bad.error(), testing::HasSubstr("\"No Pressure\""));
    // An empty job lists nothing and never reads the schedule, like the results table.
    EXPECT_TRUE(
        build_material_list(RowStore{}, default_gauge_schedule(), "No Pressure", "15", SHEET_SIZES[0]).ok());
}

TEST(SheetSize, ReadsTwoPositiveNumbers) {
    struct Case {
        const char* text;
        double width;
        double length;
    };
    for (const Case& c : std::vector<Case>{{"1220x2440", 1220, 2440},
                                           {" 1250 × 2500 ", 1250, 2500},
                                           {"1000X2000.5", 1000, 2000.5},
                                           {"914*1829", 914, 1829}}) {
        auto s = parse_sheet_size(c.text);
        ASSERT_TRUE(s.ok()) << c.text << ": " << s.error();
        EXPECT_EQ(*s, (SheetSize{c.width, c.length})) << c.text;
    }
    for (const char* bad : {"", "1220", "x2440", "1220x", "0x2440", "-1220x2440", "1220x2440x3", "axb",
                            "inf x 1", "1e-300x1e-300", "1e300x1e300"}) {
        auto s = parse_sheet_size(bad);
        ASSERT_FALSE(s.ok()) << bad;
        EXPECT_THAT(s.error(), testing::HasSubstr("such as 1220x2440")) << bad;
    }
    EXPECT_EQ(sheet_size_text(SheetSize{1000, 2000.5}), "1000 × 2000.5");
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
