/*
 * Pins the wording and figures of the texts that explain how a table row is priced, from area and
 * governing dimension through the gauge row to net and gross weight. explain_item treats one
 * record and explain_group the subtotals of one unit. Both need a Pricing that points to a
 * GaugeTable for the same pressure class, and that table must live through the call. explain_job
 * takes the schedule and the class instead and joins the texts for a whole store, or for the item
 * numbers asked. Figures are carried on unrounded and rounded for display.
 */
#include "takeoff/explain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/shortest.h"
#include "records.h"

namespace sarvik {
namespace {

using testing::HasSubstr;

// Keeps the table beside the Pricing that is to point to it, so that both live equally long.
struct Priced {
    GaugeTable table;
    Pricing pricing;
};

// Leaves pricing.gauges null. The pointer must hold the address of the table in the caller's own
// Priced, so the caller sets it before pricing anything.
Priced priced(const char* pressure = "Low Pressure", const char* wastage = "15") {
    auto t = GaugeTable::from_schedule(default_gauge_schedule(), pressure);
    // EXPECT_TRUE, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(t.ok()) << t.error();
    return Priced{std::move(t).value(), Pricing{nullptr, pressure, wastage}};
}

// A schedule figure as the explanation writes it: shortest form, no ".0".
std::string term_of(double v) {
    std::string s = format_shortest(v);
    // "6.0" becomes "6", while "5.64" has no ".0" at its end and stays as it is.
    return s.ends_with(".0") ? s.substr(0, s.size() - 2) : s;
}

// Prices the record as item 1. The table lives in p until the function returns, and the result is
// a string of its own, so the pointer to the table is not used after it ends.
std::string explain(const RowRecord& r, const char* pressure = "Low Pressure", const char* wastage = "15") {
    Priced p = priced(pressure, wastage);
    p.pricing.gauges = &p.table;
    return explain_item(r, 1, p.pricing);
}

TEST(Explain, StraightRunInFull) {
    // The whole text is compared, which also fixes the order of the lines and the newline after
    // the last one. The gross goes on from the unrounded net: 10.8288 × 1.15 = 12.45312, not 10.83
    // × 1.15 = 12.4545.
    EXPECT_EQ(explain(rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}})),
              "Item 1: Straight Duct; stored values W=500.0 | H=300.0 | L=1200.0 (lengths in mm)\n"
              "Area: 2 × (W + H) × L / 1,000,000 = 2 × (500 + 300) × 1200 / 1,000,000 = 1.92 → 1.920 m²\n"
              "Governing dimension: 500 mm from Width, the largest of Width 500 and Height 300 (lengths, "
              "radius, angle and vanes never count)\n"
              "Gauge row in Low Pressure: row 2, 458–915 mm → 24, 0.7 mm, 5.64 kg/m²\n"
              "Net: area × unit weight = 1.92 × 5.64 = 10.8288 → 10.83 kg\n"
              "Gross: net × (1 + factor / 100) = 10.8288 × (1 + 15 / 100) = 12.45312 → 12.45 kg\n");
}

// The lines may stand anywhere in the explanation and need not make up all of it; the order of
// lines is checked by the straight run above.
struct TypeCase {
    RowRecord record;
    std::vector<std::string> lines;  // expected among the explanation's lines
};

