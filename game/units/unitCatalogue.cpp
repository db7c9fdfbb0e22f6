/*
 * Counts the two craft refresh steps in one log created on first use, which readers see as const
 * and a test reset zeroes.
 */
#include "game/units/unitCatalogue.h"

namespace {

CUnitCatalogueLog& catalogueLog() {
    static CUnitCatalogueLog log;
    return log;
}

}  // namespace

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
