/*
 * Builds the unit type table from a script file and answers lookups and filtered lists from it.
 * Loading reads one block at a time: the header starts a record, optionally copied from an earlier
 * type, the key lines fill it, and the derived fields are then worked out from the world-object
 * record and game data before the type is stored. The lookups, collectors and table-wide maxima
 * share one module-level table, so they have nothing to offer until the load has run. Reloading or
 * resetting that table invalidates the type pointers handed out earlier, while recomputing updates
 * the stored types in place.
 */
#include "game/units/unitTypeInfo.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/match/matchClock.h"
#include "game/match/replayStream.h"
#include "game/online/wallet.h"
#include "game/player/playerMatch.h"
#include "game/units/modifierTexts.h"

namespace {

// The module's state: created before the first console line runs, released
// at exit.
struct SUnitTypeTable {
    // A type's id is its index here, so entries must not be reordered or removed one by one.
    std::vector<CUnitTypeInfo> types;
    // Largest values seen across the types. They only ever grow between resets, so whoever
    // recomputes the types must clear them first.
    CUnitTypeMaxima            maxima;
};
SUnitTypeTable g_table;

// A category is stored as its position in this list, and ComputeDerived compares it with
// kUnitCategoryMine, so the order must agree with the category constants.
const char* const kCategoryNames[] = {
    "Infantry", "Combat", "Support", "Special", "Environmental", "Creep",
    "Survival", "Mine", "Guardian", "Flier", "None",
};

// Position is the stored ability number, compared with kUnitAbilityKamikazee in ComputeDerived;
// inserting a name in the middle renumbers those after it.
const char* const kAbilityNames[] = {
    "FortRepair", "Supply", "SupplyTurret", "Kamikazee", "FF2000", "GenerateMoney",
    "GeneratePower", "GenerateXP", "GenerateInterest", "Turtle", "Aegis", "Driller",
    "CreepSpawn", "HoldTrap", "SlowTrap", "CTFCore", "FlierCircleFort", "FlierAbduct",
    "AttractInfantryLinks", "AttractInfantryCarry",
};

// IsConsumableKind tests the position in this list against the kUnitSpecial constants, so both
// must keep the same order.
const char* const kSpecialNames[]  = {"None", "Bombs", "Artillery", "Booster", "Guardian", "Aegis"};
const char* const kWeaponNames[]   = {"Light", "Medium", "Heavy"};
const char* const kArmorNames[]    = {"Light", "Medium", "Heavy", "UHeavy"};

// Finds a name without regard to case and returns its position, or -1 when the text is null or not
// listed. The array size is deduced, so a list can grow without a count to maintain.
template <size_t N>
int indexOfName(const char* const (&names)[N], const char* text) {
    if (text == nullptr)
        return -1;
    for (size_t i = 0; i < N; ++i)
        if (strcasecmp(names[i], text) == 0)
            return static_cast<int>(i);
    return -1;
}

void raise(float& largest, float value) {
    if (value > largest)
        largest = value;
}

// ---------------------------------------------------------------------------
// Unit keys

enum class EFit { exact, atLeast, any };

// One script key: the line must start with the key and have a fitting token count before apply
// runs.
struct SUnitKey {
    const char* key;
    EFit        fit;
    // Counts the key itself, so a key with one value has 2 here. It is not looked at when fit is
    // any.
    int         tokens;
    void (*apply)(CUnitTypeInfo& t, const CConsoleArgs& a);
};

// Slot 0 is the offline weight and slot 1 the online one. A single value serves both:
// "aiAssaultWeight 5" gives 5 and 5, while "aiAssaultWeight 5 2" gives 5 and 2.
void setWeights(int32_t (&weights)[2], const CConsoleArgs& a) {
    weights[0] = weights[1] = a.ArgInt(1);
    if (a.HasArgs(3))
        weights[1] = a.ArgInt(2);
}

// The first two values are required by the table's token count of 3. The third and fourth are
// optional, and when left out they keep what the type already had, such as values copied from a
// base type.
void setValues(int32_t (&values)[4], const CConsoleArgs& a) {
    values[0] = a.ArgInt(1);
    values[1] = a.ArgInt(2);
    if (a.HasArgs(4))
        values[2] = a.ArgInt(3);
    if (a.HasArgs(5))
        values[3] = a.ArgInt(4);
}

// A weight of 0 keeps a type out of the AI lists. Types made with initFrom would otherwise carry
// on with their base's weights.
void clearAIWeights(CUnitTypeInfo& t) {
    // The arrays decay to pointers in this list, so the writes reach the type's own members and
    // not copies.
    for (int32_t* w : {t.assaultWeight, t.secureWeight, t.captureWeight})
        w[0] = w[1] = 0;
}

// Makes a table row for a yes/no key that takes exactly one value. The lambda captures nothing,
// which is what lets it convert to the plain function pointer in SUnitKey.
#define FLAG_KEY(key, field) \
    {key, EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.field = a.ArgBool(1); }}

