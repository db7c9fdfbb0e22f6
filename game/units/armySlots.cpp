/*
 * Turns the unit type table into what the army screens read: float symbols for stat bars and item
 * records for drawer entries. Slot symbols are read afresh on each call, so no army is cached
 * here. A candidate's path runs from the held names through nthArmyCandidate, which asks the unit
 * filter, the class filter and the store rules, to unitTypeToUnlock, which fills a shared record.
 * The state kept between calls is the filter number and the two records.
 */
#include "game/units/armySlots.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/wallet.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

constexpr const char* kNoUnit      = "NoUnit";
constexpr size_t      kSlotNameMax = 47;   // a slot symbol's value is read to this length

int g_unitFilter = 0;

// Created on first use, destroyed at exit.
std::unique_ptr<CUnlockInfo> g_unitAsItem;
std::unique_ptr<CUnlockInfo> g_armyCandidate;

// Taking the pointer by reference lets one function serve both records. A record is never replaced
// once made, so its address stays the same while its contents change.
CUnlockInfo& ownRecord(std::unique_ptr<CUnlockInfo>& record) {
    if (!record)
        record = std::make_unique<CUnlockInfo>();
    return *record;
}

bool armyCategory(int category) {
    switch (category) {
    case kUnitCategoryInfantry:
    case kUnitCategoryCombat:
    case kUnitCategorySupport:
    case kUnitCategorySpecial:
    case kUnitCategoryMine:
    case kUnitCategoryGuardian:
    case kUnitCategoryNamedNone:
        return true;
    default:
        return false;
    }
}

// value / largest held to 0..1; 0 for a largest of 0.
float bar(float value, float largest) {
    // A largest of 0 is caught before the division. For example 30 of 120 gives 0.25, and 150 of
    // 120 is held to 1.
    if (!(largest != 0.0f))
        return 0.0f;
    const float ratio = value / largest;
    // Written as a negated test so that a NaN ratio, which fails every comparison, gives 0 just as
    // a negative one does.
    if (!(ratio > 0.0f))
        return 0.0f;
    return ratio < 1.0f ? ratio : 1.0f;
}

const CUnitTypeInfo* slotType(int slot, int set) {
    char symbol[32];
    std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom%d", slot, set);
    const char* value = symGetPtr(symbol);
    if (value == nullptr)
        return nullptr;
    const std::string name(value, strnlen(value, kSlotNameMax));
    // NoUnit gets no test of its own here; it goes through the name lookup like any other text and
    // ends as null when no type has that name.
    return unitTypeByIndex(unitTypeIdByName(name.c_str()));
}

}  // namespace

// ---------------------------------------------------------------------------
// The unit filter

void setUnitFilter(unsigned filter) {
    // Because the parameter is unsigned, one comparison rejects both ends: a caller's -1 arrives
    // as a huge number and is above the last filter. An unchanged filter returns early, so the
    // command is not queued again.
    if (filter > static_cast<unsigned>(kUnitFilterLast) || static_cast<int>(filter) == g_unitFilter)
        return;
    g_unitFilter = static_cast<int>(filter);
    consoleQueue("customize scrollCfgLobby units 42");
    char name[32];
    std::snprintf(name, sizeof(name), "UnitFilter%d", g_unitFilter);
    symSet("UnitFilterName", name);
}

int unitFilter() {
    return g_unitFilter;
}

// Reads the filter at the time of the call, so a candidate's number n can mean another type after
// setUnitFilter. The default branch serves filter 0, as setUnitFilter admits nothing above 9.
bool CUnitTypeInfo::PassesUnitFilter() const {
    switch (g_unitFilter) {
    case 1: return IsKind0or5();
    case 2: return category == kUnitCategoryCombat;
    case 3: return IsKind1or2();
    case 4: return okOnPad;
    case 5: return isArtillery;
    case 6: return category == kUnitCategoryMine && !isConsumable;
    case 7: return IsConsumableKind();
    case 8: return ultimateLevel > 0;
    case 9: return variant;
    default: return true;
    }
}

// ---------------------------------------------------------------------------
// Stat bars

