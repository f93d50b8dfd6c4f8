// The figures of one item: its area, governing dimension, gauge row, net and gross weight, computed from
// the stored millimetre values in one place for every view that shows them.
#pragma once

#include <array>

#include "model/duct.h"
#include "model/gauge.h"
#include "takeoff/row_record.h"

namespace sarvik {

struct ItemFigures {
    double area = 0;
    double governing = 0;             // the dimension that selected the gauge row, in mm
    const GaugeRow* gauge = nullptr;  // a row of the table the figures were computed with
    double net = 0;
    double gross = 0;
};

// A record matched once against the catalogue. When its fields are its type's own in the catalogue's
// order (every record the window makes), `type` is set and the values are read by the catalogue's index;
// otherwise `type` is null and the figures look fields up by name.
struct CatalogueValues {
    const DuctType* type = nullptr;
    std::array<double, kMaxFields> values{};
};
CatalogueValues catalogue_values(const RowRecord& record);
// The same for a record whose type was matched before (RowStore::catalogue_type).
CatalogueValues catalogue_values(const RowRecord& record, const DuctType* matched_type);

// `gauges` must outlive the figures, which point into it.
ItemFigures item_figures(const RowRecord& record, const GaugeTable& gauges, double wastage_fraction);
// The same figures for a record already matched against the catalogue.
ItemFigures item_figures(const RowRecord& record, const CatalogueValues& matched, const GaugeTable& gauges,
                         double wastage_fraction);

}  // namespace sarvik