// Keys run in the order the block lists them, so a later line overrides an earlier one. This
// matters for variantCfg and trialStackCfg, which overwrite several fields at once: weights or
// symbols meant to survive must come after them.
const SUnitKey kUnitKeys[] = {
    {"category", EFit::exact, 2,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.category = unitCategoryFromName(a.Arg(1)); }},
    FLAG_KEY("isHeavy", isHeavy),
    FLAG_KEY("isTank", isTank),
    FLAG_KEY("isArtillery", isArtillery),
    FLAG_KEY("isAA", isAA),
    FLAG_KEY("isTurret", isTurret),
    FLAG_KEY("isGrinder", isGrinder),
    FLAG_KEY("isBooster", isBooster),
    FLAG_KEY("isConsumable", isConsumable),
    {"notSelectable", EFit::any, 0, [](CUnitTypeInfo& t, const CConsoleArgs&) { t.selectable = false; }},
    {"cost", EFit::atLeast, 2,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) {
         t.cost = a.ArgFloat(1);
         // Only raises the maximum; ComputeDerived raises it again because downloaded game data
         // may replace this cost.
         raise(g_table.maxima.cost, t.cost);
     }},
    {"buildtime", EFit::atLeast, 2,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) {
         t.buildTime = a.ArgFloat(1);
         raise(g_table.maxima.buildTime, t.buildTime);
     }},
    {"powerToBuild", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.powerToBuild = a.ArgFloat(1); }},
    {"buildXPMult", EFit::atLeast, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.buildXPMult = a.ArgFloat(1); }},
    {"notBuildable", EFit::any, 0, [](CUnitTypeInfo& t, const CConsoleArgs&) { t.buildable = false; }},
    {"acceptsOrders", EFit::atLeast, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.acceptsOrders = a.ArgBool(1); }},
    {"acceptsInternalOrders", EFit::atLeast, 2,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.acceptsInternalOrders = a.ArgBool(1); }},
    FLAG_KEY("okOnPad", okOnPad),
    FLAG_KEY("okOnOutpostPad", okOnOutpostPad),
    {"dispSymbol", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.dispSymbol = a.Arg(1); }},
    {"descSymbol", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.descSymbol = a.Arg(1); }},
    {"defaultOrder", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.defaultOrder = a.Arg(1); }},
    {"variantCfg", EFit::any, 0,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) {
         // Replaces the symbols copied from a base type with ones built from this type's own name:
         // a type named Tank gets "DispUnitTank" and "MF_CustomTip_Tank".
         t.dispSymbol = "DispUnit" + t.name;
         t.descSymbol = "MF_CustomTip_" + t.name;
         clearAIWeights(t);
         t.variant = true;
         // The common name is optional; without it the type keeps the one it has.
         if (a.HasArgs(2))
             t.commonName = a.Arg(1);
     }},
    {"trialStackCfg", EFit::any, 0,
     [](CUnitTypeInfo& t, const CConsoleArgs&) {
         // The emptiness test must come first, since back() on an empty string is undefined.
         if (!t.baseName.empty() && t.baseName.back() == '_')
             t.baseName.pop_back();
         clearAIWeights(t);
         t.trialStack = true;
     }},
    {"aiFortify", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.aiFortify = a.ArgFloat(1); }},
    {"aiDirectEngage", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.aiDirectEngage = a.ArgFloat(1); }},
    {"aiAssaultWeight", EFit::atLeast, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { setWeights(t.assaultWeight, a); }},
    {"aiSecureWeight", EFit::atLeast, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { setWeights(t.secureWeight, a); }},
    {"aiCaptureWeight", EFit::atLeast, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { setWeights(t.captureWeight, a); }},
    {"nplevelreq", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.npLevelReq = a.ArgInt(1); }},
    {"quarterReq", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.quarterReq = a.ArgInt(1); }},
    {"unlockCost", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.unlockCost = a.ArgInt(1); }},
    {"ability", EFit::exact, 2,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) {
         // Checked before storing, so an unknown name is reported and the previous ability stays
         // in place.
         const int ability = unitAbilityFromName(a.Arg(1));
         if (ability < 0)
             a.UnknownArg(1, "unknown unit ability");
         else
             t.ability = ability;
     }},
    {"abilityRange", EFit::exact, 2,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) {
         t.abilityRange   = a.ArgFloat(1);
         // The square is stored next to the range and must change with it; a range of 12 gives
         // 144.
         t.abilityRangeSq = t.abilityRange * t.abilityRange;
     }},
    {"abilityRange2", EFit::exact, 2,
     [](CUnitTypeInfo& t, const CConsoleArgs& a) {
         t.abilityRange2   = a.ArgFloat(1);
         t.abilityRange2Sq = t.abilityRange2 * t.abilityRange2;
     }},
    {"abilityParamCount", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.abilityParamCount = a.ArgInt(1); }},
    {"iconScale", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.iconScale = a.ArgFloat(1); }},
    {"commandPointValue", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.commandPointValue = a.ArgInt(1); }},
    {"killValue", EFit::exact, 2, [](CUnitTypeInfo& t, const CConsoleArgs& a) { t.killValue = a.ArgInt(1); }},
    {"scoreValues", EFit::atLeast, 3, [](CUnitTypeInfo& t, const CConsoleArgs& a) { setValues(t.scoreValues, a); }},
    {"expValues", EFit::atLeast, 3, [](CUnitTypeInfo& t, const CConsoleArgs& a) { setValues(t.expValues, a); }},
    {"pregameSale", EFit::any, 0, [](CUnitTypeInfo& t, const CConsoleArgs&) { t.pregameSale = true; }},
};

