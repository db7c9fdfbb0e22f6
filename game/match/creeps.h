#pragma once
// Creeps and survival waves.
//
// Creeps are the infantry a side's fortress sends out by itself. They are
// spawned through console lines ("spawn ...", queued with no delay) so that
// level scripts, state controllers and the "varn" command can all drive
// them, and they grow stronger with the match's quarter: the creep name is
// taken from a four-entry table indexed by `currentQuarter()` - 1 clamped
// to 0..3 ("InfantryCreep" .. "InfantryCreepL3"); type 1 selects the second
// table. A creep faces the origin: its heading is `vec3HeadingDegrees` of
// the negated position. The line carries only numbers and names of our own
// tables, never caller text, and is at most 255 characters.
//
// Survival waves are configured per wave slot (0..15) by symbols the
// survival scripts set:
//   "CSWaveProgT%d"  progression text of the slot (empty: slot not used)
//   "CSWaveUnitT%d"  unit name of the slot for the wave (output)
//   "CSWaveMaxT%d"   unit count of the slot for the wave (output)
//   "CSWaveSizeT%d"  size factor of the slot (input to the total)
//   "CSWave"         the current wave number (0 when unset)
//   "S_DCount_ForInf", "S_Total"  the total of every slot (output)
// A progression text is a list of options read in order, later ones
// overriding earlier ones:
//   /unit name            appends to the unit list ("NA" appends "")
//   /useUnit k            unit := list[k]
//   /unitWaveMod m        unit := list[(wave - 1) mod m]
//   /unitWaveSubMod s m   unit := list[(wave - s - 1) mod m]
//   /unitWaveSubDiv s d   unit := list[(wave - s) / d]
//   /waveMinMaxDiv lo hi d       count := wave / d clamped to lo..hi
//   /waveMinMaxSubDiv lo hi s d  count := (wave - s) / d clamped to lo..hi
//   /waveNum n            count := n
//   /stopAfterWave w      wave > w: count := 0 and stop
//   /ignoreBeforeWave w   wave < w: count := 0 and stop
//   /onExactWaves v ...   numbers and ">n" tokens; the slot plays only when
//                         the wave equals a number or exceeds an n; else
//                         count := 0 and stop
//   /neverOnWaves v ...   numbers; the wave equals one: count := 0 and stop
// Integer division and remainder truncate toward zero. A unit index
// outside the list (negative included) gives an empty unit name. A divisor
// or modulus of 0 or less is reported as a bad argument and that option is
// skipped; unknown options (and options missing their values) are
// reported as unknown arguments and skipped; the rest of the text applies.
//
// Fortress triggers: "SpawnCreepBegin"/"SpawnCreepEnd" go to the state
// controller of the slot's team's fortress (`fortressOfTeam`, the first
// fortress of the list with that team) with `CPhysObj::Trigger`; a fortress
// without a controller ignores them.
//
// Survival block check: in Survival only, every unit of unit lists 1..7
// (list 0 is not visited) gets its age boost (`CUnit::AgeBoost`, unit.h)
// with the time in ticks (seconds x 60, truncated).
//
// Main thread only.

class CPhysObj;
struct Vec3;

constexpr int kWaveSlotCount     = 16;
constexpr int kCreepLineCapacity = 256;      // the line and its terminator

// The creep name of the current quarter; type 1 selects the second table.
const char* creepNameForQuarter(int quarter, int type);

// Queue one creep for an existing player slot; false (nothing queued) when
// the slot does not exist or the position is not finite.
bool spawnCreep(int slot, const Vec3& position, int type);
// Queue one creep at a placed object for its team; false when there is no
// target or its team is not a valid player index.
bool genCreep(CPhysObj* target);
// Fire "SpawnCreepBegin" / "SpawnCreepEnd" on the slot's fortress; the
// trigger's answer, false when the slot does not exist or its team has no
// fortress (or the fortress no controller).
bool spawnCreepBegin(int slot);
bool spawnCreepEnd(int slot);

// Sets "CSWaveUnitT<slot>" / "CSWaveMaxT<slot>" from a progression text.
// A slot outside 0..15 is ignored.
void computeWaveSlot(const char* text, int slot, int wave);
// computeWaveSlot for slots 0..15 with their "CSWaveProgT%d" texts.
void computeWave(int wave);
// computeWave for every wave from..to inclusive. The range comes from
// scripts, so it is held to the last kMaxWaveRange waves (reported): a
// range of billions of waves would stall the game, and no wave setting
// reaches back that far.
constexpr int kMaxWaveRange = 1000;
void computeWaveRange(int from, int to);
// Sums "CSWaveMaxT%d" x "CSWaveSizeT%d" over the slots where both exist;
// sets "S_DCount_ForInf" and "S_Total" ("/%d"); returns the total.
int  computeWaveTotal();
// The value of "CSWave" as a number (0 when unset); defined with the match
// accessors (gameValidation.h) and declared here for the wave's users.
int  survivalWave();
// In Survival: every unit of lists 1..7 runs its block check with
// seconds x 60 ticks. Returns the number of units visited.
int  survivalBlockCheck(float seconds);
