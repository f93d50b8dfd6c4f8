#include "ui/gauge_data.h"

namespace sarvik {

GaugeSchedule GAUGE_DATA = default_gauge_schedule();

}  // namespace sarvik
