// The figures of one item: its area, governing dimension, gauge row, net and gross weight, computed from
// the stored millimetre values in one place for every view that shows them.
#pragma once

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

// `gauges` must outlive the figures, which point into it.
ItemFigures item_figures(const RowRecord& record, const GaugeTable& gauges, double wastage_fraction);

}  // namespace sarvik
