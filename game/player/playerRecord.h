#pragma once
// A player's match record: stat counters, experience, score and level.
//
// Every player keeps one `CPlayerRecord`. It counts 283 kinds of events,
// each under a fixed id and name (`statCounterName`: 0 "VarnDestroyedAnyUnit"
// to 282 "XPMaker"), turns each counted event into experience and score
// through two default tables (rebuilt by `Start`), and raises the level from
// 1 up to 15 against the threshold table 0, 600, 1350, ... 33750. Every
// threshold is used as float(threshold x `levelExpReqMult`), a multiplier
// the "varn setLevelExpReqMult" sub-command sets and the game reset puts
// back to 1.
//
// Counting one event (`CountStat`):
//   - ids outside 0..282 (-1 and 283 say "no stat"; anything else comes
//     from bad data) count nothing and return 0;
//   - the counter grows by one; experience is the table's default when xp
//     is -1, score likewise; experience is doubled while the match doubles
//     rewards (`doubleRewards`), the score never is;
//   - experience adds to `experience` as an integer and to `experienceF`
//     scaled by the owner's `xpMult` (double-precision product, rounded to
//     float); the level decision compares float(`expBonusMult` x
//     `experienceF`) with the next threshold, and gains at most one level
//     per event however far above it the experience lies;
//   - `levelProgress` is the place between the current level's threshold
//     and the next one (1.0 at level 15, and 1.0 when the two thresholds do
//     not rise, as with a multiplier of 0);
//   - the result flags: 0 nothing counted; bit 1 experience given, bit 0
//     (with bit 1) a level gained, bit 2 score given.
//
// Symbols: "R<i>_Exp", "R<i>_Level" (and "Local_Level" for this client's
// player), "R<i>_Score" and "R<i>_C_<name>" for each counter, <i> the
// record's player index.
//
// Unit categories (0 Infantry ... 8 Guardian) index four stat families:
// kills by the craft (1 + c), kills by the player's units (15 + c), losses
// (34 + c) and builds (52 + c). Flier (9), None (10) and unknown categories
// have no stat of their own in any family: `statForUnitCategory` answers
// -1 for them, which every counting operation ignores.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

constexpr int kStatCount        = 283;   // ids 0..282
constexpr int kStatNone         = 283;   // "no stat", like -1
constexpr int kPlayerMaxLevel   = 15;

// Stat ids named in code.
enum EStatId : int {
    kStatVarnDestroyedAnyUnit = 0,
    kStatUnitDestroyedAnyUnit = 14,
    kStatLostAnyUnit          = 33,
    kStatLostUnit0            = 43,   // 43 + army slot 0..7
    kStatBuiltAnyUnit         = 51,
    kStatBuiltUnit0           = 61,   // 61 + army slot 0..7
    kStatLostVarn             = 73,
    kStatLostVarnInAir        = 74,
    kStatLostVarnOnGround     = 75,
    kStatEarnedCredits        = 82,
    kStatSpentCredits         = 83,
    kStatVarnHPRestore        = 85,
    kStatVarnFuelUsed         = 86,
    kStatVarnFuelRestore      = 87,
    kStatBuiltTanks           = 97,
    kStatBuiltTurrets         = 99,
    kStatBuiltBoosters        = 100,
    kStatQuorvelLevelUp       = 131,
    kStatMineDisarmed         = 133,
    kStatTForm                = 135,
    kStatReclaimU             = 136,
    kStatReclaimAll           = 138,
    kStatMatchmakingWins      = 141,  // "MMWon"
    kStatXPAward              = 281,
    kStatXPMaker              = 282,
};

// The four stat families indexed by unit category: the family's first id
// (category 0).
enum EStatCategoryFamily : int {
    kStatFamilyCraftKills = 1,    // VarnDestroyedInfantry ...
    kStatFamilyUnitKills  = 15,   // UnitDestroyedInfantry ...
    kStatFamilyLosses     = 34,   // LostInfantry ...
    kStatFamilyBuilds     = 52,   // BuiltInfantry ...
};
constexpr int kStatCategories = 9;   // categories 0..8 have a stat in each family

// The family's stat for a unit category: family + category for 0..8, -1
// (no stat) for Flier, None and unknown categories.
int         statForUnitCategory(EStatCategoryFamily family, int category);

// Counter names: id 0..282 -> name (null otherwise); a name compared
// without regard to case -> id (-1 when it names no counter).
const char* statCounterName(int id);
int         statCounterByName(const char* name);

// The default tables (`Start` rebuilds them); ids outside 0..282 give 0.
void        resetStatExpTable();
void        resetStatScoreTable();
int         statDefaultExp(int id);
int         statDefaultScore(int id);

// Level thresholds: the raw table (level 1..15; levels outside clamp) and
// the threshold in use, float(raw x `levelExpReqMult`).
int         levelThresholdRaw(int level);
float       levelThreshold(int level);

void        setLevelExpReqMult(float multiplier);
float       levelExpReqMult();                       // 1 at start

// The match's double-rewards switch (read from "h_game" when a match
// starts; off until then and after the match).
void        setDoubleRewards(bool on);
bool        doubleRewards();

// The owner's outpost multipliers, which the record reads (`xpMult`).
struct SPlayerMultipliers {
    float powerMult     = 1.0f;
    float creditsMult   = 1.0f;
    float buildTimeMult = 1.0f;
    float xpMult        = 1.0f;
};

// `CountStat` result bits.
constexpr int kStatFlagLevelGained = 1;
constexpr int kStatFlagExpGiven    = 2;
constexpr int kStatFlagScoreGiven  = 4;

class CPlayerRecord {
public:
    int                        playerIndex   = -1;        // -1 until started
    const SPlayerMultipliers*  multipliers   = nullptr;   // not owned; none: x 1
    int32_t                    counters[kStatCount] = {};
    int                        experience    = 0;
    float                      experienceF   = 0.0f;      // after xpMult; decides the level
    float                      expBonusMult  = 1.0f;
    int                        score         = 0;
    int                        level         = 1;
    float                      levelProgress = 0.0f;

    // The empty record (what construction gives).
    void        Init();
    // A match record for playerIndex at startLevel (clamped to 1..15), with
    // experience at that level's threshold; publishes every symbol.
    void        Start(int playerIndex, int startLevel, const SPlayerMultipliers* multipliers,
                      float expBonusPercent);

    // One event (score and xp -1: the table's default); result flags above.
    int         CountStat(int id, int score = -1, int xp = -1);
    // n events: the counter grows by n, experience and score are given
    // once; nothing (0) for n 0 or less and for ids outside 0..282.
    int         CountStatN(int id, int n, int score = -1, int xp = -1);

    void        SetExpBonus(float percent);            // expBonusMult = 1 + 0.01 x percent
    // The floating number shown for an event's experience: (2 while rewards
    // are doubled) x xp x `expBonusMult`.
    float       ExpForDisplay(int id, int xp = -1) const;

    // The entry of a per-level table for this record's level (see
    // varnLevelValue, game/player/varnDef.h).
    float       LevelValue(const std::vector<float>& table) const;
    int32_t     LevelValueInt(const std::vector<int32_t>& table) const;

    // {"VarnDestroyedAnyUnit":0,...,"XPMaker":0}: every counter in id
    // order, without spaces.
    void        ToJson(std::string& out) const;

    void        PublishExp() const;
    void        PublishLevel() const;
    void        PublishScore() const;
    void        PublishCounter(int id) const;

private:
    void        UpdateProgress(float effective);
};
