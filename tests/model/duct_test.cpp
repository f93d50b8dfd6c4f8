#include "model/duct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace sarvik {
namespace {

Vals vals(std::initializer_list<std::pair<const char*, double>> items) {
    Vals out;
    for (const auto& [field, value] : items) {
        out.push_back(Dimension{field, value, false});
    }
    return out;
}

TEST(DuctCatalogue, ListsTheElevenTypesWithTheirFieldsInOrder) {
    struct Expected {
        const char* name;
        std::vector<std::string_view> fields;
    };
    const std::vector<Expected> expected = {
        {"Straight Duct", {"Width", "Height", "Length"}},
        {"Elbow", {"Width", "Height", "Radius", "Angle", "Vanes (Qty)"}},
        {"Offset", {"Width", "Height", "L1", "L2"}},
        {"Reducer", {"Width", "Height", "Length"}},
        {"Split Bend", {"W1", "H1", "L1", "W2", "H2", "L2", "W3", "H3", "L3"}},
        {"End Cap", {"Width", "Height"}},
        {"Round Duct", {"Diameter", "Length"}},
        {"Square to Round", {"Width", "Height", "Diameter", "Length"}},
        {"Round Elbow", {"Diameter", "Radius", "Angle"}},
        {"Round Reducer", {"D1", "D2", "Length"}},
        {"Tee", {"Width", "Height", "Length", "W2", "H2", "L2"}},
    };
    ASSERT_EQ(DUCT_TYPES.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(DUCT_TYPES[i].name, expected[i].name);
        EXPECT_EQ(DUCT_TYPES[i].fields, expected[i].fields) << expected[i].name;
        EXPECT_EQ(find_duct_type(expected[i].name), &DUCT_TYPES[i]);
    }
    EXPECT_EQ(find_duct_type("straight duct"), nullptr);
    EXPECT_EQ(find_duct_type("Straight Duct "), nullptr);
}

struct AreaCase {
    const char* label;
    std::string type;
    Vals vals;
    double area;
};

void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.label;
}

class CalcArea : public testing::TestWithParam<AreaCase> {};

