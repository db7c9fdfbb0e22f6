#pragma once
// Craft definitions.
//
// A craft definition is the whole tuning of one kind of transforming craft:
// models, materials, animations, effects and sounds, flight and walking
// handling, fuel, repair, weapons, cameras, abilities and per-level tables.
// Each kind has a text file "data/gameScripts/Varns/<craft>.txt"; `CVarnDef`
// is its in-memory form, a plain record of typed fields, each bound to one
// key of the file. Every player embeds one; the crafts, weapons, abilities
// and the HUD read their tuning from it.
//
// The fields are `BaseName` followed by the list in varnDefFields.inc, in
// that order; each member is named exactly as its key. The constructor gives
// the defaults of that list; keys without a default start at 0.
//
// Loading (`Load`, a name relative to "data/gameScripts/"): the record's
// schema is built (`RegisterFields`), the file is read with the engine's
// property-file reader (keys in any case, "#include" beside the including
// file, platform "if" blocks, lists restarted by each line naming them,
// scalars taking only their first value), then the server's overrides of
// game-data table 0 are applied: row = exact name hash of `BaseName` as
// read, column = exact name hash of each key; a non-empty text sets the
// field as one value token. Loading never resets a field the file does not
// name. A file that cannot be opened returns false and leaves the record as
// it was, overrides included.
//
// Names can come from peers (a craft name in a symbol or a console line), so
// a name that is empty, absolute, holds ".." or holds control characters is
// refused like a missing file (with a report to the console debug log) and
// changes nothing, not even `Name`.
//
// Divisors. Some fields are divided by: a craft file may leave them out, and
// a server override may set them to 0. Users read them only through the
// `Safe...` accessors, which answer the field's default (1.0 when it has
// none) for a value that is not above 0. `Load` also writes those values
// back, so after a load the raw fields are safe as well.
//
// Level tables ("Lvl..." lists) are indexed by the player's level minus one,
// ability scalar lists ("...Scalars") by the level of the slot that drives
// the ability; both clamp to the last entry. An empty float list answers
// 1.0, an empty int list 0. Every user (the player record's level values
// too) goes through the functions below.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/util/tavoProperty.h"

constexpr const char* kVarnDefFolder     = "data/gameScripts/";   // Load's names are relative to it
constexpr int         kVarnDefFieldCount = 497;                   // BaseName and the listed keys

class CVarnDef {
public:
    std::string BaseName;   // the definition's own name; its exact hash keys the overrides

#define VARN_INT(key, def)              int32_t key = def;
#define VARN_FLOAT(key, def)            float key = def;
#define VARN_STRING(key, def)           std::string key = def;
#define VARN_HASH(key)                  uint32_t key = 0;
#define VARN_HASH_NOCASE(key)           uint32_t key = 0;
#define VARN_VEC3(key, x, y, z)         Vec3 key = {x, y, z};
#define VARN_VEC4(key, x, y, z, w)      Color key = {x, y, z, w};
#define VARN_BOOL(key)                  bool key = false;
#define VARN_STRING_LIST(key)           std::vector<std::string> key;
#define VARN_HASH_LIST(key)             std::vector<uint32_t> key;
#define VARN_FLOAT_LIST(key)            std::vector<float> key;
#define VARN_INT_LIST(key)              std::vector<int32_t> key;
#define VARN_TICKS(key, def)            int32_t key = def;
#include "game/player/varnDefFields.inc"

    // Appends one descriptor per field (BaseName first, then the list in
    // order) bound to this record's members, with the exact hash of its key,
    // and adds each key to the keyword table with its descriptor's index.
    void                RegisterFields(CPropertyTable& table, CKeywordTable& keywords);

    // Loads kVarnDefFolder + name ("Varns/FighterA.txt") and applies the
    // overrides. False when the name is refused or the file cannot be opened.
    bool                Load(const char* name);
    const std::string&  Name() const                            { return name_; }

    // Divisors: the field, or its default (1.0 without one) when it is not
    // above 0 (or not a number).
    float               SafeCameraTransitionTimeToAir() const;         // the camera blend to the flying offsets
    float               SafeCameraTransitionTimeToGnd() const;         // the camera blend to the walking offsets
    float               SafeTransportLinearDampCalcNominalHP() const;  // the carry damping
    float               SafeHealBeamEnergyUseNominalHP() const;        // the heal beam's energy
    float               SafeHealAreaEnergyUseNominalHP() const;        // the heal area's energy
    float               SafeAirProjFireRate() const;                   // cooldown and damage per shot, flying
    float               SafeGndProjFireRate() const;                   // cooldown and damage per shot, walking
    float               SafeRespawnAnimSpeed() const;                  // divides the respawn time
    float               SafeLvlRespawnTimeMult(int playerLevel) const; // divides the respawn time

    // Writes the safe values of the divisor fields (the list's entries too)
    // back into the record. `Load` runs it after the overrides.
    void                MakeDivisorsSafe();

private:
    std::string         name_;   // the name given to the last Load
};

// A relative data file name that may be loaded: not empty, not absolute, no
// "..", no control characters.
bool        isSafeVarnDefName(const char* name);

// Level tables: the entry at playerLevel - 1, clamped to the table; empty
// tables answer 1.0 (float) or 0 (int).
float       varnLevelValue(const std::vector<float>& table, int playerLevel);
int32_t     varnLevelValueInt(const std::vector<int32_t>& table, int playerLevel);

// Ability scalar lists: the entry at the driving slot's level, clamped to
// the list; an empty list answers 1.0.
float       varnAbilityScalar(const std::vector<float>& scalars, int slotLevel);

// A divisor read from data: value when it is a number above 0, else the
// fallback.
float       varnSafeDivisor(float value, float fallback);
