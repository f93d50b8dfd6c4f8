#include "model/duct.h"

#include <array>
#include <cmath>
#include <numbers>

namespace sarvik {

// Built before main from literals: an allocation failure this early ends the program, as it should.
// NOLINTNEXTLINE(cert-err58-cpp): see above
const std::vector<DuctType> DUCT_TYPES = {
    {"Straight Duct", {"Width", "Height", "Length"}},
    {"Elbow", {"Width", "Height", "Radius", "Angle", "Vanes (Qty)"}},
    {"Offset", {"Width", "Height", "L1", "L2"}},
    {"Reducer", {"Width", "Height", "Length"}},
    {"Split Bend", {"W1", "H1", "L1", "W2", "H2", "L2", "W3", "H3", "L3"}},
    {"End Cap", {"Width", "Height"}},
    {"Round Duct", {"Diameter", "Length"}},
};

const DuctType* find_duct_type(std::string_view name) {
    for (const DuctType& t : DUCT_TYPES) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

bool is_unconverted_field(std::string_view field) {
    return field == "Angle" || field == "Vanes (Qty)";
}

double val_or(const Vals& vals, std::string_view field, double fallback) {
    for (const Dimension& d : vals) {
        if (d.field == field) {
            return d.value;
        }
    }
    return fallback;
}

namespace {

// Positions in DUCT_TYPES, in its order.
enum TypeIndex : std::size_t {
    kStraight,
    kElbow,
    kOffset,
    kReducer,
    kSplitBend,
    kEndCap,
    kRound,
    kTypeCount
};

std::size_t index_of(const DuctType& type) {
    return static_cast<std::size_t>(&type - DUCT_TYPES.data());
}

}  // namespace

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
    switch (index_of(type)) {
        case kStraight:
        case kReducer:
            return 2 * (v[0] + v[1]) * v[2] / 1'000'000;
        case kElbow: {
            double w = v[0];
            double h = v[1];
            double arc = v[3] * std::numbers::pi / 180 * (v[2] + w / 2);
            double body = 2 * (w + h) * arc;
            double vanes = v[4] * h * arc;
            return (body + vanes) / 1'000'000;
        }
        case kOffset:
            return 2 * (v[0] + v[1]) * (v[2] + v[3]) / 1'000'000;
        case kSplitBend:
            return (2 * (v[0] + v[1]) * v[2] + 2 * (v[3] + v[4]) * v[5] + 2 * (v[6] + v[7]) * v[8]) /
                   1'000'000;
        case kEndCap:
            return v[0] * v[1] / 1'000'000;
        case kRound:
            return std::numbers::pi * v[0] * v[1] / 1'000'000;
        default:
            return 0;
    }
}

double catalogue_governing_dimension(const DuctType& type, const double* v) {
    const std::size_t t = index_of(type);
    if (t == kRound) {
        return v[0];
    }
    // Which fields of each catalogue type are sides of the cross-section, worked out once.
    static const std::array<unsigned, kTypeCount> kSides = [] {
        std::array<unsigned, kTypeCount> sides{};
        for (std::size_t k = 0; k < kTypeCount; ++k) {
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
    // A missing field counts as 0, "Angle" as 90.
    std::array<double, kMaxFields> v{};
    for (std::size_t i = 0; i < t->fields.size(); ++i) {
        v[i] = val_or(vals, t->fields[i], t->fields[i] == "Angle" ? 90.0 : 0.0);
    }
    return catalogue_area(*t, v.data());
}

bool counts_for_governing(std::string_view field) {
    return field.find('W') != std::string_view::npos || field.find('H') != std::string_view::npos;
}

double governing_dimension(std::string_view type, const Vals& vals) {
    if (type == "Round Duct") {
        return val_or(vals, "Diameter", 0.0);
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

DimensionRefusal dimension_refusal(std::string_view field, double value) {
    if (std::isnan(value)) {
        return DimensionRefusal::NotANumber;
    }
    if (value < 0) {
        return DimensionRefusal::Negative;
    }
    if (field == "Angle" && value > 90) {
        return DimensionRefusal::AngleAbove90;
    }
    return DimensionRefusal::None;
}

}  // namespace sarvik
