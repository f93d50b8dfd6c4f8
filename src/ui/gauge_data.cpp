#include "ui/gauge_data.h"

namespace sarvik {

// Built before main from literals: an allocation failure this early ends the program, as it should.
// NOLINTNEXTLINE(cert-err58-cpp): see above
GaugeSchedule GAUGE_DATA = default_gauge_schedule();

}  // namespace sarvik
