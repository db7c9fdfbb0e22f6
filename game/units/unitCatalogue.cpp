#include "game/units/unitCatalogue.h"

#include "TavoEngine/util/tavoScriptFile.h"

namespace {

CUnitCatalogueLog& catalogueLog() {
    static CUnitCatalogueLog log;
    return log;
}

}  // namespace

void loadProjectileEffects() {
    CUnitCatalogueLog& log = catalogueLog();
    ++log.projectileEffectLoads;
    log.projectileBlocks = 0;
    CScriptFile file;
    log.projectileFileFound = file.Open(kProjectileEffectsFile, 0);
    if (!log.projectileFileFound)
        return;
    file.args.splitOnEquals = true;
    while (file.NextLine()) {
        if (file.args.HasArgs(2) && file.args.EndsWithOpenBrace())
            ++log.projectileBlocks;
    }
}

void craftCatalogueRebuildLoadouts() {
    ++catalogueLog().craftLoadoutRebuilds;
}

void craftCatalogueRefreshModifiers() {
    ++catalogueLog().craftModifierRefreshes;
}

const CUnitCatalogueLog& unitCatalogueLog() {
    return catalogueLog();
}

void unitCataloguesResetForTest() {
    catalogueLog() = CUnitCatalogueLog();
}
