/*
 * Holds the one installed Services record, which Install overwrites and Current hands out by
 * reference.
 */
#include "analyser/common/services.h"

namespace {

Services& Installed() {
    // Built on first use, so Current works before Install.
    static Services services;
    return services;
}

}  // namespace

void Services::Install(Services services) {
    Installed() = std::move(services);
}

const Services& Services::Current() {
    return Installed();
}
