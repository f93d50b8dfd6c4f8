#include "model/duct.h"

#include <numbers>

namespace sarvik {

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

double calc_area(std::string_view type, const Vals& vals) {
    auto v = [&](std::string_view f) { return val_or(vals, f, 0.0); };
    if (type == "Straight Duct" || type == "Reducer") {
        return 2 * (v("Width") + v("Height")) * v("Length") / 1'000'000;
    }
    if (type == "Elbow") {
        double w = v("Width");
        double h = v("Height");
        double arc = val_or(vals, "Angle", 90.0) * std::numbers::pi / 180 * (v("Radius") + w / 2);
        double body = 2 * (w + h) * arc;
        double vanes = v("Vanes (Qty)") * h * arc;
        return (body + vanes) / 1'000'000;
    }
    if (type == "Offset") {
        return 2 * (v("Width") + v("Height")) * (v("L1") + v("L2")) / 1'000'000;
    }
    if (type == "Split Bend") {
        return (2 * (v("W1") + v("H1")) * v("L1") + 2 * (v("W2") + v("H2")) * v("L2") +
                2 * (v("W3") + v("H3")) * v("L3")) /
               1'000'000;
    }
    if (type == "End Cap") {
        return v("Width") * v("Height") / 1'000'000;
    }
    if (type == "Round Duct") {
        return std::numbers::pi * v("Diameter") * v("Length") / 1'000'000;
    }
    return 0;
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

}  // namespace sarvik