#undef FLAG_KEY

// Applies the first row that matches both key and token count. Returns false when none does, which
// the loader reports as an unknown key.
bool readUnitKey(CUnitTypeInfo& type, const CConsoleArgs& args) {
    for (const SUnitKey& key : kUnitKeys) {
        if (!args.ArgIs(0, key.key))
            continue;
        // A known key with the wrong number of tokens is treated as no match, so it ends up
        // reported in the same way as a misspelt one.
        if ((key.fit == EFit::exact && !args.NumArgsIs(key.tokens)) ||
            (key.fit == EFit::atLeast && !args.HasArgs(key.tokens)))
            continue;
        key.apply(type, args);
        return true;
    }
    return false;
}

// Starts a block's record: its name and id, and with "initFrom" every field
// of the base type.
CUnitTypeInfo startType(const CConsoleArgs& head) {
    const std::string name = head.GetArgString(1);
    // The type is appended only after its block has been read, so the current table size is the
    // index it will get.
    const int id = static_cast<int>(g_table.types.size());
    CUnitTypeInfo type;
    // The five tokens are unitType, the new name, initFrom, the base name and the opening brace.
    if (head.HasArgs(5) && head.ArgIs(2, "initFrom")) {
        // Only types already stored can be found, so a base must be defined earlier in the file.
        // An unknown base is reported and the block goes on from default values.
        if (const CUnitTypeInfo* base = unitTypeByName(head.Arg(3)))
            type = *base;
        else
            head.UnknownArg(3, "initFrom names no unit type defined above");
    }
    // Name and id are set after the copy, which would otherwise overwrite them with the base's.
    type.SetName(name);
    type.id = id;
    return type;
}

