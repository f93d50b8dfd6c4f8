#include "model/gauge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace sarvik {
namespace {

using testing::HasSubstr;

Value row(Value from, Value to, Value gauge, Value thickness, Value weight) {
    return Value(Value::Array{std::move(from), std::move(to), std::move(gauge), std::move(thickness),
                              std::move(weight)});
}

GaugeSchedule one_class(const char* pressure, Value::Array rows) {
    return Value(Value::Object{{pressure, Value(std::move(rows))}});
}

TEST(DefaultSchedule, HoldsThreeClassesOfSixRowsWithIntegerBounds) {
    GaugeSchedule s = default_gauge_schedule();
    ASSERT_TRUE(s.is_object());
    ASSERT_EQ(s.as_object().size(), 3u);
    for (std::size_t i = 0; i < PRESSURE_CLASSES.size(); ++i) {
        EXPECT_EQ(s.as_object()[i].key, PRESSURE_CLASSES[i]);
    }
    const Value::Array& low = s.find("Low Pressure")->as_array();
    ASSERT_EQ(low.size(), 6u);
    EXPECT_EQ(low[0], row(0, 457, "26", 0.5, 4.42));
    EXPECT_EQ(low[5], row(3049, 9999, "16", 1.6, 12.96));
    for (const Member& cls : s.as_object()) {
        for (const Value& r : cls.value.as_array()) {
            const Value::Array& cells = r.as_array();
            ASSERT_EQ(cells.size(), 5u);
            EXPECT_TRUE(cells[0].is_int() && cells[1].is_int()) << cls.key;
            EXPECT_TRUE(cells[2].is_string()) << cls.key;
            EXPECT_TRUE(cells[3].is_double() && cells[4].is_double()) << cls.key;
        }
    }
    // 1.0 stays a floating value, so it is written back as 1.0 and not 1.
    EXPECT_TRUE(low[3].as_array()[3].is_double());
}

struct LookupCase {
    const char* pressure;
    double dim;
    const char* gauge;
    double thickness;
    double weight;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.pressure << " " << c.dim;
}

class DefaultLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(DefaultLookup, GivesTheRowOfTheGoverningDimension) {
    const LookupCase& c = GetParam();
    Result<GaugeRow> got = get_auto_gauge(default_gauge_schedule(), c.dim, c.pressure);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->gauge, c.gauge);
    EXPECT_EQ(got->thickness, c.thickness);
    EXPECT_EQ(got->weight, c.weight);
}

INSTANTIATE_TEST_SUITE_P(Bounds, DefaultLookup,
                         testing::Values(LookupCase{"Low Pressure", 0, "26", 0.5, 4.42},
                                         LookupCase{"Low Pressure", 457, "26", 0.5, 4.42},
                                         LookupCase{"Low Pressure", 458, "24", 0.7, 5.64},
                                         LookupCase{"Low Pressure", 500, "24", 0.7, 5.64},
                                         LookupCase{"Low Pressure", 1219, "22", 0.8, 6.86},
                                         LookupCase{"Low Pressure", 1220, "20", 1.0, 8.08},
                                         LookupCase{"Low Pressure", 3048, "18", 1.3, 10.52},
                                         LookupCase{"Low Pressure", 9999, "16", 1.6, 12.96},
                                         LookupCase{"Medium Pressure", 199, "26", 0.5, 4.42},
                                         LookupCase{"Medium Pressure", 200, "24", 0.7, 5.64},
                                         LookupCase{"Medium Pressure", 1068, "20", 1.0, 8.08},
                                         LookupCase{"High Pressure", 915, "22", 0.8, 6.86},
                                         LookupCase{"High Pressure", 916, "20", 1.0, 8.08},
                                         LookupCase{"High Pressure", 1068, "18", 1.3, 10.52}));

