#include "model/duct.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "common/shortest.h"

namespace sarvik {

namespace {

constexpr double kMillion = 1'000'000;

const DuctField kWidth{"Width", "W"};
const DuctField kHeight{"Height", "H"};
const DuctField kLength{"Length", "L"};
const DuctField kRadius{"Radius", "R"};
const DuctField kAngle{"Angle", "Angle", 90, false, 90, "outside the 0 to 90 degrees an angle can have"};
const DuctField kVanes{"Vanes (Qty)", "Vanes", 0, false};
const DuctField kDiameter{"Diameter", "D"};
DuctField plain(std::string_view name) {
    return DuctField{name, name};
}

std::vector<AreaStep> area_only(std::string_view formula) {
    return {AreaStep{"Area", formula}};
}

// Each type's area twice, side by side: in binary for the figures, in exact decimals for its
// explanation.
double box_area(const double* v) {
    return 2 * (v[0] + v[1]) * v[2] / kMillion;
}
ExactDecimal exact(double v) {
    return ExactDecimal::of_shortest(v);
}
ExactDecimal exact_wrap(const double* v, std::size_t w) {
    return ExactDecimal(2) * (exact(v[w]) + exact(v[w + 1]));
}
ExactDecimal exact_box_area(const double* v, ExactDecimal*) {
    return (exact_wrap(v, 0) * exact(v[2])).scaled(-6);
}

double elbow_arc(const double* v) {
    return v[3] * std::numbers::pi / 180 * (v[2] + v[0] / 2);
}
double elbow_area(const double* v) {
    double arc = elbow_arc(v);
    double body = 2 * (v[0] + v[1]) * arc;
    double vanes = v[4] * v[1] * arc;
    return (body + vanes) / kMillion;
}
ExactDecimal exact_elbow_area(const double* v, ExactDecimal* partials) {
    ExactDecimal arc = approximately(elbow_arc(v));
    partials[0] = arc;
    partials[1] = exact_wrap(v, 0) * arc;
    partials[2] = exact(v[4]) * exact(v[1]) * arc;
    return (partials[1] + partials[2]).scaled(-6);
}

double offset_area(const double* v) {
    return 2 * (v[0] + v[1]) * (v[2] + v[3]) / kMillion;
}
ExactDecimal exact_offset_area(const double* v, ExactDecimal*) {
    return (exact_wrap(v, 0) * (exact(v[2]) + exact(v[3]))).scaled(-6);
}

double split_bend_area(const double* v) {
    return (2 * (v[0] + v[1]) * v[2] + 2 * (v[3] + v[4]) * v[5] + 2 * (v[6] + v[7]) * v[8]) / kMillion;
}
ExactDecimal exact_split_bend_area(const double* v, ExactDecimal*) {
    ExactDecimal sum;
    for (std::size_t leg = 0; leg < 9; leg += 3) {
        sum += exact_wrap(v, leg) * exact(v[leg + 2]);
    }
    return sum.scaled(-6);
}

double end_cap_area(const double* v) {
    return v[0] * v[1] / kMillion;
}
ExactDecimal exact_end_cap_area(const double* v, ExactDecimal*) {
    return (exact(v[0]) * exact(v[1])).scaled(-6);
}

double round_area(const double* v) {
    return std::numbers::pi * v[0] * v[1] / kMillion;
}
ExactDecimal exact_round_area(const double* v, ExactDecimal*) {
    return approximately(round_area(v));
}

// A square-to-round (values W, H, D, L): the W × H rectangle centred under a circle of diameter D at the
// height L, developed as four plane triangles, one on each side of the rectangle with its apex at the
// circle's nearest point, and four oblique cone quarters from the rectangle's corners to the quarters of
// the circle between those points.
//
// Two triangles stand on the sides W at the slant height √((H − D)² / 4 + L²), two on the sides H.
double square_to_round_triangles(const double* v) {
    return v[0] * std::hypot((v[1] - v[2]) / 2, v[3]) + v[1] * std::hypot((v[0] - v[2]) / 2, v[3]);
}

// The cone quarter from the corner (W/2, H/2, 0) to the circle's points (D/2 cos θ, D/2 sin θ, L), θ from
// 0 to π/2, has the area D/4 × ∫ √(L² + (D − W cos θ − H sin θ)² / 4) dθ (half the cross product of
// the generator and the circle's tangent); the four corners are mirror images, so together D × ∫.
// The integrand is smooth but for a kink where D − W cos θ − H sin θ changes sign with L = 0, and close to
// one where L is small: the interval is split there, and each piece integrated by adaptive
// Gauss-Kronrod (7 and 15 points) to far below 1e-9 relative.
class ConeIntegrand {
public:
    explicit ConeIntegrand(const double* v) : w_(v[0] / 2), h_(v[1] / 2), r_(v[2] / 2), l_(v[3]) {}
    double operator()(double t) const { return std::hypot(l_, r_ - w_ * std::cos(t) - h_ * std::sin(t)); }