// Which fields can govern depends on the type. Split Bend compares six sides and H3 700 wins over
// W1 600, Square to Round adds the Diameter to its two sides, and a Tee can be governed by its
// branch, as W2 600 is here against Width 500. Round Duct and Round Elbow use the Diameter alone.
TEST(Explain, EveryTypeShowsItsFormulaGoverningSideAndRow) {
    // Some of the figures, traced. Split Bend: 1,000,000 + 480,000 + 600,000 mm² give 2.08 m².
    // Round Reducer: half the difference of 500 and 300 is 100, so the slant is √(160,000 +
    // 10,000) ≈ 412.31. Tee: the opening of 150,000 mm² is taken off the main run once before the
    // branch is added, giving 2,790,000 mm². Round Duct: 1219 mm is the upper end of row 3 and
    // still belongs to it. The unknown type has area 0 but still gets a gauge row, the first, with
    // 4.42 kg/m².
    const std::vector<TypeCase> cases = {
        {rec("Elbow", {{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}, {"Vanes (Qty)", 2}}),
         // π makes the arc a figure to 10 significant digits; every later step is exact from it.
         {"Arc on the centre line: Angle × π / 180 × (R + W / 2) = 90 × π / 180 × (150 + 500 / 2) ≈ "
          "628.3185307 mm",
          "Body: 2 × (W + H) × arc = 2 × (500 + 300) × 628.3185307 = 1005309.64912 mm²",
          "Vanes: Vanes × H × arc = 2 × 300 × 628.3185307 = 376991.11842 mm²",
          "Area: (body + vanes) / 1,000,000 = (1005309.64912 + 376991.11842) / 1,000,000 = 1.38230076754 → "
          "1.382 m²",
          "Net: area × unit weight = 1.38230076754 × 5.64 = 7.7961763289256 → 7.80 kg",
          "Gross: net × (1 + factor / 100) = 7.7961763289256 × (1 + 15 / 100) = 8.96560277826444 → 8.97 kg"}},
        {rec("Offset", {{"Width", 400}, {"Height", 200}, {"L1", 300}, {"L2", 500}}),
         {"Area: 2 × (W + H) × (L1 + L2) / 1,000,000 = 2 × (400 + 200) × (300 + 500) / 1,000,000 = 0.96 → "
          "0.960 m²",
          "Governing dimension: 400 mm from Width, the largest of Width 400 and Height 200 (lengths, radius, "
          "angle and vanes never count)",
          "Gauge row in Low Pressure: row 1, 0–457 mm → 26, 0.5 mm, 4.42 kg/m²"}},
        {rec("Reducer", {{"Width", 300}, {"Height", 900}, {"Length", 1000}}),
         {"Area: 2 × (W + H) × L / 1,000,000 = 2 × (300 + 900) × 1000 / 1,000,000 = 2.4 → 2.400 m²",
          "Governing dimension: 900 mm from Height, the largest of Width 300 and Height 900 (lengths, "
          "radius, "
          "angle and vanes never count)"}},
        {rec("Split Bend", {{"W1", 600},
                            {"H1", 400},
                            {"L1", 500},
                            {"W2", 400},
                            {"H2", 400},
                            {"L2", 300},
                            {"W3", 300},
                            {"H3", 700},
                            {"L3", 300}}),
         {"Area: (2 × (W1 + H1) × L1 + 2 × (W2 + H2) × L2 + 2 × (W3 + H3) × L3) / 1,000,000 = (2 × (600 + "
          "400) × 500 + 2 × (400 + 400) × 300 + 2 × (300 + 700) × 300) / 1,000,000 = 2.08 → 2.080 m²",
          "Governing dimension: 700 mm from H3, the largest of W1 600, H1 400, W2 400, H2 400, W3 300 and H3 "
          "700 (lengths, radius, angle and vanes never count)"}},
        {rec("End Cap", {{"Width", 500}, {"Height", 300}}),
         {"Area: W × H / 1,000,000 = 500 × 300 / 1,000,000 = 0.15 → 0.150 m²",
          "Net: area × unit weight = 0.15 × 5.64 = 0.846 → 0.85 kg"}},
        {rec("Round Duct", {{"Diameter", 1219}, {"Length", 1000}}),
         {"Area: π × D × L / 1,000,000 = π × 1219 × 1000 / 1,000,000 ≈ 3.829601445 → 3.830 m²",
          "Net: area × unit weight = 3.829601445 × 6.86 = 26.2710659127 → 26.27 kg",
          "Governing dimension: 1219 mm, the Diameter",
          "Gauge row in Low Pressure: row 3, 916–1219 mm → 22, 0.8 mm, 6.86 kg/m²"}},
        // The four fittings: every term with the values put in, the square-to-round's triangles and cone
        // quarters each a figure of its own, the governing dimension by the type's own fields.
        {rec("Square to Round", {{"Width", 500}, {"Height", 400}, {"Diameter", 300}, {"Length", 600}}),
         {"Four triangles: W × √((H − D)² / 4 + L²) + H × √((W − D)² / 4 + L²) = 500 × √((400 − 300)² / 4 + "
          "600²) + 400 × √((500 − 300)² / 4 + 600²) ≈ 544350.3657 mm²",
          "Four cone quarters: D × ∫ √(L² + (D − W × cos θ − H × sin θ)² / 4) dθ for θ from 0 to π / 2 = 300 "
          "× "
          "∫ √(600² + (300 − 500 × cos θ − 400 × sin θ)² / 4) dθ for θ from 0 to π / 2 ≈ 290337.0088 mm²",
          "Area: (triangles + cones) / 1,000,000 = (544350.3657 + 290337.0088) / 1,000,000 = 0.8346873745 → "
          "0.835 m²",
          "Governing dimension: 500 mm from Width, the largest of Width 500, Height 400 and Diameter 300"}},
        {rec("Square to Round", {{"Width", 300}, {"Height", 200}, {"Length", 400}}),
         {"Governing dimension: 300 mm from Width, the largest of Width 300, Height 200 and Diameter 0 (not "
          "stored)",
          "Not stored, so counted: Diameter as 0"}},
        {rec("Round Elbow", {{"Diameter", 300}, {"Radius", 150}}),
         {"Arc on the centre line: Angle × π / 180 × (R + D / 2) = 90 × π / 180 × (150 + 300 / 2) ≈ "
          "471.238898 mm",
          "Area: π × D × arc / 1,000,000 = π × 300 × 471.238898 / 1,000,000 ≈ 0.444132198 → 0.444 m²",
          "Not stored, so counted: Angle as 90", "Governing dimension: 300 mm, the Diameter"}},
        {rec("Round Reducer", {{"D1", 500}, {"D2", 300}, {"Length", 400}}),
         {"Slant height: √(L² + ((D1 − D2) / 2)²) = √(400² + ((500 − 300) / 2)²) ≈ 412.3105626 mm",
          "Area: π × (D1 + D2) / 2 × slant / 1,000,000 = π × (500 + 300) / 2 × 412.3105626 / 1,000,000 ≈ "
          "0.5181247338 → 0.518 m²",
          "Governing dimension: 500 mm from D1, the largest of D1 500 and D2 300"}},
        {rec("Tee",
             {{"Width", 500}, {"Height", 300}, {"Length", 1200}, {"W2", 600}, {"H2", 250}, {"L2", 600}}),
         {"Main run: 2 × (W + H) × L = 2 × (500 + 300) × 1200 = 1920000 mm²",
          "Branch opening: W2 × H2 = 600 × 250 = 150000 mm²",
          "Branch: 2 × (W2 + H2) × L2 = 2 × (600 + 250) × 600 = 1020000 mm²",
          "Area: (run − opening + branch) / 1,000,000 = (1920000 − 150000 + 1020000) / 1,000,000 = 2.79 → "
          "2.790 m²",
          "Governing dimension: 600 mm from W2, the largest of Width 500, Height 300, W2 600 and H2 250"}},
        // Missing fields take their defaults and say so; a type outside the catalogue has no area.
        {rec("Elbow", {{"Width", 500}, {"Height", 300}}),
         {"Arc on the centre line: Angle × π / 180 × (R + W / 2) = 90 × π / 180 × (0 + 500 / 2) ≈ "
          "392.6990817 "
          "mm",
          "Not stored, so counted: Radius as 0, Angle as 90 and Vanes (Qty) as 0"}},
        {rec("Round Duct", {{"Length", 1000}}), {"Governing dimension: 0 mm (no Diameter stored)"}},
        {rec("Chimney", {{"Length", 1000}}),
         {"Area: \"Chimney\" is not a duct type of the catalogue, so the area is 0 → 0.000 m²",
          "Governing dimension: 0 mm (no width or height stored)",
          "Net: area × unit weight = 0 × 4.42 = 0 → 0.00 kg"}},
    };
    for (const TypeCase& c : cases) {
        std::string text = explain(c.record);
        for (const std::string& line : c.lines) {
            // The added newline makes the match run to the end of the line, so extra words after
            // an expected text fail the case. What stands before the text on that line is not
            // checked.
            EXPECT_THAT(text, HasSubstr(line + "\n")) << c.record.type;
        }
    }
}