// A size between two rows takes the row above the gap, never the fixed "18".
INSTANTIATE_TEST_SUITE_P(Gaps, DefaultLookup,
                         testing::Values(LookupCase{"Low Pressure", 457.5, "24", 0.7, 5.64},
                                         LookupCase{"Low Pressure", 457.0001, "24", 0.7, 5.64},
                                         LookupCase{"Low Pressure", 915.5, "22", 0.8, 6.86},
                                         LookupCase{"Low Pressure", 1219.5, "20", 1.0, 8.08},
                                         LookupCase{"Low Pressure", 1372.5, "18", 1.3, 10.52},
                                         LookupCase{"Low Pressure", 3048.5, "16", 1.6, 12.96},
                                         LookupCase{"Medium Pressure", 199.5, "24", 0.7, 5.64},
                                         LookupCase{"Medium Pressure", 762.5, "22", 0.8, 6.86},
                                         LookupCase{"High Pressure", 199.5, "24", 0.7, 5.64},
                                         LookupCase{"High Pressure", 915.5, "20", 1.0, 8.08}));

// Outside every row the fixed result stands, whatever the class.
INSTANTIATE_TEST_SUITE_P(
    Outside, DefaultLookup,
    testing::Values(LookupCase{"Low Pressure", 10000, "18", 1.3, 10.52},
                    LookupCase{"Low Pressure", 9999.5, "18", 1.3, 10.52},
                    LookupCase{"Low Pressure", -0.5, "18", 1.3, 10.52},
                    LookupCase{"Medium Pressure", 1e9, "18", 1.3, 10.52},
                    LookupCase{"High Pressure", -100, "18", 1.3, 10.52},
                    LookupCase{"Low Pressure", std::numeric_limits<double>::infinity(), "18", 1.3, 10.52},
                    LookupCase{"Low Pressure", std::numeric_limits<double>::quiet_NaN(), "18", 1.3, 10.52}));

TEST(GaugeLookup, EditedSchedules) {
    // Overlapping rows: the first match wins.
    GaugeSchedule overlap =
        one_class("Low Pressure", {row(0, 500, "A", 0.5, 1.0), row(400, 900, "B", 0.7, 2.0)});
    EXPECT_EQ(get_auto_gauge(overlap, 450, "Low Pressure")->gauge, "A");
    EXPECT_EQ(get_auto_gauge(overlap, 500, "Low Pressure")->gauge, "A");
    EXPECT_EQ(get_auto_gauge(overlap, 500.5, "Low Pressure")->gauge, "B");

    // The row above a gap is the nearest one above, wherever it stands in the list.
    GaugeSchedule unordered = one_class(
        "Low Pressure",
        {row(2000, 3000, "far", 1, 9), row(0, 457, "26", 0.5, 4.42), row(458.5, 915, "near", 0.7, 5.64)});
    EXPECT_EQ(get_auto_gauge(unordered, 458, "Low Pressure")->gauge, "near");
    EXPECT_EQ(get_auto_gauge(unordered, 1500, "Low Pressure")->gauge, "far");

    // A reversed row covers no size, so it is never the row above a gap.
    GaugeSchedule reversed =
        one_class("Low Pressure",
                  {row(0, 250, "26", 0.5, 4.42), row(500, 200, "INV", 9, 9), row(400, 900, "22", 0.8, 6.86)});
    EXPECT_EQ(get_auto_gauge(reversed, 300, "Low Pressure")->gauge, "22");
    GaugeSchedule reversed_only_above =
        one_class("Low Pressure", {row(0, 250, "26", 0.5, 4.42), row(500, 200, "INV", 9, 9)});
    EXPECT_EQ(get_auto_gauge(reversed_only_above, 300, "Low Pressure")->gauge, "18");

    // No row above the gap, or no row at all: the fixed result.
    GaugeSchedule single = one_class("Low Pressure", {row(0, 457, "26", 0.5, 4.42)});
    EXPECT_EQ(get_auto_gauge(single, 457.5, "Low Pressure")->gauge, "18");
    GaugeSchedule empty = one_class("Low Pressure", {});
    Result<GaugeRow> none = get_auto_gauge(empty, 100, "Low Pressure");
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(none->gauge, "18");
    EXPECT_EQ(none->weight, 10.52);

    // Floating bounds, as the schedule editor leaves them, and a gauge that came as a number.
    GaugeSchedule floating =
        one_class("Low Pressure", {row(0.0, 457.0, 26, 0.5, 4.42), row(458.0, 915.0, 24.0, 0.7, 5.64)});
    EXPECT_EQ(get_auto_gauge(floating, 457, "Low Pressure")->gauge, "26");
    EXPECT_EQ(get_auto_gauge(floating, 458, "Low Pressure")->gauge, "24.0");
}