    // Where r − w cos θ − h sin θ = r − ρ cos(θ − φ) is 0 within (0, π/2), in order: `at` receives at
    // most two; returns how many.
    std::size_t kinks(std::array<double, 2>& at) const {
        std::size_t n = 0;
        double rho = std::hypot(w_, h_);
        if (!(rho > 0) || !std::isfinite(rho) || !(r_ <= rho)) {
            return n;
        }
        double phi = std::atan2(h_, w_);
        double spread = std::acos(r_ / rho);
        for (double t : {phi - spread, phi + spread}) {
            if (t > 0 && t < std::numbers::pi / 2) {
                at[n++] = t;
            }
        }
        return n;
    }

private:
    double w_, h_, r_, l_;
};

struct Rule15 {
    double kronrod;
    double gauss;
};

template <class F>
Rule15 gauss_kronrod(const F& f, double a, double b) {
    // Nodes and weights of the 15-point Kronrod rule and of the 7-point Gauss rule it extends.
    static constexpr std::array<double, 8> kX = {
        0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
        0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
        0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
        0.207784955007898467600689403773245, 0.0};
    static constexpr std::array<double, 8> kK = {
        0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
        0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
        0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
        0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
    static constexpr std::array<double, 4> kG = {
        0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
        0.381830050505118944950369775488975, 0.417959183673469387755102040816327};
    double mid = (a + b) / 2;
    double half = (b - a) / 2;
    double centre = f(mid);
    Rule15 r{kK[7] * centre, kG[3] * centre};
    for (std::size_t i = 0; i < 7; ++i) {
        double pair = f(mid - half * kX[i]) + f(mid + half * kX[i]);
        r.kronrod += kK[i] * pair;
        if (i % 2 == 1) {
            r.gauss += kG[i / 2] * pair;
        }
    }
    r.kronrod *= half;
    r.gauss *= half;
    return r;
}

// The integral over [a, b] whose 15-point rule `r` already is, split in halves until the 15-point
// figure is within `tolerance` of the 7-point one in every piece. That distance is the 7-point rule's
// error; the 15-point figure kept is far more accurate still.
template <class F>
double adaptive_integral(const F& f, double a, double b, Rule15 r, double tolerance, int depth) {
    if (!(std::abs(r.kronrod - r.gauss) > tolerance) || depth == 0) {
        return r.kronrod;
    }
    double mid = (a + b) / 2;
    return adaptive_integral(f, a, mid, gauss_kronrod(f, a, mid), tolerance / 2, depth - 1) +
           adaptive_integral(f, mid, b, gauss_kronrod(f, mid, b), tolerance / 2, depth - 1);
}

double square_to_round_cones(const double* v) {
    if (v[2] == 0) {
        return 0;  // a pyramid: the cones have no base
    }
    ConeIntegrand f(v);
    std::array<double, 2> kinks{};
    const std::size_t n = f.kinks(kinks);
    std::array<double, 4> bounds = {0, 0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        bounds[i + 1] = kinks[i];
    }
    bounds[n + 1] = std::numbers::pi / 2;
    std::array<Rule15, 3> first{};
    double rough = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        first[i] = gauss_kronrod(f, bounds[i], bounds[i + 1]);
        rough += first[i].kronrod;
    }
    // 1e-12 of the whole: a thousand times finer than the area must be.
    const double tolerance = std::abs(rough) * 1e-12;
    double sum = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        sum += adaptive_integral(f, bounds[i], bounds[i + 1], first[i],
                                 tolerance / static_cast<double>(n + 1), 40);
    }
    return v[2] * sum;
}

double square_to_round_area(const double* v) {
    return (square_to_round_triangles(v) + square_to_round_cones(v)) / kMillion;
}
ExactDecimal exact_square_to_round_area(const double* v, ExactDecimal* partials) {
    partials[0] = approximately(square_to_round_triangles(v));
    partials[1] = approximately(square_to_round_cones(v));
    return (partials[0] + partials[1]).scaled(-6);
}

// A round elbow (D, R, Angle): the mantle swept by the circle's centre on the arc at R + D / 2 (Pappus).
double round_elbow_arc(const double* v) {
    return v[2] * std::numbers::pi / 180 * (v[1] + v[0] / 2);
}
double round_elbow_area(const double* v) {
    return std::numbers::pi * v[0] * round_elbow_arc(v) / kMillion;
}
ExactDecimal exact_round_elbow_area(const double* v, ExactDecimal* partials) {
    partials[0] = approximately(round_elbow_arc(v));
    return approximately(std::numbers::pi * (exact(v[0]) * partials[0]).to_double() / kMillion);
}

// A round reducer (D1, D2, L): the frustum's mantle, π × mean diameter × slant height.
double round_reducer_slant(const double* v) {
    return std::hypot(v[2], (v[0] - v[1]) / 2);
}
double round_reducer_area(const double* v) {
    return std::numbers::pi * (v[0] + v[1]) / 2 * round_reducer_slant(v) / kMillion;
}
ExactDecimal exact_round_reducer_area(const double* v, ExactDecimal* partials) {
    partials[0] = approximately(round_reducer_slant(v));
    ExactDecimal mean = (exact(v[0]) + exact(v[1])) * ExactDecimal::parse("0.5").value_or(ExactDecimal());
    return approximately(std::numbers::pi * (mean * partials[0]).to_double() / kMillion);
}

// A tee (W, H, L, W2, H2, L2): the main run, less the opening cut from its side for the branch, plus the
// branch.
double tee_area(const double* v) {
    return (2 * (v[0] + v[1]) * v[2] - v[3] * v[4] + 2 * (v[3] + v[4]) * v[5]) / kMillion;
}
ExactDecimal exact_tee_area(const double* v, ExactDecimal* partials) {
    partials[0] = exact_wrap(v, 0) * exact(v[2]);
    partials[1] = exact(v[3]) * exact(v[4]);
    partials[2] = exact_wrap(v, 3) * exact(v[5]);
    return (partials[0] - partials[1] + partials[2]).scaled(-6);
}
// The branch is cut from the side Length × Height; a branch as wide or as high as that side fits.
std::optional<FieldClash> tee_clash(const double* v) {
    if (v[3] > v[2]) {
        return FieldClash{3, 2};
    }
    if (v[4] > v[1]) {
        return FieldClash{4, 1};
    }
    return std::nullopt;
}

// The flat pieces of the four fittings: a square-to-round laid out round the larger of its rims and as
// wide as its longest line from a corner to the circle; a round elbow's wrap along its centre line; a
// round reducer's wrap at its larger end along its slant; a tee's run and its branch.
std::vector<FlatPiece> square_to_round_pieces(const double* v) {
    double a = v[0] / 2;
    double b = v[1] / 2;
    double reach = std::hypot(std::max(a, b), std::min(a, b) - v[2] / 2, v[3]);
    return {{std::max(2 * (v[0] + v[1]), std::numbers::pi * v[2]), reach}};
}
std::vector<FlatPiece> round_elbow_pieces(const double* v) {
    return {{std::numbers::pi * v[0], round_elbow_arc(v)}};
}
std::vector<FlatPiece> round_reducer_pieces(const double* v) {
    return {{std::numbers::pi * std::max(v[0], v[1]), round_reducer_slant(v)}};
}
std::vector<FlatPiece> tee_pieces(const double* v) {
    return {{2 * (v[0] + v[1]), v[2]}, {2 * (v[3] + v[4]), v[5]}};
}

// The flat pieces each type is cut from: the wrap of a run, reducer, offset or elbow body (over its
// arc), each leg of a split bend, the face of an end cap, the wrap of a round duct.
std::vector<FlatPiece> box_pieces(const double* v) {
    return {{2 * (v[0] + v[1]), v[2]}};
}
std::vector<FlatPiece> elbow_pieces(const double* v) {
    return {{2 * (v[0] + v[1]), elbow_arc(v)}};
}
std::vector<FlatPiece> offset_pieces(const double* v) {
    return {{2 * (v[0] + v[1]), v[2] + v[3]}};
}
std::vector<FlatPiece> split_bend_pieces(const double* v) {
    return {{2 * (v[0] + v[1]), v[2]}, {2 * (v[3] + v[4]), v[5]}, {2 * (v[6] + v[7]), v[8]}};
}
std::vector<FlatPiece> end_cap_pieces(const double* v) {
    return {{v[0], v[1]}};
}
std::vector<FlatPiece> round_pieces(const double* v) {
    return {{std::numbers::pi * v[0], v[1]}};
}

DuctType entry(DuctType type, PiecesFormula pieces = nullptr) {
    for (const DuctField& f : type.specs) {
        type.fields.push_back(f.name);
    }
    type.pieces = pieces;
    return type;
}

}  // namespace

