#pragma once
// The game-data catalogues of the units module: unit types, crafts and
// projectile effects (the unlock catalogue is game/units/unlockCatalogue.h).
//
// The unit-type catalogue lists every unit the game knows, by index; unit
// records, army slots and build commands name unit types by name
// (`unitTypeIdByName` reads at most the first 47 characters). A unit type
// carries what building it needs: the build flag, the queue kind, the
// capacity it takes, the first quarter it may be built in, its category
// (0 infantry, 4 a unit other units can walk on, 8 a guardian), its credit
// price (another price while the pre-game countdown runs) and a second cost
// paid from the team's shared block.
//
// The game data load (re)loads the unit-type and unlock catalogues and then
// the projectile effects ("data/gameScripts/ProjectileEffects.txt") every
// time it runs; after a game-data download every unit-type and craft entry
// is derived again, and when prices arrive every craft entry refreshes its
// modifiers.
//
// Computer players order units by weight (`pickAIUnitTypes`): the capture,
// assault or secure weight of each type in their army list that the
// player's level and the current quarter allow.
//
// This is the units module's stand-in until units are built. The
// catalogues hold what `unitTypeAdd` puts in (the
// real loaders read the game data); loading keeps them and is counted in
// `unitCatalogueLog`. The projectile-effect step really reads the file and
// counts its blocks ("<keyword> <name> {" lines).
//
// Main thread only.

#include <string>
#include <vector>

constexpr const char* kProjectileEffectsFile = "data/gameScripts/ProjectileEffects.txt";
constexpr int         kUnitTypeNameLength    = 47;
constexpr int         kGuardianCategory      = 8;
constexpr int         kWalkableCategory      = 4;

struct CUnitType {
    std::string name;
    bool        buildable    = false;
    bool        forSale      = false;
    int         queueKind    = 0;
    int         capacityCost = 1;
    int         firstQuarter = 0;
    int         category     = 0;
    float       secondCost   = 0.0f;
    int         creditPrice  = 0;
    int         preGamePrice = 0;     // the price while the pre-game countdown runs
    std::string clickCommand;
    // What computer players read (plain stand-in fields): the fortify and
    // direct-engage values ("aiFortify", "aiDirectEngage"), the capture,
    // assault and secure weights (network game and offline values) and the
    // player level the type needs ("nplevelreq"; the quarter it needs is
    // `firstQuarter`).
    float       aiFortify         = 0.0f;
    float       aiDirectEngage    = 0.0f;
    int         captureWeightNet  = 0;
    int         captureWeight     = 0;
    int         assaultWeightNet  = 0;
    int         assaultWeight     = 0;
    int         secureWeightNet   = 0;
    int         secureWeight      = 0;
    int         levelReq          = 0;
};

constexpr int kInfantryCategory = 0;
inline bool      unitTypeIsInfantry(const CUnitType& type)   { return type.category == kInfantryCategory; }

// Which weight a computer player orders by.
enum EAIWeightKind : int {
    kAIWeightCapture = 0,
    kAIWeightAssault = 1,
    kAIWeightSecure  = 2,
};
// The type's weight of that kind: the network value in a network game or
// while a network game's replay plays, else the offline value.
int              unitTypeAIWeight(const CUnitType& type, int kind);
// The unit types of `army` (indices; unknown ones skipped) that a player of
// `playerLevel` may build in the current quarter and whose weight of `kind`
// is positive, appended to `types` with their weights; returns the weight
// total.
int              pickAIUnitTypes(const std::vector<int>& army, int playerLevel, int kind,
                                 std::vector<int>& types, std::vector<int>& weights);

int              unitTypeCount();
int              unitTypeIdByName(const char* name);      // -1 when unknown
const CUnitType* unitTypeByIndex(int id);                 // null out of range
const CUnitType* unitTypeByName(const char* name);        // null when unknown
int              unitTypeCreditPrice(const CUnitType& type);   // by the pre-game countdown
int              unitTypeAdd(const CUnitType& type);      // its index

// The game data load's steps, and the refreshes.
void             loadUnitTypeCatalogue();
void             loadProjectileEffects();
void             refreshUnitTypeEntries();                // after a game-data download
void             craftCatalogueRebuildLoadouts();         // after a game-data download
void             craftCatalogueRefreshModifiers();        // prices arrived

struct CUnitCatalogueLog {
    int  unitTypeLoads         = 0;
    int  projectileEffectLoads = 0;
    bool projectileFileFound   = false;   // the last load found the file
    int  projectileBlocks      = 0;       // blocks the last load found
    int  unitTypeRefreshes     = 0;
    int  craftLoadoutRebuilds  = 0;
    int  craftModifierRefreshes = 0;
};
const CUnitCatalogueLog& unitCatalogueLog();
void             unitCataloguesResetForTest();            // empty catalogues, clean log
