/*
 * Keeps one installation slot behind an accessor, so the engine gets neutral defaults until
 * something is installed or after null.
 */
#include "TavoEngine/core/tavoInstallation.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

CInstalled<IInstallation>& installationSlot() {
    static CInstalled<IInstallation> slot;
    return slot;
}

}  // namespace

void installInstallation(IInstallation* installation) {
    installationSlot().Install(installation);
}

IInstallation& installation() {
    return installationSlot().Get();
}