TEST(GaugeTable, ReadsTheClassOnceForManyLookups) {
    Result<GaugeTable> t = GaugeTable::from_schedule(default_gauge_schedule(), "Medium Pressure");
    ASSERT_TRUE(t.ok()) << t.error();
    ASSERT_EQ(t->ranges().size(), 6u);
    EXPECT_EQ(t->ranges()[1].from, 200);
    EXPECT_EQ(t->ranges()[1].to, 762);
    EXPECT_EQ(t->lookup(762).gauge, "24");
    EXPECT_EQ(&t->lookup(20000), &fallback_gauge_row());
}

TEST(GaugeTable, SaysWhichRowItTookAndWhy) {
    using Why = GaugeDecision::Why;
    constexpr std::size_t none = GaugeDecision::kNone;
    // Row 2 is reversed and covers nothing; rows 3 and 4 leave a gap; row 4 is lighter than row 3.
    GaugeSchedule edited =
        one_class("Low Pressure", {row(0, 457, "26", 0.5, 4.42), row(600, 500, "INV", 9, 9),
                                   row(458.5, 915, "24", 0.7, 5.64), row(1000, 2000, "X", 0.5, 4.0)});
    auto t = GaugeTable::from_schedule(edited, "Low Pressure");
    ASSERT_TRUE(t.ok()) << t.error();
    struct Case {
        double dim;
        Why why;
        std::size_t taken;
        std::size_t below;
        const char* words;
    };
    const std::vector<Case> cases = {
        {457, Why::InRange, 0, none, "row 1, 0–457 mm → 26, 0.5 mm, 4.42 kg/m²"},
        {550, Why::InRange, 2, none, "row 3, 458.5–915 mm → 24, 0.7 mm, 5.64 kg/m²"},
        // The reversed row is never the row above; the nearest real row is, and it is heavier.
        {458, Why::AboveGap, 2, 0,
         "458 mm lies in no row, between 0–457 mm (26) and 458.5–915 mm (24); the row above the gap, the "
         "heavier sheet, is taken → 24, 0.7 mm, 5.64 kg/m²"},
        // The row above this gap is lighter: taken as the rule says, and not called heavier.
        {950, Why::AboveGap, 3, 2,
         "950 mm lies in no row, between 458.5–915 mm (24) and 1000–2000 mm (X); the row above the gap is "
         "taken → X, 0.5 mm, 4 kg/m²"},
        {2500, Why::NotCovered, none, none,
         "no row covers 2500 mm (the rows run from 0 to 2000 mm), so the fixed row is used → 18, 1.3 mm, "
         "10.52 "
         "kg/m²"},
        {-1, Why::NotCovered, none, none,
         "no row covers -1 mm (the rows run from 0 to 2000 mm), so the fixed row is used → 18, 1.3 mm, 10.52 "
         "kg/m²"},
    };
    for (const Case& c : cases) {
        GaugeDecision d = t->decide(c.dim);
        EXPECT_EQ(d.why, c.why) << c.dim;
        EXPECT_EQ(d.taken, c.taken) << c.dim;
        EXPECT_EQ(d.below, c.below) << c.dim;
        EXPECT_EQ(d.row, &t->lookup(c.dim)) << c.dim;
        EXPECT_EQ(t->describe(c.dim, d), c.words) << c.dim;
    }
    EXPECT_EQ(t->decide(2500).row, &fallback_gauge_row());
}

struct FaultCase {
    const char* label;
    GaugeSchedule schedule;
    std::vector<std::string> named;  // every one must appear in the error text
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.label;
}

class MalformedSchedule : public testing::TestWithParam<FaultCase> {};

