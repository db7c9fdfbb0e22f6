/*
 * Keeps the one slot, built on first use, through which the engine reaches the installed network
 * client.
 */
#include "TavoEngine/net/tavoNetServices.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

CInstalled<INetServices>& servicesSlot() {
    static CInstalled<INetServices> slot;
    return slot;
}

}  // namespace

void installNetServices(INetServices* services) {
    servicesSlot().Install(services);
}

INetServices& netServices() {
    return servicesSlot().Get();
}
