/*
 * Fills a craft definition from its text file and answers lookups into its level and scalar lists.
 * Load binds every field to its key in a temporary property table, lets the file reader write
 * through that table, lays the server's overrides over the result and finally repairs the fields
 * that are used as divisors. The order matters: the override row is the hash of the BaseName just
 * read, and the repair has to see the overridden values. The lookups and accessors change nothing
 * and share one clamping helper and one divisor test.
 */
#include "game/player/varnDef.h"

#include <cmath>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/core/tavoConsoleLog.h"

namespace {

// A fresh record, for the defaults of the divisor fields.
const CVarnDef& defaultVarnDef() {
    // Built once, on the first call, from the member initialisers, so the fallbacks follow the
    // defaults in the field list without a second copy of them here.
    static const CVarnDef defaults;
    return defaults;
}

}  // namespace

// The descriptors point into this very record, so the table may be used only while the record
// exists and stays where it is.
void CVarnDef::RegisterFields(CPropertyTable& table, CKeywordTable& keywords) {
    table.reserve(table.size() + kVarnDefFieldCount);
    keywords.Reserve(keywords.Count() + kVarnDefFieldCount);
    // Added by hand because BaseName is not in the field list; it must come first to keep the
    // table in the documented order.
    propertyAdd(table, keywords, kPropString, &BaseName, "BaseName");

// The list that declares the members in the header is expanded again here with macros that
// register them. #key turns the member name into the file key, so the two cannot drift apart; the
// default arguments are ignored.
#define VARN_INT(key, def)              propertyAdd(table, keywords, kPropInt, &key, #key);
#define VARN_FLOAT(key, def)            propertyAdd(table, keywords, kPropFloat, &key, #key);
#define VARN_STRING(key, def)           propertyAdd(table, keywords, kPropString, &key, #key);
#define VARN_HASH(key)                  propertyAdd(table, keywords, kPropHash, &key, #key);
#define VARN_HASH_NOCASE(key)           propertyAdd(table, keywords, kPropHashNoCase, &key, #key);
#define VARN_VEC3(key, x, y, z)         propertyAdd(table, keywords, kPropVec3, &key, #key);
#define VARN_VEC4(key, x, y, z, w)      propertyAdd(table, keywords, kPropColor, &key, #key);
#define VARN_BOOL(key)                  propertyAdd(table, keywords, kPropBool, &key, #key);
#define VARN_STRING_LIST(key)           propertyAdd(table, keywords, kPropStringList, &key, #key);
#define VARN_HASH_LIST(key)             propertyAdd(table, keywords, kPropHashList, &key, #key);
#define VARN_FLOAT_LIST(key)            propertyAdd(table, keywords, kPropFloatList, &key, #key);
#define VARN_INT_LIST(key)              propertyAdd(table, keywords, kPropIntList, &key, #key);
#define VARN_TICKS(key, def)            propertyAdd(table, keywords, kPropTicks, &key, #key);
#include "game/player/varnDefFields.inc"
}

bool CVarnDef::Load(const char* name) {
    if (!isSafeVarnDefName(name)) {
        consoleDebugLog("craft definition refused: its name is empty, absolute, holds \"..\" or control characters");
        return false;
    }
    // Set only after the check, so a refused name leaves the previous one in place.
    name_ = name;

    CPropertyTable table;
    CKeywordTable  keywords;
    RegisterFields(table, keywords);

    const std::string path = std::string(kVarnDefFolder) + name;
    if (!loadPropertyFile(path.c_str(), table, kFileNoCache, keywords)) {
        // The table is destroyed on this way out as well as after the overrides.
        destroyPropertyTable(table);
        return false;
    }

    // The server's overrides: table 0, the row of this definition's own name.
    const uint32_t row = nameHash(BaseName.c_str());
    // The row was hashed before this loop, so an override of BaseName itself does not redirect the
    // lookups that follow it.
    for (CPropertyDesc& desc : table) {
        const char* text = gameDataOverrideText(kGameDataQuorvel, row, desc.nameHash);
        // A missing or empty text keeps the value from the file, so an override cannot blank a
        // field.
        if (text != nullptr && text[0] != '\0')
            propertySetFromText(desc, text);
    }
    destroyPropertyTable(table);

    MakeDivisorsSafe();
    return true;
}

float CVarnDef::SafeCameraTransitionTimeToAir() const {
    return varnSafeDivisor(CameraTransitionTimeToAir, 1.0f);
}

