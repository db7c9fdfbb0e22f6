#pragma once
// The unit type catalogue: every unit a player can build has a type.
//
// The table is read at the game data load from
// "data/gameScripts/varnUnitTypeInfo.txt" (`loadUnitTypeTable`, after the
// "WorldObject" records exist) into `CUnitTypeInfo` records held by value in
// file order; a type's id is its index. Units keep a pointer to their type,
// players price and time builds with it, computer players draw weighted
// choices from it and menus list and describe types through it. Ids and
// pointers hold only until the next load.
//
// The file is blocks:
//
//     unitType <name> [initFrom <base>] {
//         <key> <values...>
//     }
//
// A head line is "unitType" (any case) with at least three tokens, the last
// beginning with "{". With five or more tokens and "initFrom" as token 2,
// the new type starts as a copy of the base type (which must stand earlier
// in the file; a base that does not is reported and the type starts from
// the defaults), keeping its own name, name hash and id. Each line of the
// block up to the first whose last token begins with "}" goes to the common
// keys of catalogueItem.h and then to the unit keys (unitTypeInfo.cpp, in
// table order, "=N" exactly N tokens, "N+" at least N). Lines that match
// nothing, unknown ability names and lines outside a block go to the
// argument report and are skipped. Every block is stored, whatever its
// category.
//
// Derived fields (damage rates, range, speed, hit points, power generation,
// the modifiers) are never read from the type file: `ComputeDerived` takes
// them from the "WorldObject" record of the type's name (and the record its
// "VariantOf" names) through the downloaded game data's unit table; a type
// without a record keeps them. It runs at the end of each block and again
// for every type after downloaded game data has been applied
// (`recomputeUnitTypeDerived`). A scaled fire delay of 0 or less is taken
// as the key's default 1.0, so the damage rates never divide by it.
//
// A variant type also gets its modifier text "UMod_" + name
// (modifierTexts.h) each time its derived fields are computed.
//
// Five catalogue maxima (largest build time, cost, best damage rate, move
// speed and hit points) let menus show bars relative to the strongest type.
//
// Computer players choose what to build from candidate lists
// (`collectAIAssaultTypes` and its siblings): every type, in table order,
// whose weight of that kind is positive, whose required level and quarter
// the player and the match have reached, and that the player's army lists.
// The weight is the online one while a game-server connection exists or a
// network game's replay plays, else the offline one.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "game/units/catalogueItem.h"

constexpr const char* kUnitTypeInfoFile   = "data/gameScripts/varnUnitTypeInfo.txt";
constexpr int         kUnitTypeNameLength = 47;

enum EUnitCategory : int {
    kUnitCategoryNone          = -1,   // a name outside the table
    kUnitCategoryInfantry      = 0,
    kUnitCategoryCombat        = 1,
    kUnitCategorySupport       = 2,
    kUnitCategorySpecial       = 3,
    kUnitCategoryEnvironmental = 4,    // a unit other units can walk on
    kUnitCategoryCreep         = 5,
    kUnitCategorySurvival      = 6,
    kUnitCategoryMine          = 7,
    kUnitCategoryGuardian      = 8,
    kUnitCategoryFlier         = 9,
    kUnitCategoryNamedNone     = 10,   // "None"
};

// "Infantry" 0 ... "None" 10, compared ignoring case; -1 for anything else.
int unitCategoryFromName(const char* name);

enum EUnitAbility : int {
    kUnitAbilityNone                 = -1,
    kUnitAbilityFortRepair           = 0,
    kUnitAbilitySupply               = 1,
    kUnitAbilitySupplyTurret         = 2,
    kUnitAbilityKamikazee            = 3,
    kUnitAbilityFF2000               = 4,
    kUnitAbilityGenerateMoney        = 5,
    kUnitAbilityGeneratePower        = 6,
    kUnitAbilityGenerateXP           = 7,
    kUnitAbilityGenerateInterest     = 8,
    kUnitAbilityTurtle               = 9,
    kUnitAbilityAegis                = 10,
    kUnitAbilityDriller              = 11,
    kUnitAbilityCreepSpawn           = 12,
    kUnitAbilityHoldTrap             = 13,
    kUnitAbilitySlowTrap             = 14,
    kUnitAbilityCTFCore              = 15,
    kUnitAbilityFlierCircleFort      = 16,
    kUnitAbilityFlierAbduct          = 17,
    kUnitAbilityAttractInfantryLinks = 18,
    kUnitAbilityAttractInfantryCarry = 19,
};

// The ability of a name (ignoring case); -1 when the name is none of them.
int unitAbilityFromName(const char* name);

// The world-object record's special kind ("UnitSpecial").
enum EUnitSpecial : int {
    kUnitSpecialNone      = 0,
    kUnitSpecialBombs     = 1,
    kUnitSpecialArtillery = 2,
    kUnitSpecialBooster   = 3,
    kUnitSpecialGuardian  = 4,
    kUnitSpecialAegis     = 5,
};

