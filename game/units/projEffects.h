#pragma once
// Projectile effect definitions: how a projectile looks and sounds when it
// strikes something and when it runs out of life in flight.
//
// The table has one entry per name of the record scripts' value map
// "ProjEffect" (rdb_VarnData.txt), in the map's order: the map fixes the
// names and their indices, "data/gameScripts/ProjectileEffects.txt" fills
// the entries. Unit records name their effects through the same map
// (`ShotProjEffects`, `MissileProjEffects`); the shot spawners set indices
// by number (the `kProjEffect...` constants below).
//
// The effects file, read as a script (blanks, ',' and '=' separate tokens,
// "//" starts a comment):
//
//   <keyword> <name> {        the keyword is a label only; the name picks
//       key value...          the entry, compared without regard to case
//   }
//
// Keys (any case): targetImpactSound, envImpactSound, terminationParticles
// (one value each, a second line replaces), impactParticles, impactSpawn
// (every value appended), spin (degrees per second), decal (a decal type
// name). A block whose name is not in the map is not read: its lines are
// met one by one and reported as unknown; so are unknown keys.
//
// Every index is checked: `projEffectAt` answers entry 1 ("Default") for an
// index outside the table, so a record's out-of-range effect number or a
// stray `effectIndex` never reads past it; with no table at all (the value
// map was not loaded) it answers a silent default definition.
//
// Read-only after the load; a second load rebuilds the table from scratch.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CScriptFile;

constexpr const char* kProjectileEffectsFile = "data/gameScripts/ProjectileEffects.txt";
constexpr const char* kProjEffectValueMap    = "ProjEffect";

// The indices the code sets by number.
enum ProjEffectIndex : int {
    kProjEffectNone                 = 0,
    kProjEffectDefault              = 1,
    kProjEffectLightInf             = 7,
    kProjEffectMissile              = 8,
    kProjEffectQuorvelMissle        = 11,
    kProjEffectQuorvelBomb          = 12,
    kProjEffectQuorvelUnitBomb      = 13,
    kProjEffectUnitBombJuly4th      = 14,
    kProjEffectUnitBombHalloween    = 15,
    kProjEffectShotDownMissile      = 17,
    kProjEffectAegisShotDownMissile = 18,
    kProjEffectArtillery            = 19,
};

struct CProjEffectDef {
    std::string              targetImpactSound;      // striking a unit or a craft; also at expiry
    std::string              envImpactSound;         // striking anything else
    std::string              terminationParticles;   // emitter names, expiry
    std::vector<std::string> impactParticles;        // emitter names at the impact point
    std::vector<std::string> impactSpawn;            // destruction-effect texts at the impact point
    float                    spin  = 0.0f;           // degrees per second
    uint32_t                 decal = 0;              // decal type (case-folded name hash); 0 none
};

// Builds the table (the game data load, after the record scripts).
void                  loadProjectileEffects();
// Reads the keys of one block into entry index (up to its closing brace).
void                  parseProjEffectBlock(int index, CScriptFile& reader);
// The entry of an index; entry 1 for an index outside the table.
const CProjEffectDef& projEffectAt(int index);
int                   projEffectCount();

// The decal type that bombs, big bombs and artillery shells leave behind.
constexpr const char* kDefaultBlastDecal = "ScorchBlast";
uint32_t              defaultBlastDecalType();

void                  projEffectsResetForTest();             // empty table