// Built before main from literals: an allocation failure this early ends the program, as it should.
// NOLINTNEXTLINE(cert-err58-cpp): see above
const std::vector<DuctType> DUCT_TYPES = {
    entry({"Straight Duct",
           {kWidth, kHeight, kLength},
           box_area,
           exact_box_area,
           {},
           area_only("2 × ({Width} + {Height}) × {Length} / 1,000,000")},
          box_pieces),
    entry(
        {"Elbow",
         {kWidth, kHeight, kRadius, kAngle, kVanes},
         elbow_area,
         exact_elbow_area,
         {"arc", "body", "vanes"},
         {AreaStep{"Arc on the centre line", "{Angle} × π / 180 × ({Radius} + {Width} / 2)", 0, " mm", true},
          AreaStep{"Body", "2 × ({Width} + {Height}) × {#0}", 1, " mm²"},
          AreaStep{"Vanes", "{Vanes (Qty)} × {Height} × {#0}", 2, " mm²"},
          AreaStep{"Area", "({#1} + {#2}) / 1,000,000"}}},
        elbow_pieces),
    entry({"Offset",
           {kWidth, kHeight, plain("L1"), plain("L2")},
           offset_area,
           exact_offset_area,
           {},
           area_only("2 × ({Width} + {Height}) × ({L1} + {L2}) / 1,000,000")},
          offset_pieces),
    entry({"Reducer",
           {kWidth, kHeight, kLength},
           box_area,
           exact_box_area,
           {},
           area_only("2 × ({Width} + {Height}) × {Length} / 1,000,000")},
          box_pieces),
    entry({"Split Bend",
           {plain("W1"), plain("H1"), plain("L1"), plain("W2"), plain("H2"), plain("L2"), plain("W3"),
            plain("H3"), plain("L3")},
           split_bend_area,
           exact_split_bend_area,
           {},
           area_only("(2 × ({W1} + {H1}) × {L1} + 2 × ({W2} + {H2}) × {L2} + 2 × ({W3} + {H3}) × {L3}) / "
                     "1,000,000")},
          split_bend_pieces),
    entry({"End Cap",
           {kWidth, kHeight},
           end_cap_area,
           exact_end_cap_area,
           {},
           area_only("{Width} × {Height} / 1,000,000")},
          end_cap_pieces),
    entry({"Round Duct",
           {kDiameter, kLength},
           round_area,
           exact_round_area,
           {},
           {AreaStep{"Area", "π × {Diameter} × {Length} / 1,000,000", -1, {}, true}},
           {0},
           true},
          round_pieces),
    entry(
        {"Square to Round",
         {kWidth, kHeight, kDiameter, kLength},
         square_to_round_area,
         exact_square_to_round_area,
         {"triangles", "cones"},
         {AreaStep{"Four triangles",
                   "{Width} × √(({Height} − {Diameter})² / 4 + {Length}²) + {Height} × √(({Width} − "
                   "{Diameter})² / 4 + {Length}²)",
                   0, " mm²", true},
          AreaStep{"Four cone quarters",
                   "{Diameter} × ∫ √({Length}² + ({Diameter} − {Width} × cos θ − {Height} × sin θ)² / 4) dθ "
                   "for θ from 0 to π / 2",
                   1, " mm²", true},
          AreaStep{"Area", "({#0} + {#1}) / 1,000,000"}},
         {0, 1, 2}},
        square_to_round_pieces),
    entry({"Round Elbow",
           {kDiameter, kRadius, kAngle},
           round_elbow_area,
           exact_round_elbow_area,
           {"arc"},
           {AreaStep{"Arc on the centre line", "{Angle} × π / 180 × ({Radius} + {Diameter} / 2)", 0, " mm",
                     true},
            AreaStep{"Area", "π × {Diameter} × {#0} / 1,000,000", -1, {}, true}},
           {0}},
          round_elbow_pieces),
    entry({"Round Reducer",
           {plain("D1"), plain("D2"), kLength},
           round_reducer_area,
           exact_round_reducer_area,
           {"slant"},
           {AreaStep{"Slant height", "√({Length}² + (({D1} − {D2}) / 2)²)", 0, " mm", true},
            AreaStep{"Area", "π × ({D1} + {D2}) / 2 × {#0} / 1,000,000", -1, {}, true}},
           {0, 1}},
          round_reducer_pieces),
    entry({"Tee",
           {kWidth, kHeight, kLength, plain("W2"), plain("H2"), plain("L2")},
           tee_area,
           exact_tee_area,
           {"run", "opening", "branch"},
           {AreaStep{"Main run", "2 × ({Width} + {Height}) × {Length}", 0, " mm²"},
            AreaStep{"Branch opening", "{W2} × {H2}", 1, " mm²"},
            AreaStep{"Branch", "2 × ({W2} + {H2}) × {L2}", 2, " mm²"},
            AreaStep{"Area", "({#0} − {#1} + {#2}) / 1,000,000"}},
           {0, 1, 3, 4},
           false,
           tee_clash,
           "the branch does not fit the side of the main run it is cut from"},
          tee_pieces),
};