TEST_P(CalcArea, MatchesTheWorkedFigure) {
    const AreaCase& c = GetParam();
    EXPECT_NEAR(calc_area(c.type, c.vals), c.area, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, CalcArea,
    testing::Values(
        AreaCase{"straight", "Straight Duct", vals({{"Width", 500}, {"Height", 300}, {"Length", 1200}}),
                 1.92},
        AreaCase{"reducer", "Reducer", vals({{"Width", 500}, {"Height", 300}, {"Length", 1200}}), 1.92},
        AreaCase{"elbow", "Elbow",
                 vals({{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}, {"Vanes (Qty)", 0}}),
                 1.0053096491487339},
        AreaCase{"elbow with vanes", "Elbow",
                 vals({{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 90}, {"Vanes (Qty)", 2}}),
                 1.382300767579509},
        AreaCase{"elbow at 45", "Elbow",
                 vals({{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 45}, {"Vanes (Qty)", 0}}),
                 0.5026548245743669},
        AreaCase{"elbow without angle", "Elbow", vals({{"Width", 500}, {"Height", 300}, {"Radius", 150}}),
                 1.0053096491487339},
        AreaCase{"elbow at 0", "Elbow",
                 vals({{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 0}}), 0.0},
        AreaCase{"offset", "Offset", vals({{"Width", 400}, {"Height", 200}, {"L1", 300}, {"L2", 500}}), 0.96},
        AreaCase{"split bend", "Split Bend",
                 vals({{"W1", 600},
                       {"H1", 400},
                       {"L1", 500},
                       {"W2", 400},
                       {"H2", 400},
                       {"L2", 300},
                       {"W3", 300},
                       {"H3", 400},
                       {"L3", 300}}),
                 1.9},
        AreaCase{"end cap", "End Cap", vals({{"Width", 500}, {"Height", 300}}), 0.15},
        AreaCase{"round", "Round Duct", vals({{"Diameter", 300}, {"Length", 1000}}), 0.9424777960769379},
        AreaCase{"missing fields count as 0", "Straight Duct", vals({{"Width", 500}, {"Height", 300}}), 0.0},
        AreaCase{"missing vanes and radius", "Elbow", vals({{"Width", 400}, {"Height", 300}, {"Angle", 90}}),
                 2 * 700 * (std::numbers::pi / 2) * 200 / 1e6},
        AreaCase{"unknown type", "Flex Duct", vals({{"Width", 500}, {"Height", 300}, {"Length", 1200}}), 0.0},
        AreaCase{"type compared exactly", "straight duct",
                 vals({{"Width", 500}, {"Height", 300}, {"Length", 1200}}), 0.0},
        AreaCase{"fields of another type are ignored", "End Cap",
                 vals({{"W1", 500}, {"H1", 300}, {"Length", 1200}}), 0.0}));

TEST(CalcArea, FieldOrderDoesNotMatter) {
    Vals forward =
        vals({{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 45}, {"Vanes (Qty)", 2}});
    Vals backward(forward.rbegin(), forward.rend());
    EXPECT_EQ(calc_area("Elbow", forward), calc_area("Elbow", backward));
}

// The square-to-round's surface built as a mesh: the rectangle's corners and sides, the circle's points,
// and each cone quarter cut into `steps` flat triangles from its corner, all four corners on their own.
double triangulated_square_to_round(double w, double h, double d, double l, int steps) {
    struct P {
        double x, y, z;
    };
    auto triangle = [](P a, P b, P c) {
        P u{b.x - a.x, b.y - a.y, b.z - a.z};
        P v{c.x - a.x, c.y - a.y, c.z - a.z};
        return std::hypot(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x) / 2;
    };
    const double r = d / 2;
    auto circle = [&](double t) { return P{r * std::cos(t), r * std::sin(t), l}; };
    // Corners counter-clockwise from (W/2, H/2); corner k meets the circle between the angles k·π/2 and
    // (k+1)·π/2, whose ends are the apexes of the triangles on the sides beside it.
    const P corners[4] = {{w / 2, h / 2, 0}, {-w / 2, h / 2, 0}, {-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}};
    double area = 0;
    for (int k = 0; k < 4; ++k) {
        const double start = k * std::numbers::pi / 2;
        for (int i = 0; i < steps; ++i) {
            double t0 = start + (std::numbers::pi / 2) * i / steps;
            double t1 = start + (std::numbers::pi / 2) * (i + 1) / steps;
            area += triangle(corners[k], circle(t0), circle(t1));
        }
        // The side from this corner to the next, under the circle's point at the angle between them.
        area += triangle(corners[k], corners[(k + 1) % 4], circle(start + std::numbers::pi / 2));
    }
    return area / 1e6;
}

Vals square_to_round(double w, double h, double d, double l) {
    return vals({{"Width", w}, {"Height", h}, {"Diameter", d}, {"Length", l}});
}

struct ShapeCase {
    const char* label;
    double w, h, d, l;
    double closed_form;  // another check where one exists (m²), else NaN
};

TEST(SquareToRound, AreaIsTheTriangulatedSurface) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pi = std::numbers::pi;
    const std::vector<ShapeCase> cases = {
        {"usual transition", 500, 400, 300, 600, nan},
        {"circle wider than the rectangle", 300, 200, 500, 400, nan},
        {"circle the rectangle's width", 600, 300, 600, 500, nan},
        {"flat square short", 1000, 1000, 200, 50, nan},
        {"short and wide, nearly flat", 800, 500, 450, 1, nan},
        // The cones' integrand nearly kinked where the circle crosses a line from the corner.
        {"a hundredth of a millimetre long", 800, 500, 450, 0.01, nan},
        {"circle through the corners, nearly flat", 600, 800, 1000, 0.01, nan},
        // Flat: the ring between the rectangle and the circle inside it.
        {"no length", 500, 400, 300, 0, (500 * 400 - pi * 150 * 150) / 1e6},
        // No circle: a pyramid's four faces.
        {"no diameter", 500, 400, 0, 600,
         (500 * std::hypot(200.0, 600.0) + 400 * std::hypot(250.0, 600.0)) / 1e6},
        // No rectangle: a right cone's mantle.
        {"no rectangle", 0, 0, 300, 400, pi * 150 * std::hypot(150.0, 400.0) / 1e6},
        {"nothing", 0, 0, 0, 0, 0},
        {"flat rectangle", 500, 400, 0, 0, 0.2},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.label);
        double area = calc_area("Square to Round", square_to_round(c.w, c.h, c.d, c.l));
        double mesh = triangulated_square_to_round(c.w, c.h, c.d, c.l, 200000);
        EXPECT_NEAR(area, mesh, 1e-9 * mesh + 1e-15);
        if (!std::isnan(c.closed_form)) {
            EXPECT_NEAR(area, c.closed_form, 1e-12 * c.closed_form + 1e-15);
        }
    }
    // Its parts never depend on which side is called the width.
    EXPECT_DOUBLE_EQ(calc_area("Square to Round", square_to_round(500, 400, 300, 600)),
                     calc_area("Square to Round", square_to_round(400, 500, 300, 600)));
}