void publishArmySlotStatBars() {
    const CUnitTypeMaxima& largest = unitTypeMaxima();
    for (int set = 0; set < kCustomArmyCount; ++set) {
        for (int slot = 0; slot < kArmySlotsPerArmy; ++slot) {
            // Zeroed anew for each slot, so a slot that names no type still publishes five zeros
            // and overwrites the bars of the type that was there before.
            float damage = 0.0f, hitPoints = 0.0f, speed = 0.0f, build = 0.0f, cost = 0.0f;
            if (const CUnitTypeInfo* type = slotType(slot, set)) {
                build     = bar(type->GetBuildTime(), largest.buildTime);
                cost      = bar(static_cast<float>(type->GetCost()), largest.cost);
                damage    = bar(type->bestDamageRate, largest.bestDamageRate);
                speed     = bar(type->moveSpeed, largest.moveSpeed);
                hitPoints = bar(type->hitPoints, largest.hitPoints);
            }
            const struct {
                const char* format;
                float       value;
            } bars[] = {
                {"_u%dDmg%d", damage}, {"_u%dHp%d", hitPoints}, {"_u%dSpd%d", speed},
                {"_u%dBld%d", build},  {"_u%dCst%d", cost},
            };
            for (const auto& b : bars) {
                char name[32];
                // Each format takes the slot first and the set second: "_u3Dmg1" is slot 3 of set
                // 1.
                std::snprintf(name, sizeof(name), b.format, slot, set);
                floatSymSet(name, b.value);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Army candidates

const CUnitTypeInfo* nthArmyCandidate(int n, const std::vector<std::string>& held) {
    if (n < 0)
        return nullptr;
    // The walk stops at the first id without a type, so it relies on the ids having no gaps.
    for (int id = 0; const CUnitTypeInfo* type = unitTypeByIndex(id); ++id) {
        bool isHeld = false;
        for (const std::string& name : held)
            isHeld = isHeld || type->name == name;
        if (isHeld || !type->PassesUnitFilter() || !armyCategory(type->category) || !type->selectable ||
            !unlockIsOffered(*type) || !isItemOwnedOrBuyable(type->name.c_str()) || !type->MatchesClassFilter())
            continue;
        // Only types that passed the tests above count n down. With n = 2 the first two that pass
        // lower it to 0 and the third is returned.
        if (n-- == 0)
            return type;
    }
    return nullptr;
}

const CUnlockInfo* nthArmyCandidateAsUnlock(int n) {
    std::vector<std::string> held;
    for (int slot = 0; slot < kArmySlotsPerArmy; ++slot) {
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom0", slot);
        const char* value = symGetPtr(symbol);
        if (value != nullptr && std::string(value) != kNoUnit)
            held.emplace_back(value);
    }
    const CUnitTypeInfo* type = nthArmyCandidate(n, held);
    if (type == nullptr)
        return nullptr;
    return unitTypeToUnlock(ownRecord(g_armyCandidate), *type);
}

// ---------------------------------------------------------------------------
// Unit types as items

CUnlockInfo* unitTypeToUnlock(CUnlockInfo& item, const CUnitTypeInfo& type) {
    // The reset comes first, then the type's values are laid over it. Only the fields assigned
    // below are taken from the type, so another shared field reaches the item screens only with a
    // line of its own here.
    item.ResetAs(type.name.c_str());
    item.kind             = kUnlockUnitType;
    item.descSymbol       = type.descSymbol;
    item.dispSymbol       = type.dispSymbol;
    item.levelRequired    = type.levelRequired;
    item.iconScale        = type.iconScale;
    // Uses the base name, so a trial stack named "Foo_" with base name "Foo" points to
    // "units/Foo/", the folder of the plain type.
    item.path             = "units/" + type.baseName + "/";
    item.platformText     = type.platformText;
    item.inspectScripts   = type.inspectScripts;
    item.unlockScripts    = type.unlockScripts;
    item.specialSkin      = type.specialSkin;
    item.tagClickScript   = type.tagClickScript;
    item.ultimateLevel    = type.ultimateLevel;
    item.timedExclusive   = type.timedExclusive;
    item.hasWeaponLevel   = type.hasWeaponLevel;
    item.hasArmorLevel    = type.hasArmorLevel;
    item.hasGoldModifier  = type.hasGoldModifier;
    item.collectionIgnore = type.collectionIgnore;
    item.variant          = type.variant;
    item.trialStack       = type.trialStack;
    return &item;
}

const CUnlockInfo* unitTypeAsUnlock(const char* name) {
    const CUnitTypeInfo* type = unitTypeByIndex(unitTypeIdByName(name));
    if (type == nullptr)
        return nullptr;
    // Has its own record, so a lookup by name does not overwrite the candidate a drawer is still
    // reading.
    return unitTypeToUnlock(ownRecord(g_unitAsItem), *type);
}

// Writes the filter directly: no command is queued and UnitFilterName keeps its last text.
void armySlotsResetForTest() {
    g_unitFilter = 0;
}
