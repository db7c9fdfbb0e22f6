/*
 * Routes installs and lookups through one shared slot.
 */
#include "TavoEngine/core/tavoAccountHandover.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

// Built on first use, so installing works even during another file's static initialisation.
CInstalled<IAccountHandover>& handoverSlot() {
    static CInstalled<IAccountHandover> slot;
    return slot;
}

}  // namespace

void installAccountHandover(IAccountHandover* handover) {
    handoverSlot().Install(handover);
}

IAccountHandover& accountHandover() {
    return handoverSlot().Get();
}