struct ClosedFormCase {
    const char* label;
    Vals vals;
    double area;
};

void expect_areas(const char* type, const std::vector<ClosedFormCase>& cases) {
    for (const ClosedFormCase& c : cases) {
        SCOPED_TRACE(std::string(type) + ": " + c.label);
        EXPECT_NEAR(calc_area(type, c.vals), c.area, 1e-12 * std::abs(c.area) + 1e-15);
    }
}

Vals round_elbow(double d, double r, double angle) {
    return vals({{"Diameter", d}, {"Radius", r}, {"Angle", angle}});
}

TEST(RoundElbow, AreaIsTheMantleSweptOnTheCentreLine) {
    const double pi = std::numbers::pi;
    expect_areas("Round Elbow", {
                                    {"90 degrees", round_elbow(300, 150, 90), 0.444132198049021138},
                                    {"45 degrees", round_elbow(300, 150, 45), 0.222066099024510569},
                                    {"no throat radius", round_elbow(1000, 0, 30), 0.822467033424113218},
                                    {"long radius", round_elbow(250, 600, 90), 0.894432898848723125},
                                    {"no angle stored is 90", vals({{"Diameter", 300}, {"Radius", 150}}),
                                     0.444132198049021138},
                                    {"angle 0", round_elbow(300, 150, 0), 0},
                                    {"diameter 0", round_elbow(0, 150, 90), 0},
                                });
    // Pappus: the elbow is a round duct as long as its centre line, π / 2 × (R + D / 2) at 90 degrees.
    EXPECT_NEAR(calc_area("Round Elbow", round_elbow(400, 250, 90)),
                calc_area("Round Duct", vals({{"Diameter", 400}, {"Length", pi / 2 * 450}})), 1e-15);
}

Vals round_reducer(double d1, double d2, double l) {
    return vals({{"D1", d1}, {"D2", d2}, {"Length", l}});
}

TEST(RoundReducer, AreaIsTheFrustumMantle) {
    const double pi = std::numbers::pi;
    expect_areas("Round Reducer",
                 {
                     {"usual", round_reducer(500, 300, 400), 0.518124733736607632},
                     {"steep", round_reducer(800, 200, 600), 1.053722209656108959},
                     {"to a point, a cone", round_reducer(600, 0, 400), 0.471238898038468986},
                     {"either way round", round_reducer(300, 500, 400), 0.518124733736607632},
                     // Equal ends: the round duct's mantle; no length: the flat ring between the ends.
                     {"equal diameters", round_reducer(400, 400, 1000), pi * 400 * 1000 / 1e6},
                     {"no length", round_reducer(500, 300, 0), pi * (500.0 * 500 - 300.0 * 300) / 4 / 1e6},
                     {"equal and no length", round_reducer(500, 500, 0), 0},
                     {"nothing", round_reducer(0, 0, 0), 0},
                 });
    EXPECT_EQ(calc_area("Round Reducer", round_reducer(400, 400, 1000)),
              calc_area("Round Duct", vals({{"Diameter", 400}, {"Length", 1000}})));
}

