/*
 * Turns the text properties of unlock records into numeric stat blocks and adds several blocks up
 * into one ready-to-use block. One static table ties each key name to a member and a summing rule,
 * and zeroing, reading and summing all walk it, so a new stat needs a member, a row here and a
 * higher kItemStatKeyCount. Read stores the values as the item gives them; SumParts adds those up
 * and converts the floats once at the end. A summed block has no unlock, so feeding it into
 * another sum has no effect.
 */
#include "game/player/itemStats.h"

#include <algorithm>
#include <climits>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "game/units/unlockCatalogue.h"

namespace {

using FloatField = float CItemStatBlock::*;
using IntField   = int32_t CItemStatBlock::*;
using BoolField  = bool CItemStatBlock::*;

// One row of the table. Exactly one of the three member pointers is set, by the helpers below, and
// the loops choose the value's type by testing which one it is; key.type isn't consulted here.
struct SKeyBinding {
    CItemStatKey key;
    FloatField   f = nullptr;
    IntField     i = nullptr;
    BoolField    b = nullptr;
};

constexpr SKeyBinding floatKey(const char* name, EItemStatSum sum, FloatField f) { return {{name, kItemStatFloat, sum}, f, nullptr, nullptr}; }
constexpr SKeyBinding intKey(const char* name, EItemStatSum sum, IntField i)   { return {{name, kItemStatInt, sum}, nullptr, i, nullptr}; }
constexpr SKeyBinding boolKey(const char* name, EItemStatSum sum, BoolField b)  { return {{name, kItemStatBool, sum}, nullptr, nullptr, b}; }

using Blk = CItemStatBlock;
// Row order is the index that itemStatKey takes. A row too many fails to compile, but a row too
// few compiles and leaves a last row with a null name and null pointers, which Read would then
// take for a bool key.
const SKeyBinding kKeys[kItemStatKeyCount] = {
    floatKey("damageBonus",             kItemStatFactor,    &Blk::damageBonus),
    floatKey("meleeDamageBonus",        kItemStatFactor,    &Blk::meleeDamageBonus),
    floatKey("kudosBonus",              kItemStatRaw,       &Blk::kudosBonus),
    floatKey("experienceBonus",         kItemStatRaw,       &Blk::experienceBonus),
    floatKey("matchExpBonus",           kItemStatRaw,       &Blk::matchExpBonus),
    floatKey("coreCarryFuelBonus",      kItemStatReduction, &Blk::coreCarryFuelBonus),
    floatKey("energyCapacityBonus",     kItemStatReduction, &Blk::energyCapacityBonus),
    floatKey("damageReduceBonus",       kItemStatReduction, &Blk::damageReduceBonus),
    floatKey("airSpeedBonus",           kItemStatFraction,  &Blk::airSpeedBonus),
    floatKey("groundSpeedBonus",        kItemStatFraction,  &Blk::groundSpeedBonus),
    floatKey("transformSpeedBonus",     kItemStatFactor,    &Blk::transformSpeedBonus),
    floatKey("CreditsBonus",            kItemStatFactor,    &Blk::CreditsBonus),
    floatKey("CreditsCapBonus",         kItemStatFactor,    &Blk::CreditsCapBonus),
    floatKey("buildSpeedBonus",         kItemStatReduction, &Blk::buildSpeedBonus),
    floatKey("respawnTimeBonus",        kItemStatReduction, &Blk::respawnTimeBonus),
    floatKey("rechargeRateBonus",       kItemStatFactor,    &Blk::rechargeRateBonus),
    floatKey("hullRepairBonus",         kItemStatFactor,    &Blk::hullRepairBonus),
    floatKey("missileShootDownBonus",   kItemStatFactor,    &Blk::missileShootDownBonus),
    floatKey("unitsDamageTakenBonus",   kItemStatReduction, &Blk::unitsDamageTakenBonus),
    floatKey("abductResReduction",      kItemStatFraction,  &Blk::abductResReduction),
    floatKey("unitsFireSpeedBonus",     kItemStatFactor,    &Blk::unitsFireSpeedBonus),
    floatKey("unitsDamageBonus",        kItemStatFactor,    &Blk::unitsDamageBonus),
    floatKey("unitsRepairBonus",        kItemStatFactor,    &Blk::unitsRepairBonus),
    floatKey("unitsCarryMassBonus",     kItemStatFactor,    &Blk::unitsCarryMassBonus),
    floatKey("armyCommandPointBonus",   kItemStatRaw,       &Blk::armyCommandPointBonus),
    floatKey("PowerGenBonus",           kItemStatFraction,  &Blk::PowerGenBonus),
    floatKey("hardcore",                kItemStatRaw,       &Blk::hardcore),
    floatKey("YummyCake",               kItemStatRaw,       &Blk::YummyCake),
    intKey(  "maxBuildQueue",           kItemStatSmallest,  &Blk::maxBuildQueue),
    boolKey( "buildTabFlag",            kItemStatAny,       &Blk::buildTabFlag),
    intKey(  "ultimateLvl",             kItemStatRaw,       &Blk::ultimateLvl),
    floatKey("RadarRangeBonus",         kItemStatFraction,  &Blk::RadarRangeBonus),
    floatKey("unitsCooldownRateBonus",  kItemStatFactor,    &Blk::unitsCooldownRateBonus),
    intKey(  "AbilityPointsStartBonus", kItemStatRaw,       &Blk::AbilityPointsStartBonus),
    intKey(  "unitLevelReqMod",         kItemStatRaw,       &Blk::unitLevelReqMod),
    floatKey("infantrySpeedMod",        kItemStatFactor,    &Blk::infantrySpeedMod),
    floatKey("infantryDamageMod",       kItemStatFraction,  &Blk::infantryDamageMod),
    floatKey("infantryArmorMod",        kItemStatFraction,  &Blk::infantryArmorMod),
    floatKey("tankSpeedMod",            kItemStatFactor,    &Blk::tankSpeedMod),
    floatKey("tankDamageMod",           kItemStatFraction,  &Blk::tankDamageMod),
    floatKey("tankArmorMod",            kItemStatFraction,  &Blk::tankArmorMod),
    floatKey("turretRateMod",           kItemStatFactor,    &Blk::turretRateMod),
    floatKey("turretDamageMod",         kItemStatFraction,  &Blk::turretDamageMod),
    floatKey("turretArmorMod",          kItemStatFraction,  &Blk::turretArmorMod),
    floatKey("MissileSpeedMod",         kItemStatFactor,    &Blk::MissileSpeedMod),
    floatKey("unitReloadMod",           kItemStatReduction, &Blk::unitReloadMod),
    floatKey("unitAimTurnMod",          kItemStatReduction, &Blk::unitAimTurnMod),
    floatKey("padRepairBonus",          kItemStatFactor,    &Blk::padRepairBonus),
    floatKey("chargeShotDamageBonus",   kItemStatFactor,    &Blk::chargeShotDamageBonus),
    floatKey("chargeShotRangeBonus",    kItemStatFactor,    &Blk::chargeShotRangeBonus),
    floatKey("abductSpeedBonus",        kItemStatFactor,    &Blk::abductSpeedBonus),
    floatKey("HealBeamBonus",           kItemStatFactor,    &Blk::HealBeamBonus),
    floatKey("respawnCostBonus",        kItemStatReduction, &Blk::respawnCostBonus),
    intKey(  "Style",                   kItemStatRaw,       &Blk::Style),
    intKey(  "Swifter",                 kItemStatRaw,       &Blk::Swifter),
    intKey(  "FoodPoisoning",           kItemStatRaw,       &Blk::FoodPoisoning),
    intKey(  "Troll",                   kItemStatRaw,       &Blk::Troll),
    intKey(  "HolidaySpirit",           kItemStatRaw,       &Blk::HolidaySpirit),
    intKey(  "Luck",                    kItemStatRaw,       &Blk::Luck),
};

// Leaves unlock alone and sets maxBuildQueue to 0 like the rest, so each caller has to set both
// afterwards. A sum started from 0 would pin the smallest queue at 0.
void zeroValues(CItemStatBlock& block) {
    for (const SKeyBinding& k : kKeys) {
        if (k.f) block.*k.f = 0.0f;
        if (k.i) block.*k.i = 0;
        if (k.b) block.*k.b = false;
    }
}

// The effective value of a summed float, computed in double precision.
float effectiveFloat(EItemStatSum sum, float x) {
    const double value = x;
    // For a sum of 25 the factor is 1.25, the reduction 0.75 and the fraction 0.25. A reduction
    // sum of 120 would give -0.2 and is held at 0.01, so it can't reach zero or change sign; a sum
    // of -20 gives 1.2.
    switch (sum) {
    case kItemStatFactor:    return static_cast<float>(1.0 + 0.01 * value);
    case kItemStatReduction: return static_cast<float>(std::max(1.0 - 0.01 * value, static_cast<double>(kMinItemStatReduction)));
    case kItemStatFraction:  return static_cast<float>(0.01 * value);
    default:                 return x;
    }
}

int32_t saturatingAdd(int32_t a, int32_t b) {
    // The 64-bit sum can't overflow: 2147483647 + 1 is 2147483648 there and is cut back to
    // 2147483647. Since each addition is clamped, the order of the parts matters once a limit is
    // hit.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(sum, INT32_MIN), INT32_MAX));
}

}  // namespace