// ---------------------------------------------------------------------------
// Derived fields

// The game-data readers of the unit table over one record and its variant.
struct SDerivedReader {
    const CRecord* record;
    // Null when the record names no variant or that variant has no record; the readers then work
    // from the record alone.
    const CRecord* variant;

    void Plain(float& value, const char* key) const {
        gameDataRecordFloat(value, nameHash(key), kGameDataUnits, record, variant);
    }
    void Scale(float& value, const char* key) const {
        gameDataRecordScale(value, nameHash(key), kGameDataUnits, record, variant);
    }
    void Int(int32_t& value, const char* key) const {
        int v = value;
        if (gameDataRecordInt(v, nameHash(key), kGameDataUnits, record, variant))
            value = v;
    }
    // A field of the record itself (no variant).
    void OwnBool(bool& value, const char* key) const {
        gameDataRecordBool(value, nameHash(key), kGameDataUnits, record, nullptr);
    }
    void OwnFloat(float& value, const char* key) const {
        gameDataRecordFloat(value, nameHash(key), kGameDataUnits, record, nullptr);
    }
    // A value that only downloaded game data gives (record, then variant).
    template <class T>
    void Downloaded(T& value, const char* key) const {
        // The record's own cell wins over the variant's. With neither, the value is left alone, so
        // the figure from the script stands.
        const char* cell = gameDataRecordText(kGameDataUnits, record, nameHash(key));
        if (cell == nullptr && variant != nullptr)
            cell = gameDataRecordText(kGameDataUnits, variant, nameHash(key));
        if (cell != nullptr)
            value = static_cast<T>(std::atof(cell));
    }
    // A value named from a list ("Heavy") or given as its number.
    template <size_t N>
    void Named(int32_t& value, const char* key, const char* const (&names)[N], bool ownOnly) const {
        // Looks in the record's downloaded cell, then the variant's unless ownOnly is set, then
        // the record's own property. If none of them has the key, the value is unchanged.
        const uint32_t hash = nameHash(key);
        std::string text;
        if (const char* cell = gameDataRecordText(kGameDataUnits, record, hash))
            text = cell;
        else if (const char* cell2 = ownOnly || variant == nullptr
                                         ? nullptr
                                         : gameDataRecordText(kGameDataUnits, variant, hash))
            text = cell2;
        else if (const CBaseType* field = record->FindProperty(hash))
            text = field->ToString();
        else
            return;
        // With the armor names, "Heavy" gives 2 and "3" gives 3 through atoi. Text that is neither
        // a listed name nor a number gives 0.
        const int named = indexOfName(names, text.c_str());
        value = named >= 0 ? named : std::atoi(text.c_str());
    }
};

// Finds the world-object record under the type's full name. A trial stack whose name ends in an
// underscore may fall back to the name without it, so "Tank_" can use the record of "Tank".
const CRecord* typeRecord(const CUnitTypeInfo& type) {
    if (const CRecord* record = findWorldObjectRecord(type.name.c_str()))
        return record;
    if (!type.trialStack || type.name.empty() || type.name.back() != '_')
        return nullptr;
    return findWorldObjectRecord(type.name.substr(0, type.name.size() - 1).c_str());
}

