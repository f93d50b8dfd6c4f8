#include "takeoff/item_figures.h"

namespace sarvik {

ItemFigures item_figures(const RowRecord& record, const GaugeTable& gauges, double wastage_fraction) {
    ItemFigures f;
    f.area = calc_area(record.type, record.vals);
    f.governing = governing_dimension(record.type, record.vals);
    f.gauge = &gauges.lookup(f.governing);
    f.net = net_weight(f.area, f.gauge->weight);
    f.gross = gross_weight(f.net, wastage_fraction);
    return f;
}

}  // namespace sarvik