TEST(Explain, InchEntryIsNamedAndTheFormulaUsesStoredMillimetres) {
    RowRecord r = rec("End Cap", {{"Width", 500}, {"Height", 300}});
    // The unit changes the heading and nothing else. The sides are already millimetres, so the
    // formula must show 500 × 300 and not the typed 20 × 12.
    r.input_unit = "Inch";
    std::string text = explain(r);
    EXPECT_THAT(text,
                HasSubstr("stored values W=500.0 | H=300.0 (lengths in mm, entered in Inch at 25 mm per "
                          "inch)\n"));
    EXPECT_THAT(text, HasSubstr("= 500 × 300 / 1,000,000 = 0.15 → 0.150 m²\n"));
}

// The line member holds what follows the class name, without the newline at the end.
struct RowCase {
    double width;
    const char* pressure;
    const char* line;
};

TEST(Explain, GaugeRowInARangeInAGapAndOutsideTheSchedule) {
    // Both ends belong to a row: 457 mm is still row 1 and 458 mm is row 2. The bounds are whole
    // millimetres, so 457.5 and 915.5 fall between two rows. The bounds depend on the class: 915
    // ends a row that starts at 763 in High Pressure and at 458 in Low Pressure. Above 9999 mm
    // there is no further row to move up to, so the fixed row is used.
    const std::vector<RowCase> cases = {
        {457, "Low Pressure", "row 1, 0–457 mm → 26, 0.5 mm, 4.42 kg/m²"},
        {458, "Low Pressure", "row 2, 458–915 mm → 24, 0.7 mm, 5.64 kg/m²"},
        // 18.3 inches stored as 457.5 mm fall between two rows.
        {457.5, "Low Pressure",
         "457.5 mm lies in no row, between 0–457 mm (26) and 458–915 mm (24); the row above the gap, the "
         "heavier sheet, is taken → 24, 0.7 mm, 5.64 kg/m²"},
        {915.5, "High Pressure",
         "915.5 mm lies in no row, between 763–915 mm (22) and 916–1067 mm (20); the row above the gap, the "
         "heavier sheet, is taken → 20, 1.0 mm, 8.08 kg/m²"},
        {10000, "Low Pressure",
         "no row covers 10000 mm (the rows run from 0 to 9999 mm), so the fixed row is used → 18, 1.3 mm, "
         "10.52 kg/m²"},
    };
    for (const RowCase& c : cases) {
        // Height 100 is smaller than all the widths in the cases, so the width governs and picks
        // the row.
        std::string text = explain(rec("End Cap", {{"Width", c.width}, {"Height", 100}}), c.pressure);
        EXPECT_THAT(text, HasSubstr("Gauge row in " + std::string(c.pressure) + ": " + c.line + "\n"))
            << c.width;
    }
}