ExactDecimal approximately(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 9);
    return ExactDecimal::parse(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)))
        .value_or(ExactDecimal::not_a_number());
}

const DuctField& DuctType::spec(std::string_view field) const {
    for (const DuctField& f : specs) {
        if (f.name == field) {
            return f;
        }
    }
    static const DuctField none;
    return none;
}

const DuctType* find_duct_type(std::string_view name) {
    for (const DuctType& t : DUCT_TYPES) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

const DuctField* catalogue_field(std::string_view name) {
    for (const DuctType& t : DUCT_TYPES) {
        for (const DuctField& f : t.specs) {
            if (f.name == name) {
                return &f;
            }
        }
    }
    return nullptr;
}

namespace {

// The few fields whose rule differs from a plain length's, gathered once: the lookups below run for
// every value a file holds.
const std::vector<const DuctField*>& special_fields() {
    static const std::vector<const DuctField*> fields = [] {
        std::vector<const DuctField*> out;
        for (const DuctType& t : DUCT_TYPES) {
            for (const DuctField& f : t.specs) {
                bool special = !f.length || f.fallback != 0 || f.most != DuctField{}.most;
                bool listed = std::any_of(out.begin(), out.end(),
                                          [&](const DuctField* seen) { return seen->name == f.name; });
                if (special && !listed) {
                    out.push_back(&f);
                }
            }
        }
        return out;
    }();
    return fields;
}

const DuctField* special_field(std::string_view name) {
    for (const DuctField* f : special_fields()) {
        if (f->name == name) {
            return f;
        }
    }
    return nullptr;
}

}  // namespace

bool is_unconverted_field(std::string_view field) {
    const DuctField* f = special_field(field);
    return f != nullptr && !f->length;
}

double field_fallback(std::string_view field) {
    const DuctField* f = special_field(field);
    return f != nullptr ? f->fallback : 0.0;
}

bool accepted_value(std::string_view field, double v) {
    if (std::isnan(v) || v < 0) {
        return false;
    }
    const DuctField* f = special_field(field);
    return f == nullptr || v <= f->most;
}

double field_most(std::string_view field) {
    const DuctField* f = special_field(field);
    return f != nullptr ? f->most : std::numeric_limits<double>::infinity();
}

std::string refused_value_text(std::string_view field, double v) {
    if (std::isnan(v)) {
        return ", not a number the dimension form accepts";
    }
    if (v < 0) {
        return ", a negative value the dimension form refuses";
    }
    if (const DuctField* f = special_field(field); f != nullptr && v > f->most) {
        return ", " + std::string(f->above_most);
    }
    return {};
}

double val_or(const Vals& vals, std::string_view field, double fallback) {
    for (const Dimension& d : vals) {
        if (d.field == field) {
            return d.value;
        }
    }
    return fallback;
}

bool in_catalogue_order(const DuctType& type, const Vals& vals) {
    if (vals.size() != type.fields.size()) {
        return false;
    }
    for (std::size_t i = 0; i < vals.size(); ++i) {
        if (vals[i].field != type.fields[i]) {
            return false;
        }
    }
    return true;
}

double catalogue_area(const DuctType& type, const double* v) {
    return type.area(v);
}

namespace {

// The largest of the values, the first starting the maximum and only a strictly larger one replacing it,
// so a NaN behaves the same wherever it stands as in the rest of the figures.
struct Largest {
    bool found = false;
    double best = 0;
    void add(double v) {
        if (!found || v > best) {
            best = v;
            found = true;
        }
    }
};

}  // namespace

double catalogue_governing_dimension(const DuctType& type, const double* v) {
    if (!type.governing.empty()) {
        Largest largest;
        for (std::size_t i : type.governing) {
            largest.add(v[i]);
        }
        return largest.best;
    }
    const auto t = static_cast<std::size_t>(&type - DUCT_TYPES.data());
    // Which fields of each catalogue type are sides of the cross-section, worked out once.
    static const std::vector<unsigned> kSides = [] {
        std::vector<unsigned> sides(DUCT_TYPES.size());
        for (std::size_t k = 0; k < DUCT_TYPES.size(); ++k) {
            for (std::size_t i = 0; i < DUCT_TYPES[k].fields.size(); ++i) {
                sides[k] |= counts_for_governing(DUCT_TYPES[k].fields[i]) ? 1u << i : 0u;
            }
        }
        return sides;
    }();
    bool found = false;
    double best = 0;
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
        if ((kSides[t] >> i & 1u) != 0 && (!found || v[i] > best)) {
            best = v[i];
            found = true;
        }
    }
    return best;
}

