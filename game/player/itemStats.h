#pragma once
// Item stat blocks.
//
// Every item a player can fit (pilot, worn item, three flair items, three
// pets, the craft item and eight craft parts) carries numeric stats in the
// properties of its unlock record. `CItemStatBlock` holds the 59 stats of
// one item, each member named exactly as its key, in key order, followed by
// the unlock record the block was read from (null for an empty block).
//
// Reading: a key is found in the record's properties by the lower-case
// engine name hash of the key (`nameHashNoCase`), so key names compare
// without regard to case. Floats go through `textToFloat`, ints through
// `textToInt`, the bool through `textToBool`. A key the item lacks takes
// its default: 0, except `maxBuildQueue` 5 and `buildTabFlag` true.
//
// Summing (`SumParts`): a player's blocks are added up into one effective
// block (the player's total stats) in which percentages are ready-to-use
// values. Only blocks with an unlock count. By the key's column, the sum x
// becomes
//
//   factor     1 + 0.01 x
//   reduction  1 - 0.01 x, but not below 0.01
//   fraction   0.01 x
//   raw        x
//
// `maxBuildQueue` takes the smallest value (5 when no item counts) and
// `buildTabFlag` is true when any item's is. Each step is computed in double
// precision and stored as a float, so every client sums to the same bits.
// Int sums saturate at the int range instead of wrapping. With no items
// every factor and reduction is 1, everything else 0, `maxBuildQueue` 5 and
// `buildTabFlag` false: `defaultItemStats`, the block of units that belong
// to no player.
//
// Main thread only (`defaultItemStats` is built on first use).

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct CUnlockInfo;

// How a key's item values turn into the effective value.
enum EItemStatSum : uint8_t {
    kItemStatFactor,      // 1 + 0.01 x
    kItemStatReduction,   // 1 - 0.01 x, at least 0.01
    kItemStatFraction,    // 0.01 x
    kItemStatRaw,         // x
    kItemStatSmallest,    // the smallest value wins (maxBuildQueue)
    kItemStatAny,         // any true value wins (buildTabFlag)
};

enum EItemStatType : uint8_t {
    kItemStatFloat,
    kItemStatInt,
    kItemStatBool,
};

constexpr int kItemStatKeyCount       = 59;
constexpr int kDefaultMaxBuildQueue   = 5;
constexpr int kClearedMaxBuildQueue   = 3;
constexpr float kMinItemStatReduction = 0.01f;