float CVarnDef::SafeCameraTransitionTimeToGnd() const {
    return varnSafeDivisor(CameraTransitionTimeToGnd, 1.0f);
}

float CVarnDef::SafeTransportLinearDampCalcNominalHP() const {
    return varnSafeDivisor(TransportLinearDampCalcNominalHP, 1.0f);
}

float CVarnDef::SafeHealBeamEnergyUseNominalHP() const {
    return varnSafeDivisor(HealBeamEnergyUseNominalHP, 1.0f);
}

float CVarnDef::SafeHealAreaEnergyUseNominalHP() const {
    return varnSafeDivisor(HealAreaEnergyUseNominalHP, 1.0f);
}

// Falls back to the listed default and not to 1.0, as do the walking fire rate and the respawn
// animation speed.
float CVarnDef::SafeAirProjFireRate() const {
    return varnSafeDivisor(AirProjFireRate, defaultVarnDef().AirProjFireRate);
}

float CVarnDef::SafeGndProjFireRate() const {
    return varnSafeDivisor(GndProjFireRate, defaultVarnDef().GndProjFireRate);
}

float CVarnDef::SafeRespawnAnimSpeed() const {
    return varnSafeDivisor(RespawnAnimSpeed, defaultVarnDef().RespawnAnimSpeed);
}

// Picks the entry first and tests it afterwards: with the list {2.0, 0.0}, level 5 clamps to the
// second entry, and its 0 becomes 1.0.
float CVarnDef::SafeLvlRespawnTimeMult(int playerLevel) const {
    return varnSafeDivisor(varnLevelValue(LvlRespawnTimeMult, playerLevel), 1.0f);
}

// Running it again changes nothing. The level list keeps its length, so each level still finds its
// own entry.
void CVarnDef::MakeDivisorsSafe() {
    CameraTransitionTimeToAir        = SafeCameraTransitionTimeToAir();
    CameraTransitionTimeToGnd        = SafeCameraTransitionTimeToGnd();
    TransportLinearDampCalcNominalHP = SafeTransportLinearDampCalcNominalHP();
    HealBeamEnergyUseNominalHP       = SafeHealBeamEnergyUseNominalHP();
    HealAreaEnergyUseNominalHP       = SafeHealAreaEnergyUseNominalHP();
    AirProjFireRate                  = SafeAirProjFireRate();
    GndProjFireRate                  = SafeGndProjFireRate();
    RespawnAnimSpeed                 = SafeRespawnAnimSpeed();
    for (float& entry : LvlRespawnTimeMult)
        entry = varnSafeDivisor(entry, 1.0f);
}

// Null and empty are ruled out first, so isSafeMemberPath gets only a string with content.
bool isSafeVarnDefName(const char* name) {
    return name != nullptr && name[0] != '\0' && isSafeMemberPath(name);
}

namespace {

// The index clamped into a list of size (> 0) entries.
size_t clampedIndex(int index, size_t size) {
    // Negative values must be caught before the cast: -1 as a size_t would be huge and would pick
    // the last entry instead of the first.
    if (index <= 0)
        return 0;
    const size_t i = static_cast<size_t>(index);
    return i < size ? i : size - 1;
}

// Level 1 reads entry 0; levels below 1 read it too.
int levelIndex(int playerLevel) {
    // Testing before subtracting also keeps the lowest int from overflowing.
    return playerLevel <= 1 ? 0 : playerLevel - 1;
}

}  // namespace

// With {1.0, 1.5, 2.0}, level 2 gives 1.5 and level 9 gives 2.0.
float varnLevelValue(const std::vector<float>& table, int playerLevel) {
    return table.empty() ? 1.0f : table[clampedIndex(levelIndex(playerLevel), table.size())];
}

int32_t varnLevelValueInt(const std::vector<int32_t>& table, int playerLevel) {
    return table.empty() ? 0 : table[clampedIndex(levelIndex(playerLevel), table.size())];
}

// The slot level is the index itself, without the minus one of the player levels: slot level 1
// reads the second entry.
float varnAbilityScalar(const std::vector<float>& scalars, int slotLevel) {
    return scalars.empty() ? 1.0f : scalars[clampedIndex(slotLevel, scalars.size())];
}

// NaN already fails the comparison with 0; isfinite is there for positive infinity, which would
// turn every quotient into 0. The fallback is returned untested, so callers must pass one above 0.
float varnSafeDivisor(float value, float fallback) {
    return std::isfinite(value) && value > 0.0f ? value : fallback;
}