// The gross member is the part after the formula in words. The note brings its own newline, so an
// empty note adds nothing to the expected ending.
struct FactorCase {
    const char* text;
    const char* gross;
    const char* note;  // empty when the text was read as a number
};

TEST(Explain, FactorAsReadAndItsFallback) {
    // The net is 10.8288 kg in all cases. Outer spaces do not matter: " 7.5 " gives 10.8288 ×
    // 1.075 = 11.64096. "0" is a number and leaves the gross equal to the net, whereas an empty, a
    // blank and an unreadable text fall back to 15. The note tells empty from unreadable, and
    // quotes the text in the second case.
    const std::vector<FactorCase> cases = {
        {"15", "10.8288 × (1 + 15 / 100) = 12.45312 → 12.45 kg", ""},
        {" 7.5 ", "10.8288 × (1 + 7.5 / 100) = 11.64096 → 11.64 kg", ""},
        {"0", "10.8288 × (1 + 0 / 100) = 10.8288 → 10.83 kg", ""},
        {"", "10.8288 × (1 + 15 / 100) = 12.45312 → 12.45 kg", "Factor % is empty, so 15 % is used\n"},
        {"  ", "10.8288 × (1 + 15 / 100) = 12.45312 → 12.45 kg", "Factor % is empty, so 15 % is used\n"},
        {".", "10.8288 × (1 + 15 / 100) = 12.45312 → 12.45 kg",
         "Factor % \".\" is not a number, so 15 % is used\n"},
        // Factors no sheet order takes still price the weights, as the table does.
        {"inf", "10.8288 × (1 + inf / 100) = inf → inf kg", ""},
        {"nan", "10.8288 × (1 + nan / 100) = nan → nan kg", ""},
    };
    for (const FactorCase& c : cases) {
        std::string text = explain(rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}),
                                   "Low Pressure", c.text);
        std::string gross = "Gross: net × (1 + factor / 100) = " + std::string(c.gross) + "\n";
        // With an empty note the gross line must be the very last one, so a note that appears for
        // a factor that was read fails the case.
        EXPECT_THAT(text, testing::EndsWith(gross + c.note)) << '"' << c.text << '"';
    }
}