const CItemStatKey& itemStatKey(int index) {
    return kKeys[index].key;
}

void CItemStatBlock::Clear() {
    zeroValues(*this);
    // SumParts skips a cleared block for its null unlock, so this 3 doesn't enter a sum.
    maxBuildQueue = kClearedMaxBuildQueue;
    unlock        = nullptr;
}

void CItemStatBlock::Read(const CUnlockInfo* item) {
    zeroValues(*this);
    // Only the pointer is kept, and UnlockName reaches through it, so the record has to outlive
    // the block's use.
    unlock = item;
    if (item == nullptr) {
        maxBuildQueue = kDefaultMaxBuildQueue;
        return;
    }
    for (const SKeyBinding& k : kKeys) {
        const uint32_t hash = nameHashNoCase(k.key.name);
        if (k.f) {
            this->*k.f = textToFloat(item->GetProperty(hash, "0").c_str());
        } else if (k.i) {
            // The text 5 must agree with kDefaultMaxBuildQueue, the value used when there is no
            // item.
            const char* fallback = k.i == &CItemStatBlock::maxBuildQueue ? "5" : "0";
            this->*k.i = textToInt(item->GetProperty(hash, fallback).c_str());
        } else {
            // An item that lacks the bool key reads as true, so a single such item makes the
            // summed flag true. The sum is false only if every counted item says so.
            this->*k.b = textToBool(item->GetProperty(hash, "1").c_str());
        }
    }
}