Vals tee(double w, double h, double l, double w2, double h2, double l2) {
    return vals({{"Width", w}, {"Height", h}, {"Length", l}, {"W2", w2}, {"H2", h2}, {"L2", l2}});
}

TEST(Tee, AreaIsTheRunLessTheOpeningPlusTheBranch) {
    expect_areas("Tee",
                 {
                     // 2 × 800 × 1200 − 400 × 250 + 2 × 650 × 600 = 2,600,000 mm²
                     {"usual", tee(500, 300, 1200, 400, 250, 600), 2.6},
                     // The branch as wide as the run is long and as high as it: 2 × 700 × 400 − 400 × 300.
                     {"branch the size of the side", tee(400, 300, 400, 400, 300, 0), 0.44},
                     {"no branch is a straight run", tee(500, 300, 1200, 0, 0, 0), 1.92},
                     {"an opening without a stub", tee(500, 300, 1200, 400, 250, 0), 1.82},
                     {"nothing", tee(0, 0, 0, 0, 0, 0), 0},
                 });
}

TEST(Tee, ABranchThatDoesNotFitItsSideIsRefused) {
    const DuctType& t = *find_duct_type("Tee");
    struct Case {
        std::vector<double> values;
        std::string refused;  // empty: fits
    };
    const std::vector<Case> cases = {
        {{500, 300, 1200, 400, 250, 600}, ""},
        {{500, 300, 400, 400, 300, 600}, ""},  // equal sizes fit
        {{500, 300, 400, 400.5, 250, 600},
         "the branch does not fit the side of the main run it is cut from: W2 400.5 is more than Length 400"},
        {{500, 300, 1200, 400, 301, 600},
         "the branch does not fit the side of the main run it is cut from: H2 301 is more than Height 300"},
        {{0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        EXPECT_EQ(clash_text(t, c.values.data()).value_or(""), c.refused);
    }
    // Only the tee has such a rule.
    for (const DuctType& other : DUCT_TYPES) {
        if (other.name != "Tee") {
            std::vector<double> large(kMaxFields, 1e9);
            large[0] = 1;
            EXPECT_FALSE(clash_text(other, large.data())) << other.name;
        }
    }
}

struct GoverningCase {
    const char* label;
    std::string type;
    Vals vals;
    double dim;
};

void PrintTo(const GoverningCase& c, std::ostream* os) {
    *os << c.label;
}

class GoverningDimension : public testing::TestWithParam<GoverningCase> {};

TEST_P(GoverningDimension, TakesTheLargestCrossSectionValue) {
    const GoverningCase& c = GetParam();
    EXPECT_EQ(governing_dimension(c.type, c.vals), c.dim);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoverningDimension,
    testing::Values(
        GoverningCase{"straight", "Straight Duct", vals({{"Width", 500}, {"Height", 300}, {"Length", 1200}}),
                      500},
        GoverningCase{"length never counts", "Straight Duct",
                      vals({{"Width", 500}, {"Height", 900}, {"Length", 1200}}), 900},
        GoverningCase{
            "radius never counts", "Elbow",
            vals({{"Width", 300}, {"Height", 200}, {"Radius", 1200}, {"Angle", 90}, {"Vanes (Qty)", 9000}}),
            300},
        GoverningCase{"offset legs never count", "Offset",
                      vals({{"Width", 400}, {"Height", 200}, {"L1", 3000}, {"L2", 5000}}), 400},
        GoverningCase{"split bend", "Split Bend",
                      vals({{"W1", 600},
                            {"H1", 400},
                            {"L1", 5000},
                            {"W2", 400},
                            {"H2", 400},
                            {"L2", 300},
                            {"W3", 300},
                            {"H3", 700},
                            {"L3", 300}}),
                      700},
        GoverningCase{"round takes the diameter", "Round Duct", vals({{"Diameter", 1219}, {"Length", 5000}}),
                      1219},
        GoverningCase{"round without diameter", "Round Duct", vals({{"Length", 5000}}), 0},
        GoverningCase{"round ignores widths", "Round Duct", vals({{"Width", 800}, {"Diameter", 300}}), 300},
        GoverningCase{"diameter counts only for round", "End Cap",
                      vals({{"Diameter", 900}, {"Width", 100}, {"Height", 50}}), 100},
        GoverningCase{"no qualifying field", "Straight Duct", vals({{"Length", 1200}}), 0},
        GoverningCase{"substring is case-sensitive", "Straight Duct",
                      vals({{"width", 5000}, {"height", 4000}, {"Height", 10}}), 10},
        GoverningCase{"all negative", "End Cap", vals({{"Width", -5}, {"Height", -3}}), -3},
        GoverningCase{"unknown type still follows the names", "Flex", vals({{"Width", 250}, {"Height", 260}}),
                      260},
        // The new types' own rules: a diameter counts where the type has one, never a length or radius.
        GoverningCase{"square to round by its width", "Square to Round", square_to_round(500, 400, 300, 6000),
                      500},
        GoverningCase{"square to round by its diameter", "Square to Round",
                      square_to_round(300, 200, 700, 400), 700},
        GoverningCase{"square to round without a diameter", "Square to Round",
                      vals({{"Width", 300}, {"Height", 200}, {"Length", 400}}), 300},
        GoverningCase{"round elbow by its diameter", "Round Elbow", round_elbow(400, 5000, 90), 400},
        GoverningCase{"round reducer by the larger end", "Round Reducer", round_reducer(300, 800, 9000), 800},
        GoverningCase{"round reducer by its first end", "Round Reducer", round_reducer(900, 800, 100), 900},
        GoverningCase{"round reducer without diameters", "Round Reducer", vals({{"Length", 100}}), 0},
        GoverningCase{"tee by its run", "Tee", tee(600, 300, 9000, 400, 250, 9000), 600},
        GoverningCase{"tee by its branch", "Tee", tee(400, 300, 1200, 1000, 250, 600), 1000},
        GoverningCase{"tee ignores other fields", "Tee",
                      vals({{"Width", 400}, {"Height", 300}, {"W9", 5000}}), 400}));

TEST(GoverningDimension, NanBehavesLikeAPlainMaximum) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN after a number is never larger; a NaN first is never replaced.
    EXPECT_EQ(governing_dimension("End Cap", vals({{"Width", 500}, {"Height", nan}})), 500);
    EXPECT_TRUE(std::isnan(governing_dimension("End Cap", vals({{"Width", nan}, {"Height", 500}}))));
}

// Records in the catalogue's field order are read by index; the figures must be those of the lookups by
// name, for every type, and the order check must refuse anything else.
TEST(CatalogueOrder, IndexedFiguresEqualTheNamedOnesAndOtherOrdersAreRefused) {
    for (const DuctType& t : DUCT_TYPES) {
        Vals in_order;
        std::vector<double> values;
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            double v = t.fields[i] == "Angle" ? 30.0 : 137.25 * static_cast<double>(i + 1);
            in_order.push_back(Dimension{std::string(t.fields[i]), v, false});
            values.push_back(v);
        }
        SCOPED_TRACE(std::string(t.name));
        EXPECT_TRUE(in_catalogue_order(t, in_order));
        EXPECT_EQ(catalogue_area(t, values.data()), calc_area(t.name, in_order));
        EXPECT_EQ(catalogue_governing_dimension(t, values.data()), governing_dimension(t.name, in_order));
        EXPECT_GT(catalogue_area(t, values.data()), 0.0);

        Vals reversed(in_order.rbegin(), in_order.rend());
        Vals short_of_one(in_order.begin(), in_order.end() - 1);
        Vals renamed = in_order;
        renamed.back().field = renamed.back().field.str() + " ";
        Vals extra = in_order;
        extra.push_back(Dimension{"W9", 1, false});
        for (const Vals* other : {&reversed, &short_of_one, &renamed, &extra}) {
            EXPECT_FALSE(in_catalogue_order(t, *other));
        }
    }
}