TEST(Explain, GroupRowShowsHowItsSubtotalsWereSummed) {
    RowStore store;
    // Three equal caps of 333.3 × 1000 mm have 0.3333 m² each. Height 1000 governs, so each weighs
    // 0.3333 × 6.86 = 2.286438 kg net. Rounded rows give 3 × 0.333 = 0.999 and 3 × 2.29 = 6.87,
    // unlike the subtotals 1.000 and 6.86. The gross agrees both ways, 3 × 2.63 = 7.89, so the
    // last line leaves it out.
    for (const char* id : {"id_a", "id_b", "id_c"}) {
        store.put(id, rec("End Cap", {{"Width", 333.3}, {"Height", 1000}}));
    }
    // The number passed to explain_group is that of the group's first item; the count comes from
    // the group. So 4 with three records reads as items #4 to #6.
    std::vector<RecordGroup> groups = group_records(store);
    Priced p = priced();
    p.pricing.gauges = &p.table;
    // The subtotals add the unrounded figures; the rows as shown add up to 0.999 m² and 6.87 kg, which
    // the explanation names, since those are what a reader adds up from the table.
    EXPECT_EQ(
        explain_group(groups[0], 4, p.pricing),
        "Unit: AHU-01, subtotals of items #4 to #6 (3 items) in Low Pressure\n"
        "Area: 0.3333 + 0.3333 + 0.3333 = 0.9999 → 1.000 m²\n"
        "Net: 2.286438 + 2.286438 + 2.286438 = 6.859314 → 6.86 kg\n"
        "Gross: 2.6294037 + 2.6294037 + 2.6294037 = 7.8882111 → 7.89 kg\n"
        "Each item is priced with its own governing dimension and gauge row; the subtotals add the items' "
        "unrounded figures and are rounded once\n"
        "The rounded item rows add up to other figures: area 0.333 + 0.333 + 0.333 = 0.999 m² and net "
        "2.29 + 2.29 + 2.29 = 6.87 kg\n");

    // A long group gives its sums in words, each term being in its item's calculation; a single item
    // needs no sum.
    RowStore many;
    // Each cap is 1 m² and weighs 6.86 kg net, figures that rounding does not change. The gross of
    // 6.86 × 1.15 = 7.889 kg does change, so it is the one figure named in the last line.
    for (int i = 0; i < 12; ++i) {
        many.put("id_" + std::to_string(i), rec("End Cap", {{"Width", 1000}, {"Height", 1000}}, "AHU-09"));
    }
    many.put("id_x", rec("End Cap", {{"Width", 1000}, {"Height", 500}}, "AHU-10"));
    // Groups come in the order of their first record, so AHU-09 is two[0] and AHU-10 is two[1].
    std::vector<RecordGroup> two = group_records(many);
    std::string long_group = explain_group(two[0], 1, p.pricing);
    EXPECT_THAT(long_group, HasSubstr("items #1 to #12 (12 items)"));
    EXPECT_THAT(long_group,
                HasSubstr("Area: the 12 items' areas, each as its item's calculation gives it, add "
                          "up to 12 → 12.000 m²\n"));
    // 12 × 7.889 kg is 94.668 kg, while twelve rows of 7.89 kg make 94.68 kg.
    EXPECT_THAT(long_group,
                testing::EndsWith("The rounded item rows add up to other figures: gross 94.68 kg\n"));
    // Item 13 follows the twelve items of the group before. With one item the heading turns to the
    // singular and the area stands without a sum, 1000 × 500 mm being 0.5 m².
    std::string single = explain_group(two[1], 13, p.pricing);
    EXPECT_THAT(single, HasSubstr("Unit: AHU-10, subtotals of item #13 (1 item) in Low Pressure\nArea: 0.5 → "
                                  "0.500 m²\n"));
}

