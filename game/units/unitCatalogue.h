#pragma once
// The game-data catalogues of the units module that are still stand-ins:
// crafts and projectile effects (the unit types are unitTypeInfo.h, the
// unlock catalogue is unlockCatalogue.h).
//
// The game data load loads the projectile effects
// ("data/gameScripts/ProjectileEffects.txt") every time it runs; after a
// game-data download every craft entry is derived again, and when prices
// arrive every craft entry refreshes its modifiers.
//
// This is the units module's stand-in until crafts are built: the craft
// steps are counted in `unitCatalogueLog`. The projectile-effect step
// really reads the file and counts its blocks ("<keyword> <name> {" lines).
//
// Main thread only.

constexpr const char* kProjectileEffectsFile = "data/gameScripts/ProjectileEffects.txt";

// The game data load's step, and the refreshes.
void             loadProjectileEffects();
void             craftCatalogueRebuildLoadouts();         // after a game-data download
void             craftCatalogueRefreshModifiers();        // prices arrived

struct CUnitCatalogueLog {
    int  projectileEffectLoads = 0;
    bool projectileFileFound   = false;   // the last load found the file
    int  projectileBlocks      = 0;       // blocks the last load found
    int  craftLoadoutRebuilds  = 0;
    int  craftModifierRefreshes = 0;
};
const CUnitCatalogueLog& unitCatalogueLog();
void             unitCataloguesResetForTest();            // clean log
