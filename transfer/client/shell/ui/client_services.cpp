/*
 * Keeps one service record in a function-local static, empty when first reached, which Install
 * overwrites whole and Current hands out by reference.
 */
#include "transfer/client/shell/ui/client_services.h"

namespace tarvex {
namespace {

ClientServices& InstalledServices() {
    static ClientServices services;
    return services;
}

}  // namespace

void ClientServices::Install(ClientServices services) {
    InstalledServices() = std::move(services);
}

const ClientServices& ClientServices::Current() {
    return InstalledServices();
}

}  // namespace tarvex