TEST(Explain, ARoundingOfTheBinaryValueNamesIt) {
    // 2 × (925 + 225) × 1225 / 1,000,000 is 2.8175 exactly; the program's double is 2.8174999999999999,
    // which the table rounds to 2.817. The step says so rather than round a half the wrong way unsaid.
    std::string text = explain(rec("Straight Duct", {{"Width", 925}, {"Height", 225}, {"Length", 1225}}));
    EXPECT_THAT(text,
                HasSubstr("= 2 × (925 + 225) × 1225 / 1,000,000 = 2.8175 → 2.817 m² (computed in binary "
                          "as 2.8174999999999999)\n"));
    // Seventeen digits of 1445 × 1500 / 1,000,000 would read 2.1675 again: as many are given as show the
    // side of the half.
    EXPECT_THAT(explain(rec("End Cap", {{"Width", 1445}, {"Height", 1500}})),
                HasSubstr("= 1445 × 1500 / 1,000,000 = 2.1675 → 2.167 m² (computed in binary as "
                          "2.16749999999999998)\n"));
    // Where the exact result is no half, there is nothing to name.
    EXPECT_THAT(text, HasSubstr("Net: area × unit weight = 2.8175 × 6.86 = 19.32805 → 19.33 kg\n"));
}

TEST(Explain, EditedScheduleRowsInTheLookupsOwnWords) {
    // Replaces the rows of Low Pressure in a copy of the default schedule; the other classes keep
    // theirs. The rows come in by value and are moved into the schedule.
    auto one_class = [](Value::Array rows) {
        GaugeSchedule s = default_gauge_schedule();
        s.set("Low Pressure", Value(std::move(rows)));
        return s;
    };
    // The table reads a row by position: from, to, gauge, thickness, weight. The gauge is a text,
    // the other four are numbers.
    auto row = [](double from, double to, const char* gauge, double thk, double weight) {
        return Value(Value::Array{Value(from), Value(to), Value(gauge), Value(thk), Value(weight)});
    };
    // A reversed row stands above the gap; the lookup skips it and takes the real row above the gap.
    GaugeSchedule reversed = one_class({row(0, 457, "26", 0.5, 4.42), row(600, 500, "INV", 9, 9),
                                        row(458.5, 915, "24", 0.7, 5.64), row(1373, 3048, "18", 1.3, 10.52)});
    // Here the row above a gap is lighter than the one below it.
    GaugeSchedule lighter = one_class({row(0, 457, "20", 1.0, 8.08), row(458.5, 915, "24", 0.7, 5.64)});
    // The pointer refers to one of the two schedules above, which live until the test ends.
    struct Case {
        const GaugeSchedule* schedule;
        double width;
        const char* line;
    };
    // In the first schedule 458 lies between 457 and 458.5, and the next usable row is gauge 24,
    // not INV. 550 lies between 500 and 600, yet the reversed row does not hold it; that row still
    // counts in the numbering, so the match is row 3. In the second schedule 5.64 is lighter than
    // 8.08, so the words "the heavier sheet" must be missing. For 1000 the fixed row is used
    // although this schedule has no gauge 18 row.
    const std::vector<Case> cases = {
        {&reversed, 458,
         "458 mm lies in no row, between 0–457 mm (26) and 458.5–915 mm (24); the row above the gap, the "
         "heavier sheet, is taken → 24, 0.7 mm, 5.64 kg/m²"},
        {&reversed, 550, "row 3, 458.5–915 mm → 24, 0.7 mm, 5.64 kg/m²"},
        {&lighter, 458,
         "458 mm lies in no row, between 0–457 mm (20) and 458.5–915 mm (24); the row above the gap is taken "
         "→ "
         "24, 0.7 mm, 5.64 kg/m²"},
        {&lighter, 1000,
         "no row covers 1000 mm (the rows run from 0 to 915 mm), so the fixed row is used → 18, 1.3 mm, "
         "10.52 "
         "kg/m²"},
    };
    for (const Case& c : cases) {
        // Pricing points to the table inside t, so t has to live as long as pricing is used; both
        // end with this pass of the loop.
        auto t = GaugeTable::from_schedule(*c.schedule, "Low Pressure");
        ASSERT_TRUE(t.ok()) << t.error();
        Pricing pricing{&*t, "Low Pressure", "15"};
        std::string text = explain_item(rec("End Cap", {{"Width", c.width}, {"Height", 100}}), 1, pricing);
        EXPECT_THAT(text, HasSubstr("Gauge row in Low Pressure: " + std::string(c.line) + "\n")) << c.width;
        // The figures are the lookup's own.
        EXPECT_THAT(text, HasSubstr(" × " + term_of(t->lookup(c.width).weight) + " = ")) << c.width;
    }
}