TEST(ValOr, FallsBackOnlyWhenTheFieldIsAbsent) {
    Vals v = vals({{"Angle", 0}, {"Width", 12.5}});
    EXPECT_EQ(val_or(v, "Angle", 90), 0);
    EXPECT_EQ(val_or(v, "Width", 0), 12.5);
    EXPECT_EQ(val_or(v, "Height", 7), 7);
}

// Each entry is the one place its type's rules live, so an entry must hold together: a formula names
// only the entry's own fields and partial figures, a fallback is a value the form accepts, and a field
// name means the same field in every entry that has it.
TEST(DuctCatalogue, EachEntryHoldsTogether) {
    for (const DuctType& t : DUCT_TYPES) {
        SCOPED_TRACE(std::string(t.name));
        ASSERT_EQ(t.fields.size(), t.specs.size());
        ASSERT_NE(t.area, nullptr);
        ASSERT_NE(t.exact_area, nullptr);
        ASSERT_FALSE(t.explanation.empty());
        EXPECT_EQ(t.explanation.back().label, "Area");
        EXPECT_EQ(t.explanation.back().partial, -1);
        for (const AreaStep& step : t.explanation) {
            std::string_view f = step.formula;
            for (std::size_t open = f.find('{'); open != std::string_view::npos;
                 open = f.find('{', open + 1)) {
                std::size_t close = f.find('}', open);
                ASSERT_NE(close, std::string_view::npos) << step.formula;
                std::string_view key = f.substr(open + 1, close - open - 1);
                if (key.starts_with('#')) {
                    ASSERT_EQ(key.size(), 2u);
                    EXPECT_LT(static_cast<std::size_t>(key[1] - '0'), t.partial_names.size()) << key;
                } else {
                    EXPECT_NE(std::find(t.fields.begin(), t.fields.end(), key), t.fields.end()) << key;
                }
            }
            EXPECT_LT(step.partial, static_cast<int>(t.partial_names.size()));
        }
        for (const DuctField& f : t.specs) {
            EXPECT_TRUE(accepted_value(f.name, f.fallback)) << f.name;
            EXPECT_FALSE(f.symbol.empty()) << f.name;
            const DuctField* first = catalogue_field(f.name);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->symbol, f.symbol) << f.name;
            EXPECT_EQ(first->fallback, f.fallback) << f.name;
            EXPECT_EQ(first->length, f.length) << f.name;
            EXPECT_EQ(first->most, f.most) << f.name;
        }
    }
}

