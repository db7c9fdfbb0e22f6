#pragma once
// The game-data catalogue of the units module that is still a stand-in:
// crafts (the unit types are unitTypeInfo.h, the unlock catalogue is
// unlockCatalogue.h, the projectile effects projEffects.h).
//
// After a game-data download every craft entry is derived again, and when
// prices arrive every craft entry refreshes its modifiers.
//
// This is the units module's stand-in until crafts are built: the craft
// steps are counted in `unitCatalogueLog`.
//
// Main thread only.

// The refreshes.
void             craftCatalogueRebuildLoadouts();         // after a game-data download
void             craftCatalogueRefreshModifiers();        // prices arrived

struct CUnitCatalogueLog {
    int  craftLoadoutRebuilds  = 0;
    int  craftModifierRefreshes = 0;
};
const CUnitCatalogueLog& unitCatalogueLog();
void             unitCataloguesResetForTest();            // clean log
