// Every report family's registration with the dispatcher: one line per family step.
#include "reports/dispatcher.h"

namespace lv2::reports {

void register_report_families(Dispatcher& d) {
    (void)d;
}

}  // namespace lv2::reports