class CItemStatBlock {
public:
    float   damageBonus             = 0.0f;   //  0 factor
    float   meleeDamageBonus        = 0.0f;   //  1 factor
    float   kudosBonus              = 0.0f;   //  2 raw (percent)
    float   experienceBonus         = 0.0f;   //  3 raw (percent)
    float   matchExpBonus           = 0.0f;   //  4 raw (percent)
    float   coreCarryFuelBonus      = 0.0f;   //  5 reduction
    float   energyCapacityBonus     = 0.0f;   //  6 reduction
    float   damageReduceBonus       = 0.0f;   //  7 reduction
    float   airSpeedBonus           = 0.0f;   //  8 fraction
    float   groundSpeedBonus        = 0.0f;   //  9 fraction
    float   transformSpeedBonus     = 0.0f;   // 10 factor
    float   CreditsBonus            = 0.0f;   // 11 factor
    float   CreditsCapBonus         = 0.0f;   // 12 factor
    float   buildSpeedBonus         = 0.0f;   // 13 reduction
    float   respawnTimeBonus        = 0.0f;   // 14 reduction
    float   rechargeRateBonus       = 0.0f;   // 15 factor
    float   hullRepairBonus         = 0.0f;   // 16 factor
    float   missileShootDownBonus   = 0.0f;   // 17 factor
    float   unitsDamageTakenBonus   = 0.0f;   // 18 reduction
    float   abductResReduction      = 0.0f;   // 19 fraction
    float   unitsFireSpeedBonus     = 0.0f;   // 20 factor
    float   unitsDamageBonus        = 0.0f;   // 21 factor
    float   unitsRepairBonus        = 0.0f;   // 22 factor
    float   unitsCarryMassBonus     = 0.0f;   // 23 factor
    float   armyCommandPointBonus   = 0.0f;   // 24 raw (percent)
    float   PowerGenBonus           = 0.0f;   // 25 fraction
    float   hardcore                = 0.0f;   // 26 raw; above 0: no respawn
    float   YummyCake               = 0.0f;   // 27 raw
    int32_t maxBuildQueue           = 0;      // 28 smallest wins
    bool    buildTabFlag            = false;  // 29 any wins
    int32_t ultimateLvl             = 0;      // 30 raw
    float   RadarRangeBonus         = 0.0f;   // 31 fraction
    float   unitsCooldownRateBonus  = 0.0f;   // 32 factor
    int32_t AbilityPointsStartBonus = 0;      // 33 raw
    int32_t unitLevelReqMod         = 0;      // 34 raw
    float   infantrySpeedMod        = 0.0f;   // 35 factor
    float   infantryDamageMod       = 0.0f;   // 36 fraction
    float   infantryArmorMod        = 0.0f;   // 37 fraction
    float   tankSpeedMod            = 0.0f;   // 38 factor
    float   tankDamageMod           = 0.0f;   // 39 fraction
    float   tankArmorMod            = 0.0f;   // 40 fraction
    float   turretRateMod           = 0.0f;   // 41 factor
    float   turretDamageMod         = 0.0f;   // 42 fraction
    float   turretArmorMod          = 0.0f;   // 43 fraction
    float   MissileSpeedMod         = 0.0f;   // 44 factor
    float   unitReloadMod           = 0.0f;   // 45 reduction
    float   unitAimTurnMod          = 0.0f;   // 46 reduction
    float   padRepairBonus          = 0.0f;   // 47 factor
    float   chargeShotDamageBonus   = 0.0f;   // 48 factor
    float   chargeShotRangeBonus    = 0.0f;   // 49 factor
    float   abductSpeedBonus        = 0.0f;   // 50 factor
    float   HealBeamBonus           = 0.0f;   // 51 factor
    float   respawnCostBonus        = 0.0f;   // 52 reduction
    int32_t Style                   = 0;      // 53 raw (boost count)
    int32_t Swifter                 = 0;      // 54 raw (boost count)
    int32_t FoodPoisoning           = 0;      // 55 raw (boost count)
    int32_t Troll                   = 0;      // 56 raw (boost count)
    int32_t HolidaySpirit           = 0;      // 57 raw (boost count)
    int32_t Luck                    = 0;      // 58 raw (boost count)

    const CUnlockInfo* unlock       = nullptr;   // the record read; null: an empty block

    // All values 0, maxBuildQueue 3, no unlock.
    void         Clear();
    // All values 0 and `item` remembered. Without an item maxBuildQueue is 5
    // and nothing else is set; otherwise every key is read from the item's
    // properties, a missing key taking its default.
    void         Read(const CUnlockInfo* item);
    // The name of the item read; null for an empty block.
    const char*  UnlockName() const;
    // The effective block of the listed blocks (null entries and blocks
    // without an unlock are skipped); the result has no unlock.
    void         SumParts(const CItemStatBlock* const* blocks, size_t count);
    void         SumParts(std::initializer_list<const CItemStatBlock*> blocks)
                     { SumParts(blocks.begin(), blocks.size()); }
};

// The key table, in key order: name, value type and how it is summed.
struct CItemStatKey {
    const char*   name;
    EItemStatType type;
    EItemStatSum  sum;
};
const CItemStatKey& itemStatKey(int index);   // 0..kItemStatKeyCount-1

// The effective block of no items, built once on first use.
const CItemStatBlock& defaultItemStats();
