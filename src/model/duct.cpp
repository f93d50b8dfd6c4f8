#include "model/duct.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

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

// An item's values in the type's field order, a missing field counting as its fallback.
std::array<double, kMaxFields> values_by_name(const DuctType& t, const Vals& vals) {
    std::array<double, kMaxFields> v{};
    for (std::size_t i = 0; i < t.specs.size(); ++i) {
        v[i] = val_or(vals, t.specs[i].name, t.specs[i].fallback);
    }
    return v;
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
           0},
          round_pieces),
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

double catalogue_governing_dimension(const DuctType& type, const double* v) {
    if (type.diameter >= 0) {
        return v[static_cast<std::size_t>(type.diameter)];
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
    return catalogue_area(*t, values_by_name(*t, vals).data());
}

std::vector<FlatPiece> catalogue_pieces(std::string_view type, const Vals& vals) {
    const DuctType* t = find_duct_type(type);
    if (t == nullptr || t->pieces == nullptr) {
        return {};
    }
    return t->pieces(values_by_name(*t, vals).data());
}

bool counts_for_governing(std::string_view field) {
    return field.find('W') != std::string_view::npos || field.find('H') != std::string_view::npos;
}

double governing_dimension(std::string_view type, const Vals& vals) {
    if (const DuctType* t = find_duct_type(type); t != nullptr && t->diameter >= 0) {
        return val_or(vals, t->fields[static_cast<std::size_t>(t->diameter)], 0.0);
    }
    // The first qualifying value starts the maximum and only a strictly larger one replaces it, so a NaN
    // behaves the same wherever it stands as in the rest of the figures.
    bool found = false;
    double best = 0;
    for (const Dimension& d : vals) {
        if (!counts_for_governing(d.field)) {
            continue;
        }
        if (!found || d.value > best) {
            best = d.value;
            found = true;
        }
    }
    return best;
}

}  // namespace sarvik