TEST(DuctCatalogue, FieldRulesForTheFormTheLoadAndTheCommit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* field;
        double value;
        std::string refused;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"Width", 0, ""},
        {"Width", 1e12, ""},
        {"Width", inf, ""},
        {"Width", -0.5, ", a negative value the dimension form refuses"},
        {"Length", nan, ", not a number the dimension form accepts"},
        {"Angle", 90, ""},
        {"Angle", 0, ""},
        {"Angle", 90.0001, ", outside the 0 to 90 degrees an angle can have"},
        {"Angle", -1, ", a negative value the dimension form refuses"},
        {"Vanes (Qty)", 1000, ""},
        {"W9", 5, ""},  // a field no entry has is a length
        {"W9", -5, ", a negative value the dimension form refuses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        EXPECT_EQ(accepted_value(c.field, c.value), c.refused.empty());
        EXPECT_EQ(refused_value_text(c.field, c.value), c.refused);
    }
    EXPECT_EQ(field_fallback("Angle"), 90);
    EXPECT_EQ(field_fallback("Vanes (Qty)"), 0);
    EXPECT_EQ(field_fallback("Width"), 0);
    EXPECT_EQ(field_fallback("W9"), 0);
    EXPECT_TRUE(is_unconverted_field("Angle"));
    EXPECT_TRUE(is_unconverted_field("Vanes (Qty)"));
    EXPECT_FALSE(is_unconverted_field("Radius"));
    EXPECT_FALSE(is_unconverted_field("Diameter"));
    EXPECT_FALSE(is_unconverted_field("Vanes"));
    EXPECT_EQ(catalogue_field("W9"), nullptr);
}

}  // namespace
}  // namespace sarvik