// Rebuilds list with the ids that qualify and sets total to the sum of exactly their weights, so
// the two always belong together.
void collectAITypes(int (CUnitTypeInfo::*weightOf)() const, int level, int& total,
                    std::vector<int>& list, const std::vector<int>* allowed) {
    list.clear();
    total = 0;
    const int quarter = currentQuarter();
    for (const CUnitTypeInfo& type : g_table.types) {
        const int weight = (type.*weightOf)();
        // Both requirements are inclusive: a type with npLevelReq 5 is accepted at level 5. Zero
        // and negative weights drop out, so they cannot distort the total.
        if (weight <= 0 || level < type.npLevelReq || quarter < type.quarterReq)
            continue;
        // A null or empty allowed list means no restriction, not that nothing is allowed.
        if (allowed != nullptr && !allowed->empty()) {
            bool listed = false;
            for (int id : *allowed)
                listed = listed || id == type.id;
            if (!listed)
                continue;
        }
        total += weight;
        list.push_back(type.id);
    }
}

// A replay of a net game counts as online even without a connection, so it reads the same weight
// slot as the connected game.
bool onlineWeights() {
    return netIsConnected() || replayIsPlayingNetGame();
}

}  // namespace

// Returns -1 for a null or unlisted name, and the category key stores that result as it is.
int unitCategoryFromName(const char* name) {
    return indexOfName(kCategoryNames, name);
}

// Returns -1 for a null or unlisted name; callers must test for it before storing.
int unitAbilityFromName(const char* name) {
    return indexOfName(kAbilityNames, name);
}

// ---------------------------------------------------------------------------
// CUnitTypeInfo

