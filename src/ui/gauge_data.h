// The one process-wide gauge schedule the program computes with; the editor changes it row by row and a
// project load replaces it whole.
#pragma once

#include "model/gauge.h"

namespace sarvik {

extern GaugeSchedule GAUGE_DATA;

}  // namespace sarvik