double calc_area(std::string_view type, const Vals& vals) {
    const DuctType* t = find_duct_type(type);
    if (t == nullptr) {
        return 0;
    }
    return catalogue_area(*t, catalogue_values_of(*t, vals).data());
}

std::vector<FlatPiece> catalogue_pieces(std::string_view type, const Vals& vals) {
    const DuctType* t = find_duct_type(type);
    if (t == nullptr || t->pieces == nullptr) {
        return {};
    }
    return t->pieces(catalogue_values_of(*t, vals).data());
}

bool counts_for_governing(std::string_view field) {
    return field.find('W') != std::string_view::npos || field.find('H') != std::string_view::npos;
}

double governing_dimension(std::string_view type, const Vals& vals) {
    Largest largest;
    if (const DuctType* t = find_duct_type(type); t != nullptr && !t->governing.empty()) {
        for (std::size_t i : t->governing) {
            largest.add(val_or(vals, t->fields[i], 0.0));
        }
        return largest.best;
    }
    for (const Dimension& d : vals) {
        if (counts_for_governing(d.field)) {
            largest.add(d.value);
        }
    }
    return largest.best;
}

std::array<double, kMaxFields> catalogue_values_of(const DuctType& type, const Vals& vals) {
    std::array<double, kMaxFields> v{};
    for (std::size_t i = 0; i < type.specs.size(); ++i) {
        v[i] = val_or(vals, type.specs[i].name, type.specs[i].fallback);
    }
    return v;
}

namespace {

// A value as a message names it: shortest form, whole numbers without ".0" (500, 457.5).
std::string whole_text(double v) {
    std::string s = format_shortest(v);
    if (s.size() > 2 && s.ends_with(".0")) {
        s.resize(s.size() - 2);
    }
    return s;
}

}  // namespace

std::optional<std::string> clash_text(const DuctType& type, const double* values) {
    if (type.clash == nullptr) {
        return std::nullopt;
    }
    std::optional<FieldClash> c = type.clash(values);
    if (!c) {
        return std::nullopt;
    }
    auto named = [&](std::size_t i) { return std::string(type.fields[i]) + " " + whole_text(values[i]); };
    return std::string(type.clash_reason) + ": " + named(c->field) + " is more than " + named(c->limit);
}

}  // namespace sarvik