void CUnitTypeInfo::ComputeDerived() {
    // Without a record the type keeps its script values, and nothing below runs, including the
    // maxima and the variant text.
    const CRecord* record = typeRecord(*this);
    if (record == nullptr)
        return;
    // Only one step is followed here: a VariantOf in the variant's own record is not looked up.
    const std::string variantOf = recordText(record, "VariantOf");
    const SDerivedReader read{record, variantOf.empty() ? nullptr : findWorldObjectRecord(variantOf.c_str())};

    // Read from the type's own data only, so a variant's downloaded cell does not decide it.
    read.Named(unitSpecial, "UnitSpecial", kSpecialNames, true);

    float melee = 0.0f, kinetic = 0.0f, shot = 0.0f, missile = 0.0f;
    // fireDelay starts at 1 and not 0 because the rates below are divided by it.
    float fireDelay = 1.0f, fireAltDelay = 0.0f, sustain = 0.0f, reload = 0.0f;
    read.Plain(melee, "MeleeDPS");
    read.Plain(kinetic, "KineticDamage");
    read.Plain(shot, "ShotDamage");
    read.Scale(shot, "ShotDamageMod");
    read.Plain(missile, "MissileDamage");
    read.Scale(missile, "MissileDamageMod");
    read.Plain(fireDelay, "FireDelay");
    read.Scale(fireDelay, "FireDelayMod");
    read.Plain(fireAltDelay, "FireAltDelay");
    read.Plain(sustain, "SustainFireTime");
    read.Scale(sustain, "SustainFireTimeMod");
    read.Plain(reload, "ReloadTime");
    read.Scale(reload, "ReloadTimeMod");
    bool hasMissiles = false, hasRegularShot = false, canHitAir = false, canHitGround = false;
    float onAirMult = 1.0f, onGroundMult = 1.0f;
    read.OwnBool(hasMissiles, "HasMissiles");
    read.OwnBool(hasRegularShot, "HasRegularShot");
    read.OwnBool(canHitAir, "CanHitAir");
    read.OwnBool(canHitGround, "CanHitGround");
    read.OwnFloat(onAirMult, "ShotDamageOnAirMult");
    read.OwnFloat(onGroundMult, "ShotDamageOnGndMult");

    read.Plain(transportWeight, "HPModTransportWeight");
    read.Plain(carryWeightMod, "CarryWeightMod");
    // Build time, cost and power come from the script, so only downloaded cells may replace them.
    // Their modifiers are kept apart and applied in the getters.
    read.Downloaded(buildTime, "UnitBuildTime");
    read.Downloaded(cost, "UnitCost");
    read.Downloaded(powerToBuild, "UnitPowerToBuild");
    read.Downloaded(expValues[0], "UnitExpValue0");
    read.Downloaded(expValues[1], "UnitExpValue1");
    read.Plain(buildTimeMod, "BuildTimeMod");
    read.Plain(costMod, "BuildCostMod");
    read.Plain(salvageMod, "SalvageValueMod");
    read.Named(armorType, "ArmorType", kArmorNames, false);
    read.Named(weaponType, "WeaponType", kWeaponNames, false);
    // A value and its modifier start again from the plain value each time,
    // so a recomputation never multiplies a modifier in twice.
    range = 0.0f;
    read.Plain(range, "Range");
    read.Scale(range, "RangeMod");
    read.Plain(radarRange, "RadarRange");
    powerGen = 0.0f;
    read.Plain(powerGen, "PowerGen");
    read.Scale(powerGen, "PowerGenMod");
    read.Plain(salvageValue, "SalvageValue");

    // A fire delay of 0 or less (or not a number) would divide the rates
    // by nothing: the key's default stands instead.
    if (!(fireDelay > 0.0f))
        fireDelay = 1.0f;
    // Damage per second of sustained fire: kinetic 10 and shot 20 with a delay of 0.5 give 60. A
    // type without a regular shot gets 0 whatever its damage values say.
    float shotRate = hasRegularShot ? (kinetic + shot) / fireDelay : 0.0f;
    // Any alternate delay doubles the shot rate, so 60 becomes 120; its length plays no part.
    // Missiles are not doubled.
    if (fireAltDelay != 0.0f)
        shotRate *= 2.0f;
    float missileRate = hasMissiles ? missile / fireDelay : 0.0f;
    // Scales both rates by the part of the cycle spent firing. Sustain 3 and reload 1 give a share
    // of 0.75, so 120 becomes 90. Both times must be positive, otherwise fire counts as
    // continuous.
    if (sustain > 0.0f && reload > 0.0f) {
        const float share = sustain / (reload + sustain);
        shotRate *= share;
        missileRate *= share;
    }
    float ground = canHitGround ? shotRate : 0.0f;
    // When a type has missiles, they alone count against air, even if it also has a regular shot.
    float air = canHitAir ? (hasMissiles ? missileRate : shotRate) : 0.0f;
    // With no regular shot the shot rate is 0, so ground takes the air figure. This happens before
    // the multipliers, so each target kind still gets its own.
    if (canHitGround && !hasRegularShot)
        ground += air;
    ground *= onGroundMult;
    air *= onAirMult;
    // Melee replaces the ground rate after the multiplier, so ShotDamageOnGndMult does not affect
    // it. The air rate stays as it was.
    if (melee != 0.0f)
        ground = melee;
    // For mines and this ability the ground figure is the modified shot damage itself, not a rate
    // per second. The best rate is 0, which keeps that figure from raising the table's maximum.
    if (category == kUnitCategoryMine || ability == kUnitAbilityKamikazee) {
        groundDamageRate = shot;
        airDamageRate = 0.0f;
        bestDamageRate = 0.0f;
    } else {
        groundDamageRate = ground;
        airDamageRate = air;
        bestDamageRate = air > ground ? air : ground;
    }

    repairRate = 0.0f;
    read.Plain(repairRate, "SupplyRepairRate");
    read.Scale(repairRate, "SupplyRepairRateMod");
    moveSpeed = 0.0f;
    read.Plain(moveSpeed, "MoveSpeed");
    read.Scale(moveSpeed, "MoveSpeedMod");
    hitPoints = 0.0f;
    read.Plain(hitPoints, "HitPoints");
    read.Scale(hitPoints, "HitPointsMod");

    // Raised once the fields are final. Cost and build time go in without their modifiers.
    CUnitTypeMaxima& maxima = g_table.maxima;
    raise(maxima.bestDamageRate, bestDamageRate);
    raise(maxima.moveSpeed, moveSpeed);
    raise(maxima.hitPoints, hitPoints);
    raise(maxima.cost, cost);
    raise(maxima.buildTime, buildTime);

    // Comes last so that the text is built from a type whose derived fields are already set.
    if (variant)
        buildUnitVariantText(*this, read.record, read.variant);
}