struct CUnitTypeInfo : CCatalogueItem {
    int32_t     id                   = 0;
    int32_t     category             = kUnitCategoryNone;
    float       cost                 = 100.0f;
    float       salvageValue         = 0.0f;     // derived
    float       powerToBuild         = 10.0f;
    float       buildTime            = 1.0f;
    float       buildTimeMod         = 1.0f;     // derived
    float       costMod              = 1.0f;     // derived
    float       salvageMod           = 1.0f;     // derived
    float       buildXPMult          = 1.0f;
    std::string dispSymbol;
    std::string descSymbol;
    std::string defaultOrder         = "HoldPosition";
    float       iconScale            = 0.5f;
    float       aiFortify            = 0.0f;
    float       aiDirectEngage       = 0.0f;
    int32_t     assaultWeight[2]     = {0, 0};   // offline, online
    int32_t     secureWeight[2]      = {0, 0};
    int32_t     captureWeight[2]     = {0, 0};
    int32_t     npLevelReq           = 0;        // level a computer player needs
    int32_t     quarterReq           = 0;        // first match quarter for computer players
    int32_t     unlockCost           = 0;
    int32_t     ability              = kUnitAbilityNone;
    int32_t     unitSpecial          = kUnitSpecialNone;   // derived
    float       abilityRange         = 0.0f;
    float       abilityRangeSq       = 0.0f;
    float       abilityRange2        = 0.0f;
    float       abilityRange2Sq      = 0.0f;
    int32_t     abilityParamCount    = 0;
    float       bestDamageRate       = 0.0f;     // derived
    float       groundDamageRate     = 0.0f;     // derived
    float       airDamageRate        = 0.0f;     // derived
    float       range                = 0.0f;     // derived
    float       radarRange           = 0.0f;     // derived
    float       repairRate           = 0.0f;     // derived
    float       moveSpeed            = 0.0f;     // derived
    float       hitPoints            = 0.0f;     // derived
    float       transportWeight      = 0.0f;     // derived
    float       carryWeightMod       = 1.0f;     // derived
    float       powerGen             = 0.0f;     // derived
    int32_t     commandPointValue    = 1;
    int32_t     killValue            = 0;        // counted for the killer of a craft carrying the type
    int32_t     weaponType           = 0;        // derived: Light 0, Medium 1, Heavy 2
    int32_t     armorType            = 0;        // derived: Light 0, Medium 1, Heavy 2, UHeavy 3
    int32_t     scoreValues[4]       = {-1, -1, -1, -1};
    int32_t     expValues[4]         = {-1, -1, -1, -1};
    bool        acceptsOrders        = true;
    bool        acceptsInternalOrders = false;
    bool        okOnPad              = false;
    bool        okOnOutpostPad       = true;
    bool        isHeavy              = false;
    bool        isTank               = false;
    bool        isArtillery          = false;
    bool        isAA                 = false;
    bool        isTurret             = false;
    bool        isGrinder            = false;
    bool        selectable           = true;
    bool        pregameSale          = false;
    bool        isBooster            = false;
    bool        isConsumable         = false;
    bool        buildable            = true;

    // Derives the combat figures from the type's world-object record and
    // the downloaded game data, and raises the catalogue maxima.
    void  ComputeDerived();
    // The type's second name: its block name without a trial stack's "_".
    const char* AltNameCStr() const             { return baseName.c_str(); }
    float GetBuildTime() const;                 // build time x its modifier
    int   GetCost() const;                      // cost x its modifier, rounded
    int   GetSaleCost(bool preGame) const;      // halved before the match for a pregame sale
    bool  IsConsumableKind() const;             // bombs, boosters and guardians, else the flag
    int   AssaultWeight() const;
    int   SecureWeight() const;
    int   CaptureWeight() const;
    // Category Infantry (0) or Creep (5).
    bool  IsKind0or5() const   { return category == kUnitCategoryInfantry || category == kUnitCategoryCreep; }
    // Ability Supply (1) or SupplyTurret (2).
    bool  IsKind1or2() const   { return ability == kUnitAbilitySupply || ability == kUnitAbilitySupplyTurret; }

    // Army slots (armySlots.h).
    bool  PassesUnitFilter() const;             // the lobby drawer's current unit filter
};

struct CUnitTypeMaxima {
    float buildTime      = 0.0f;
    float cost           = 0.0f;
    float bestDamageRate = 0.0f;
    float moveSpeed      = 0.0f;
    float hitPoints      = 0.0f;
};

// Loading and recomputation.
void                 loadUnitTypeTable();                 // clears the table, reads the file
void                 recomputeUnitTypeDerived();          // maxima to 0, ComputeDerived on every type
bool                 unitTypeTableLoaded();               // at least one type
int                  unitTypeCount();
const CUnitTypeMaxima& unitTypeMaxima();
void                 unitTypeTableResetForTest();         // empty table, maxima 0

// Lookups.
const CUnitTypeInfo* unitTypeByIndex(int id);             // null out of range
// The first 47 characters, through `trimTrailingUMarker`, compared exactly.
int                  unitTypeIdByName(const char* name);  // -1 when none
// Name or common name by `wildcardCompare` ('?' in the text any character).
const CUnitTypeInfo* unitTypeByName(const char* name);    // null when none
void                 collectUnitTypesOfCategory(int category, std::vector<const CUnitTypeInfo*>& list);

// The news lists of the game log: the types, in table order, that are
// offered (`unlockIsOffered`) and pass one store test on their name.
void collectUnitTypesForLevel(int level, std::vector<const CUnitTypeInfo*>& list);   // level required, available
void collectNewUnitTypes(std::vector<const CUnitTypeInfo*>& list);
void collectTimeLimitedUnitTypes(std::vector<const CUnitTypeInfo*>& list);
void collectOnSaleUnitTypes(std::vector<const CUnitTypeInfo*>& list);

// Computer players' candidate lists: `list` and `total` are replaced; a null
// or empty `allowed` lets every type in.
void collectAIAssaultTypes(int level, int& total, std::vector<int>& list,
                           const std::vector<int>* allowed = nullptr);
void collectAISecureTypes(int level, int& total, std::vector<int>& list,
                          const std::vector<int>* allowed = nullptr);
void collectAICaptureTypes(int level, int& total, std::vector<int>& list,
                           const std::vector<int>* allowed = nullptr);
