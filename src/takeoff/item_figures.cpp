#include "takeoff/item_figures.h"

namespace sarvik {

CatalogueValues catalogue_values(const RowRecord& record, const DuctType* matched_type) {
    CatalogueValues out;
    if (matched_type != nullptr) {
        out.type = matched_type;
        for (std::size_t i = 0; i < record.vals.size(); ++i) {
            out.values[i] = record.vals[i].value;
        }
    }
    return out;
}

CatalogueValues catalogue_values(const RowRecord& record) {
    const DuctType* t = find_duct_type(record.type);
    return catalogue_values(record, t != nullptr && in_catalogue_order(*t, record.vals) ? t : nullptr);
}

ItemFigures item_figures(const RowRecord& record, const CatalogueValues& matched, const GaugeTable& gauges,
                         double wastage_fraction) {
    ItemFigures f;
    if (matched.type != nullptr) {
        f.area = catalogue_area(*matched.type, matched.values.data());
        f.governing = catalogue_governing_dimension(*matched.type, matched.values.data());
    } else {
        f.area = calc_area(record.type, record.vals);
        f.governing = governing_dimension(record.type, record.vals);
    }
    f.gauge = &gauges.lookup(f.governing);
    f.net = net_weight(f.area, f.gauge->weight);
    f.gross = gross_weight(f.net, wastage_fraction);
    return f;
}

ItemFigures item_figures(const RowRecord& record, const GaugeTable& gauges, double wastage_fraction) {
    return item_figures(record, catalogue_values(record), gauges, wastage_fraction);
}

}  // namespace sarvik