float CUnitTypeInfo::GetBuildTime() const {
    return buildTime * buildTimeMod;
}

// Adding 0.5 before the cast rounds a positive price to the nearest whole number: 150 at a
// modifier of 0.75 is 112.5 and becomes 113.
int CUnitTypeInfo::GetCost() const {
    return static_cast<int>(cost * costMod + 0.5f);
}

// Half price needs both the pre-game phase and a type marked pregameSale. The integer division
// drops the remainder, so 113 becomes 56.
int CUnitTypeInfo::GetSaleCost(bool preGame) const {
    const int price = GetCost();
    return preGame && pregameSale ? price / 2 : price;
}

// Three of the specials count as consumable whatever the script flag says; for the others the flag
// decides.
bool CUnitTypeInfo::IsConsumableKind() const {
    if (unitSpecial == kUnitSpecialBombs || unitSpecial == kUnitSpecialBooster ||
        unitSpecial == kUnitSpecialGuardian)
        return true;
    return isConsumable;
}

// The slot is chosen on each call, so the same type can give another weight once the connection or
// replay state changes.
int CUnitTypeInfo::AssaultWeight() const { return assaultWeight[onlineWeights() ? 1 : 0]; }
int CUnitTypeInfo::SecureWeight() const  { return secureWeight[onlineWeights() ? 1 : 0]; }
int CUnitTypeInfo::CaptureWeight() const { return captureWeight[onlineWeights() ? 1 : 0]; }

// ---------------------------------------------------------------------------
// The table

void loadUnitTypeTable() {
    // Types and maxima are cleared before the file is opened, so a failed open leaves an empty
    // table and not the previous one.
    g_table.types.clear();
    g_table.maxima = CUnitTypeMaxima();
    CScriptFile file;
    if (!file.Open(kUnitTypeInfoFile, 0))
        return;
    while (file.NextLine()) {
        CConsoleArgs& args = file.args;
        // The header needs at least the keyword, a name and the opening brace on the same line.
        // Other lines are reported and skipped one at a time.
        if (!(args.ArgIs(0, "unitType") && args.HasArgs(3) && args.EndsWithOpenBrace())) {
            args.UnknownArg(0, "not a unitType block");
            continue;
        }
        // args refers to the file's current line, so the header must be used up before the inner
        // loop reads the next one.
        CUnitTypeInfo type = startType(args);
        // The block ends at a closing brace or at the end of the file; in both cases the type is
        // stored.
        while (file.NextLine()) {
            if (file.args.EndsWithCloseBrace())
                break;
            // The shared catalogue keys get the first try, so a key handled there never reaches
            // the unit table.
            if (!readCommonCatalogueKey(type, file.args) && !readUnitKey(type, file.args))
                file.args.UnknownArg(0, "unknown unit type key");
        }
        // Must follow the whole block, since it depends on keys such as category, ability,
        // trialStackCfg and variantCfg.
        type.ComputeDerived();
        g_table.types.push_back(std::move(type));
    }
}

// Works out the derived fields again without rereading the script, so ids, order and pointers to
// the types stay valid. The maxima are reset first because they could otherwise never go down.
void recomputeUnitTypeDerived() {
    g_table.maxima = CUnitTypeMaxima();
    for (CUnitTypeInfo& type : g_table.types)
        type.ComputeDerived();
}

// Also false after a load that found no valid block, since only the number of types is tested.
bool unitTypeTableLoaded() {
    return !g_table.types.empty();
}

int unitTypeCount() {
    return static_cast<int>(g_table.types.size());
}