const char* CItemStatBlock::UnlockName() const {
    return unlock != nullptr ? unlock->name.c_str() : nullptr;
}

void CItemStatBlock::SumParts(const CItemStatBlock* const* blocks, size_t count) {
    zeroValues(*this);
    // The default takes part in the minimum, so the result is never above 5: items with 8 and 4
    // give 4, a lone item with 8 gives 5.
    maxBuildQueue = kDefaultMaxBuildQueue;
    unlock        = nullptr;
    for (size_t n = 0; n < count; ++n) {
        const CItemStatBlock* part = blocks[n];
        if (part == nullptr || part->unlock == nullptr)
            continue;
        for (const SKeyBinding& k : kKeys) {
            if (k.f) {
                this->*k.f = static_cast<float>(static_cast<double>(this->*k.f) + static_cast<double>(part->*k.f));
            } else if (k.i && k.key.sum == kItemStatSmallest) {
                this->*k.i = std::min(this->*k.i, part->*k.i);
            } else if (k.i) {
                this->*k.i = saturatingAdd(this->*k.i, part->*k.i);
            } else {
                this->*k.b = this->*k.b || part->*k.b;
            }
        }
    }
    // Converted once, after all parts are in: factors of 10 and 15 add to 25 and give 1.25, where
    // converting each and multiplying would give 1.265. It runs with no parts too, which is how
    // empty factors become 1.
    for (const SKeyBinding& k : kKeys)
        if (k.f)
            this->*k.f = effectiveFloat(k.key.sum, this->*k.f);
}

const CItemStatBlock& defaultItemStats() {
    static const CItemStatBlock block = [] {
        CItemStatBlock sum;
        // With count 0 the null list is never read.
        sum.SumParts(nullptr, 0);
        return sum;
    }();
    return block;
}