TEST_P(MalformedSchedule, LookupFailsNamingTheFault) {
    const FaultCase& c = GetParam();
    Result<GaugeRow> got = get_auto_gauge(c.schedule, 500, "Low Pressure");
    ASSERT_FALSE(got.ok());
    for (const std::string& part : c.named) {
        EXPECT_THAT(got.error(), HasSubstr(part));
    }
}

Value::Array good_rows() {
    return {row(0, 457, "26", 0.5, 4.42), row(458, 915, "24", 0.7, 5.64)};
}

Value::Array with_second_row(Value r) {
    Value::Array rows = good_rows();
    rows[1] = std::move(r);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedSchedule,
    testing::Values(
        FaultCase{"not an object", Value(Value::Array{}), {"gauge schedule", "a list"}},
        FaultCase{"class missing", one_class("Medium Pressure", good_rows()), {"\"Low Pressure\""}},
        FaultCase{"class of wrong case", one_class("low pressure", good_rows()), {"\"Low Pressure\""}},
        FaultCase{"class not a list",
                  Value(Value::Object{{"Low Pressure", Value("rows")}}),
                  {"\"Low Pressure\"", "text", "list of rows"}},
        FaultCase{"row not a list",
                  one_class("Low Pressure", with_second_row(Value(5))),
                  {"\"Low Pressure\" row 2", "a number"}},
        FaultCase{"row too short",
                  one_class("Low Pressure", with_second_row(Value(Value::Array{0, 457, "26", 0.5}))),
                  {"\"Low Pressure\" row 2", "4 values"}},
        FaultCase{"row too long",
                  one_class("Low Pressure", with_second_row(Value(Value::Array{0, 457, "26", 0.5, 4.42, 1}))),
                  {"\"Low Pressure\" row 2", "6 values"}},
        FaultCase{"bound as text",
                  one_class("Low Pressure", with_second_row(row(458, "915", "24", 0.7, 5.64))),
                  {"\"Low Pressure\" row 2", "To (mm)", "text"}},
        FaultCase{"bound null",
                  one_class("Low Pressure", with_second_row(row(nullptr, 915, "24", 0.7, 5.64))),
                  {"\"Low Pressure\" row 2", "From (mm)", "null"}},
        FaultCase{"weight as text",
                  one_class("Low Pressure", with_second_row(row(458, 915, "24", 0.7, "5.64"))),
                  {"\"Low Pressure\" row 2", "Weight (kg/m²)", "text"}},
        FaultCase{"thickness as bool",
                  one_class("Low Pressure", with_second_row(row(458, 915, "24", true, 5.64))),
                  {"\"Low Pressure\" row 2", "Thickness (mm)"}},
        FaultCase{"gauge as list",
                  one_class("Low Pressure", with_second_row(row(458, 915, Value::Array{}, 0.7, 5.64))),
                  {"\"Low Pressure\" row 2", "Gauge", "a list"}}));

TEST(MalformedSchedule, FaultBeyondTheMatchingRowStillFails) {
    // The first row would match, but a schedule with a broken row is not used at all.
    GaugeSchedule s = one_class("Low Pressure", with_second_row(row(458, "915", "24", 0.7, 5.64)));
    EXPECT_FALSE(get_auto_gauge(s, 100, "Low Pressure").ok());
}

TEST(MalformedSchedule, OtherClassesStayUsable) {
    GaugeSchedule s = default_gauge_schedule();
    s.set("Medium Pressure", Value("broken"));
    EXPECT_EQ(get_auto_gauge(s, 500, "Low Pressure")->gauge, "24");
    EXPECT_FALSE(get_auto_gauge(s, 500, "Medium Pressure").ok());
}

TEST(Weights, NetAndGrossOfTheStraightRun) {
    double net = net_weight(1.92, 5.64);
    EXPECT_DOUBLE_EQ(net, 10.8288);
    EXPECT_DOUBLE_EQ(gross_weight(net, 0.15), 12.45312);
    EXPECT_EQ(gross_weight(net, 0), net);
    EXPECT_EQ(net_weight(0, 5.64), 0);
}

}  // namespace
}  // namespace sarvik