const CUnitTypeMaxima& unitTypeMaxima() {
    return g_table.maxima;
}

// Replaces types and maxima together, leaving the state as it was before the first load.
void unitTypeTableResetForTest() {
    g_table = SUnitTypeTable();
}

// Returns null for an id out of range, including the -1 that a failed name lookup gives.
const CUnitTypeInfo* unitTypeByIndex(int id) {
    if (id < 0 || id >= unitTypeCount())
        return nullptr;
    return &g_table.types[static_cast<size_t>(id)];
}

int unitTypeIdByName(const char* name) {
    if (name == nullptr)
        return -1;
    // Reads at most kUnitTypeNameLength characters, so a longer name is cut before the comparison.
    // The match is then exact and case-sensitive, unlike the wildcard match of unitTypeByName.
    std::string key(name, strnlen(name, kUnitTypeNameLength));
    trimTrailingUMarker(key);
    for (const CUnitTypeInfo& type : g_table.types)
        if (type.name == key)
            return type.id;
    return -1;
}

// Returns the first match in table order. Name and common name are tried together for each type,
// so an earlier type's common name wins over a later type's own name.
const CUnitTypeInfo* unitTypeByName(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const CUnitTypeInfo& type : g_table.types) {
        if (wildcardCompare(type.name.c_str(), name) == 0 ||
            (!type.commonName.empty() && wildcardCompare(type.commonName.c_str(), name) == 0))
            return &type;
    }
    return nullptr;
}

// Appends without clearing, so one list can gather several categories; a caller that reuses a list
// must empty it first.
void collectUnitTypesOfCategory(int category, std::vector<const CUnitTypeInfo*>& list) {
    for (const CUnitTypeInfo& type : g_table.types)
        if (type.category == category)
            list.push_back(&type);
}

// Shared filter of the store lists: a type must be offered before the caller's own test is run.
// Results are appended in table order to whatever the list already holds.
template <class Test>
void collectOfferedTypes(std::vector<const CUnitTypeInfo*>& list, Test test) {
    for (const CUnitTypeInfo& type : g_table.types)
        if (unlockIsOffered(type) && test(type))
            list.push_back(&type);
}

// Matches the required level exactly, so it gives what level 5 adds, not what a level 5 player has
// in total.
void collectUnitTypesForLevel(int level, std::vector<const CUnitTypeInfo*>& list) {
    collectOfferedTypes(list, [&](const CUnitTypeInfo& t) {
        return t.levelRequired == level && isStoreItemAvailable(t.name.c_str());
    });
}

void collectNewUnitTypes(std::vector<const CUnitTypeInfo*>& list) {
    collectOfferedTypes(list, [](const CUnitTypeInfo& t) { return isStoreItemNew(t.name.c_str()); });
}

void collectTimeLimitedUnitTypes(std::vector<const CUnitTypeInfo*>& list) {
    collectOfferedTypes(list, [](const CUnitTypeInfo& t) { return isStoreItemTimeLimited(t.name.c_str()); });
}

void collectOnSaleUnitTypes(std::vector<const CUnitTypeInfo*>& list) {
    collectOfferedTypes(list, [](const CUnitTypeInfo& t) { return isStoreItemOnSale(t.name.c_str()); });
}

// Unlike the store collectors, the three AI collectors replace the list's contents, and they
// return ids instead of pointers.
void collectAIAssaultTypes(int level, int& total, std::vector<int>& list, const std::vector<int>* allowed) {
    collectAITypes(&CUnitTypeInfo::AssaultWeight, level, total, list, allowed);
}

void collectAISecureTypes(int level, int& total, std::vector<int>& list, const std::vector<int>* allowed) {
    collectAITypes(&CUnitTypeInfo::SecureWeight, level, total, list, allowed);
}

void collectAICaptureTypes(int level, int& total, std::vector<int>& list, const std::vector<int>* allowed) {
    collectAITypes(&CUnitTypeInfo::CaptureWeight, level, total, list, allowed);
}
