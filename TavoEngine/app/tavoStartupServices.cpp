/*
 * Hands the game's start-up steps to the engine through one shared slot.
 */
#include "TavoEngine/app/tavoStartupServices.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

CInstalled<IStartupServices>& servicesSlot() {
    // Built on the first call, so static construction order does not matter.
    static CInstalled<IStartupServices> slot;
    return slot;
}

}  // namespace

void installStartupServices(IStartupServices* services) {
    servicesSlot().Install(services);
}

IStartupServices& startupServices() {
    return servicesSlot().Get();
}