TEST(ExplainJob, RowsInTableOrderOrTheItemsAsked) {
    RowStore store;
    // The two AHU-02 caps have 0.01 and 0.03 m² and weigh 0.0442 and 0.1326 kg at 4.42 kg/m².
    // Together that is 0.1768, shown as 0.18, while the rounded rows make 0.17.
    store.put("id_1", rec("End Cap", {{"Width", 100}, {"Height", 100}}, "AHU-02"));
    store.put("id_2", rec("End Cap", {{"Width", 200}, {"Height", 100}}, "AHU-01"));
    store.put("id_3", rec("End Cap", {{"Width", 300}, {"Height", 100}}, "AHU-02"));
    // An empty list of item numbers asks for the whole table, group rows included.
    auto all = explain_job(store, default_gauge_schedule(), "Low Pressure", "15", {});
    ASSERT_TRUE(all.ok()) << all.error();
    // Group AHU-02 holds items 1 and 2 (the first and third record), group AHU-01 item 3.
    std::vector<std::string> heads;
    std::size_t pos = 0;
    // Walks the text line by line. It needs a newline after each line, the last one too, since pos
    // moves to one past it and so reaches size() at the end.
    while (pos < all->size()) {
        std::size_t end = all->find('\n', pos);
        std::string line = all->substr(pos, end - pos);
        if (line.starts_with("Unit: ") || line.starts_with("Item ")) {
            // Cuts at the first ";" or "(", whichever comes first. An item heading ends before its
            // stored values, and a group heading before its count, which leaves a space at its
            // end.
            heads.push_back(line.substr(0, line.find_first_of(";(")));
        }
        pos = end + 1;
    }
    // AHU-02 stands first because its first record is the oldest; the groups are not sorted by
    // name.
    EXPECT_EQ(heads, (std::vector<std::string>{"Unit: AHU-02, subtotals of items #1 to #2 ",
                                               "Item 1: End Cap", "Item 2: End Cap",
                                               "Unit: AHU-01, subtotals of item #3 ", "Item 3: End Cap"}));
    // A blank line between two rows; the rounded rows of AHU-02 add up to 0.04 + 0.13 = 0.17 kg net, the
    // subtotal of the unrounded weights is 0.18 kg.
    EXPECT_THAT(*all, HasSubstr("other figures: net 0.04 + 0.13 = 0.17 kg\n\nItem 1: End Cap"));

    // The numbers count table rows, not records in the store: item 3 is id_2 with width 200, and
    // item 2 is id_3 with width 300. The answer keeps the order asked, 3 before 2, and has no
    // group rows.
    auto asked = explain_job(store, default_gauge_schedule(), "Low Pressure", "15", {3, 2});
    ASSERT_TRUE(asked.ok()) << asked.error();
    EXPECT_THAT(*asked, testing::StartsWith("Item 3: End Cap; stored values W=200.0"));
    EXPECT_THAT(*asked, HasSubstr("\n\nItem 2: End Cap; stored values W=300.0"));
    EXPECT_THAT(*asked, testing::Not(HasSubstr("Unit: ")));
}

TEST(ExplainJob, UnknownItemNumbersAndUnpricedClassesFail) {
    RowStore store;
    store.put("id_1", rec("End Cap", {{"Width", 100}, {"Height", 100}}));
    // Item numbers run from 1 to the count, so 2 is one past the end here and 0 below is refused
    // as well. The message says "1 item" but "0 items".
    auto beyond = explain_job(store, default_gauge_schedule(), "Low Pressure", "15", {2});
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error(), "there is no item #2 (the table has 1 item)");
    auto zero = explain_job(RowStore{}, default_gauge_schedule(), "Low Pressure", "15", {0});
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "there is no item #0 (the table has 0 items)");
    // An empty table is no error as long as no item number is asked for; the text is then empty.
    auto empty = explain_job(RowStore{}, default_gauge_schedule(), "Low Pressure", "15", {});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, "");
    // A class the schedule does not have gives an error that quotes its name, even with a record
    // there to price.
    auto bad = explain_job(store, default_gauge_schedule(), "Very High Pressure", "15", {});
    ASSERT_FALSE(bad.ok());
    EXPECT_THAT(bad.error(), HasSubstr("\"Very High Pressure\""));
}

}  // namespace
}  // namespace sarvik
