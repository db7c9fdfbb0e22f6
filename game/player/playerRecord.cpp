/*
 * Tallies a player's events and turns them into experience, score and level, mirroring each result
 * into named symbols. Start comes first, because it sets the player index those symbol names are
 * built from. After that CountStat does the work: it bumps the counter, resolves the rewards,
 * applies the multipliers and checks for a level; CountStatN goes through it too. The reward
 * tables, the threshold multiplier and the double-rewards switch are shared by all records, while
 * counters and totals belong to each one.
 */
#include "game/player/playerRecord.h"

#include <strings.h>

#include <array>
#include <cstdio>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/player/varnDef.h"

namespace {

// A name's position is its stat id, so inserting or reordering entries shifts the meaning of the
// ids in the tables below and in EStatId. An extra name fails to compile, but a missing one leaves
// a null pointer at the end, which statCounterByName would hand to strcasecmp.
const char* const kStatNames[kStatCount] = {
    "VarnDestroyedAnyUnit", "VarnDestroyedInfantry", "VarnDestroyedCombat", "VarnDestroyedSupport",
    "VarnDestroyedSpecial", "VarnDestroyedEnvironmental", "VarnDestroyedCreep",
    "VarnDestroyedSurvivalUnit", "VarnDestroyedMine", "VarnDestroyedGuardian",
    "VarnDestroyedEnemyVarn", "VarnDestroyedEnemyVarnInAir", "VarnDestroyedEnemyVarnOnGround",
    "TeamDestroyedEnemyBase", "UnitDestroyedAnyUnit", "UnitDestroyedInfantry",
    "UnitDestroyedCombat", "UnitDestroyedSupport", "UnitDestroyedSpecial",
    "UnitDestroyedEnvironmental", "UnitDestroyedCreep", "UnitDestroyedSurvivalUnit",
    "UnitDestroyedMine", "UnitDestroyedGuardian", "VarnAirShotFired", "GrdAirShots",
    "VarnAirShotHitEnemyVarn", "VarnKillMissile", "VarnGroundShotFired", "GrdGndShots",
    "VarnGroundShotHitEnemyUnit", "VarnShotsDeflectedByShield", "VarnKUnitAssist", "LostAnyUnit",
    "LostInfantry", "LostCombat", "LostSupport", "LostSpecial", "LostEnvironmental", "LostCreep",
    "LostSurvivalUnit", "LostMine", "LostGuardian", "LostUnit0", "LostUnit1", "LostUnit2",
    "LostUnit3", "LostUnit4", "LostUnit5", "LostUnit6", "LostUnit7", "BuiltAnyUnit",
    "BuiltInfantry", "BuiltCombat", "BuiltSupport", "BuiltSpecial", "BuiltEnvironmental",
    "BuiltCreep", "BuiltSurvivalUnit", "BuiltMine", "BuildGuardian", "BuiltUnit0", "BuiltUnit1",
    "BuiltUnit2", "BuiltUnit3", "BuiltUnit4", "BuiltUnit5", "BuiltUnit6", "BuiltUnit7",
    "CapturedOutpost", "ReCapturedOutpost", "HeldOutpost", "LostOutpost", "LostVarn",
    "LostVarnInAir", "LostVarnOnGround", "TeamDestroyedAnyUnit", "QVD_QV", "QVD_AIQV", "QVD_Mine",
    "QVD_Unit", "QVD_Sui", "EarnedCredits", "SpentCredits", "GameLength", "VarnHPRestore",
    "VarnFuelUsed", "VarnFuelRestore", "VarnDamageDealt", "QVDmgToFort", "QVDmgToFortSld",
    "QVDmgToFortKB", "HealSeconds", "AbductSeconds", "AbductUnit", "KillTanks", "KillTanksWA",
    "BuiltTanks", "KillTurrets", "BuiltTurrets", "BuiltBoosters", "KillAAs", "KillMMs",
    "KillVaults", "MissileKillQV", "RocketKills", "BombKills", "BombTurretKills", "MineKills",
    "BoomerKills", "GrinderKills", "ArtilleryKills", "BomberMeleeKills", "StrikerSwordKills",
    "StrikerSwordKillsQV", "KillAIQV", "KillHmQV", "KillHmQVEarly", "KillHmQVInj", "KillHmQVInt",
    "KillHmQVDev", "KillHmQVHC", "KillQVWa2g", "KillQVWg2a", "KillQVA2A", "KillAIQVA2A",
    "KillHmQVA2A", "KillAIQVWC", "KillHmQVWC", "KillCreep", "KillCreepWA", "QuorvelLevelUp",
    "AbilityPtSpent", "MineDisarmed", "OspreyMD", "TForm", "ReclaimU", "ReclaimQV", "ReclaimAll",
    "Socialite", "MMPlay", "MMWon", "MatchWon", "MatchLost", "OnlineMatch", "OfflineMatch",
    "OnlineMatchWon", "OfflineMatchWon", "OnWonCB", "OffWonCB", "OnWonBD", "OffWonBD",
    "PlayerHandicap", "OTMatch", "HumanPlayers", "FastDestroy", "BuzzerWin", "WnrNoFD",
    "UseFighterA", "UseChopper", "UseSaucer", "UseFighterNeo", "UseStealth", "UseOsprey",
    "UseWarthog", "Skin", "SkinT", "SkinA", "Val3", "CTFScr", "CTFRet", "CTFFSD", "PlayTutorial",
    "PlaySurvival", "PlayCoop", "PlayCTF", "PlayPvP", "PlayCapC", "PlayDesC", "PlayMovC",
    "PlayWinC", "PlayBldC", "PlayAnyC", "max_PLvl", "seq_OnlineWin", "MVPSurv4", "MVPCtf3",
    "MVPCoop3", "MVPPvp3", "Cakes", "PPlay2v2m", "PPlay3v3m", "AllDead2v2m", "AllDead3v3m", "SvsJ1",
    "SvsJ2", "min_CapT0", "min_CapT1", "min_CapT2", "min_CapT3", "min_CapT0m", "min_CapT1m",
    "min_CapT2m", "min_CapT3m", "CapC0", "CapC1", "CapC2", "CapC3", "min_DesT0", "min_DesT1",
    "min_DesT2", "min_DesT3", "min_DesT4", "min_DesT5", "min_DesT0m", "min_DesT1m", "min_DesT2m",
    "min_DesT3m", "min_DesT4m", "min_DesT5m", "DesC0", "DesC1", "DesC2", "DesC3", "DesC4", "DesC5",
    "min_MovT0", "min_MovT1", "min_MovT2", "min_MovT3", "min_MovT0m", "min_MovT1m", "min_MovT2m",
    "min_MovT3m", "MovC0", "MovC1", "MovC2", "MovC3", "min_BldT0", "min_BldT1", "min_BldT2",
    "min_BldT3", "min_BldT0m", "min_BldT1m", "min_BldT2m", "min_BldT3m", "BldC0", "BldC1", "BldC2",
    "BldC3", "min_WinT0", "min_WinT1", "min_WinT2", "min_WinT3", "min_WinT0m", "min_WinT1m",
    "min_WinT2m", "min_WinT3m", "WinC0", "WinC1", "WinC2", "WinC3", "max_ChalStars", "max_Wave0",
    "max_Wave1", "max_Wave2", "max_Wave3", "max_InfWave0", "max_InfWave1", "max_InfWave2",
    "max_InfWave3", "max_TeamStyle", "max_TeamTroll", "max_TeamSwifter", "max_TeamFoodP",
    "max_TeamHSpirit", "max_Style", "max_Troll", "max_Swifter", "max_FoodP", "max_HSpirit",
    "XPAward", "XPMaker",
};

// Entry i is the total experience at which level i + 1 begins, not the cost of that level: level 4
// begins at 2400 and level 5 at 3750, so the step is 1350. The values have to keep rising for
// levelProgress to mean anything.
constexpr int kLevelThresholds[kPlayerMaxLevel] = {
    0, 600, 1350, 2400, 3750, 5400, 7350, 9600, 12150, 15000, 18150, 21600, 25350, 29400, 33750,
};

struct SStatValue {
    int id;
    int value;
};

// Ids not listed earn 0. The two tables differ in coverage: id 1 gives 30 experience and no score,
// while id 0 gives 10 score and no experience. The ids index the arrays unchecked, so they must
// stay below kStatCount.
constexpr SStatValue kDefaultExp[] = {
    {1, 30},  {2, 50},  {3, 70},  {4, 100}, {6, 20},  {7, 20},   {8, 10},   {10, 100},
    {13, 800}, {15, 30}, {16, 50}, {17, 70}, {18, 100}, {20, 20}, {21, 20}, {22, 10},
    {27, 8},  {69, 250}, {70, 100}, {71, 10}, {92, 8}, {93, 5},  {94, 10},  {134, 25},
};

// Negative entries are penalties, and the score has no floor: losing a unit (id 33) as the first
// event leaves it at -5.
constexpr SStatValue kDefaultScore[] = {
    {0, 10},  {10, 50}, {13, 500}, {14, 5}, {26, 1},  {27, 5},   {30, 1},
    {31, 1},  {33, -5}, {69, 20},  {70, 10}, {72, -10}, {73, -10},
};

// Start rebuilds the two tables but leaves expReqMult and doubleRewards as they were set.
struct SRecordGlobals {
    std::array<int, kStatCount> expTable{};
    std::array<int, kStatCount> scoreTable{};
    float                       expReqMult    = 1.0f;
    bool                        doubleRewards = false;
};

void fillExpTable(std::array<int, kStatCount>& table) {
    table.fill(0);
    for (const SStatValue& e : kDefaultExp) table[e.id] = e.value;
}

void fillScoreTable(std::array<int, kStatCount>& table) {
    table.fill(0);
    for (const SStatValue& e : kDefaultScore) table[e.id] = e.value;
}

// Built on first use, so the tables are already filled for a caller that runs before any Start,
// even during static initialization.
SRecordGlobals& globals() {
    static SRecordGlobals g = [] {
        SRecordGlobals fresh;
        fillExpTable(fresh.expTable);
        fillScoreTable(fresh.scoreTable);
        return fresh;
    }();
    return g;
}

// kStatNone equals kStatCount, so it fails this test just as -1 does.
bool isStatId(int id) { return id >= 0 && id < kStatCount; }

int clampLevel(int level) {
    return level < 1 ? 1 : level > kPlayerMaxLevel ? kPlayerMaxLevel : level;
}

// Player 2 with suffix "C_MMWon" sets "R2_C_MMWon".
void setRecordSymbol(int playerIndex, const char* suffix, int value) {
    char name[96];
    std::snprintf(name, sizeof name, "R%d_%s", playerIndex, suffix);
    symSetInt(name, value);
}

}  // namespace

int statForUnitCategory(EStatCategoryFamily family, int category) {
    // Losses with category 2 give 34 + 2 = 36, LostSupport. Without the bound, category 9 would
    // give 43 and count as LostUnit0, a different stat.
    return category >= 0 && category < kStatCategories ? static_cast<int>(family) + category : -1;
}

const char* statCounterName(int id) {
    return isStatId(id) ? kStatNames[id] : nullptr;
}

int statCounterByName(const char* name) {
    if (name == nullptr) return -1;
    for (int id = 0; id < kStatCount; ++id)
        if (strcasecmp(kStatNames[id], name) == 0) return id;
    return -1;
}

void resetStatExpTable()   { fillExpTable(globals().expTable); }
void resetStatScoreTable() { fillScoreTable(globals().scoreTable); }

int statDefaultExp(int id)   { return isStatId(id) ? globals().expTable[id] : 0; }
int statDefaultScore(int id) { return isStatId(id) ? globals().scoreTable[id] : 0; }

int levelThresholdRaw(int level) { return kLevelThresholds[clampLevel(level) - 1]; }

float levelThreshold(int level) {
    return static_cast<float>(static_cast<double>(levelThresholdRaw(level)) *
                              static_cast<double>(globals().expReqMult));
}

// Takes effect at the next event that gives experience; levels and progress already held are not
// recomputed here.
void  setLevelExpReqMult(float multiplier) { globals().expReqMult = multiplier; }
float levelExpReqMult()                    { return globals().expReqMult; }

void setDoubleRewards(bool on) { globals().doubleRewards = on; }
bool doubleRewards()           { return globals().doubleRewards; }

void CPlayerRecord::Init() {
    *this = CPlayerRecord();
}

void CPlayerRecord::Start(int index, int startLevel, const SPlayerMultipliers* group, float expBonusPercent) {
    // The tables are shared, so starting one record resets them for the others as well.
    resetStatExpTable();
    resetStatScoreTable();
    playerIndex = index;
    // Only the pointer is kept and it is read at each event that gives experience: the group must
    // outlive its use here, and a changed xpMult applies from the next such event.
    multipliers = group;
    for (int32_t& c : counters) c = 0;
    level       = clampLevel(startLevel);
    // Needs the clamped level from the line above. With a multiplier of 0.25, level 3 starts at
    // 337.5, and the integer copy below truncates to 337.
    experienceF = levelThreshold(level);
    experience  = static_cast<int>(experienceF);
    SetExpBonus(expBonusPercent);
    score         = 0;
    levelProgress = 0.0f;
    PublishExp();
    PublishScore();
    PublishLevel();
    // Publishing the zeros overwrites counter values an earlier match left under the same index.
    for (int id = 0; id < kStatCount; ++id) PublishCounter(id);
}

// With rewards doubled and an xpMult of 1.5, id 1 at its defaults takes 30 to 60, adds 60 to
// experience and 90 to experienceF, and returns kStatFlagExpGiven alone because its score is 0.
int CPlayerRecord::CountStat(int id, int scoreGiven, int xp) {
    if (!isStatId(id)) return 0;
    ++counters[id];
    PublishCounter(id);

    // Because -1 asks for the default, an explicit reward of -1 cannot be given; pass 0 to count
    // an event without a reward.
    if (xp == -1) xp = statDefaultExp(id);
    if (scoreGiven == -1) scoreGiven = statDefaultScore(id);
    // Has to follow the default lookup, since a doubled -1 would be -2 and no longer be
    // recognised.
    if (doubleRewards()) xp *= 2;

    int flags = 0;
    if (xp != 0) {
        const float xpMult = multipliers != nullptr ? multipliers->xpMult : 1.0f;
        experience += xp;
        experienceF = static_cast<float>(static_cast<double>(experienceF) +
                                         static_cast<double>(xpMult) * static_cast<double>(xp));
        PublishExp();
        flags = kStatFlagExpGiven;
        // The bonus scales the whole of experienceF, including the amount Start put there, not
        // just this event's gain.
        const float effective =
            static_cast<float>(static_cast<double>(expBonusMult) * static_cast<double>(experienceF));
        // The level cap matters because levelThreshold(16) clamps to level 15's value, so the
        // comparison would succeed and push the level past the table. An effective 1400 at level 1
        // gives level 2 now and level 3 at the next event with experience. Nothing here lowers a
        // level.
        if (level < kPlayerMaxLevel && effective >= levelThreshold(level + 1)) {
            ++level;
            PublishLevel();
            flags |= kStatFlagLevelGained;
        }
        // Runs after the level step so that progress is measured within the new level.
        UpdateProgress(effective);
    }
    if (scoreGiven != 0) {
        score += scoreGiven;
        PublishScore();
        flags |= kStatFlagScoreGiven;
    }
    return flags;
}

int CPlayerRecord::CountStatN(int id, int n, int scoreGiven, int xp) {
    if (!isStatId(id) || n <= 0) return 0;
    // CountStat adds the last one and publishes the sum: n = 50 adds 49 here and 1 there, with a
    // single reward.
    counters[id] += n - 1;
    return CountStat(id, scoreGiven, xp);
}

// Replaces the former bonus rather than adding to it: 20 percent gives 1.2.
void CPlayerRecord::SetExpBonus(float percent) {
    expBonusMult = static_cast<float>(1.0 + 0.01 * static_cast<double>(percent));
}

// Leaves out xpMult, so the number shown can differ from what experienceF gains. Id 13 with
// doubled rewards and a 25 percent bonus shows 2 x 800 x 1.25 = 2000.
float CPlayerRecord::ExpForDisplay(int id, int xp) const {
    if (xp == -1) xp = statDefaultExp(id);
    const int factor = doubleRewards() ? 2 : 1;
    return static_cast<float>(factor * xp) * expBonusMult;
}

float CPlayerRecord::LevelValue(const std::vector<float>& table) const {
    return varnLevelValue(table, level);
}

int32_t CPlayerRecord::LevelValueInt(const std::vector<int32_t>& table) const {
    return varnLevelValueInt(table, level);
}

void CPlayerRecord::ToJson(std::string& out) const {
    out.clear();
    out.reserve(kStatCount * 24);
    out += '{';
    char value[16];
    for (int id = 0; id < kStatCount; ++id) {
        if (id != 0) out += ',';
        out += '"';
        // Written without escaping, which holds as long as the names contain only letters, digits
        // and underscores.
        out += kStatNames[id];
        out += "\":";
        // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so it
        // fits.
        std::snprintf(value, sizeof value, "%d", counters[id]);
        out += value;
    }
    out += '}';
}

// Publishes the integer total, which does not include xpMult; the level is decided by experienceF.
void CPlayerRecord::PublishExp() const   { setRecordSymbol(playerIndex, "Exp", experience); }
void CPlayerRecord::PublishScore() const { setRecordSymbol(playerIndex, "Score", score); }

void CPlayerRecord::PublishLevel() const {
    setRecordSymbol(playerIndex, "Level", level);
    if (playerIndex == netLocalPlayerIndex()) symSetInt("Local_Level", level);
}

void CPlayerRecord::PublishCounter(int id) const {
    if (!isStatId(id)) return;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "C_%s", kStatNames[id]);
    setRecordSymbol(playerIndex, suffix, counters[id]);
}

void CPlayerRecord::UpdateProgress(float effective) {
    if (level >= kPlayerMaxLevel) {
        levelProgress = 1.0f;
        return;
    }
    // At level 2 an effective 900 gives (900 - 600) / 750 = 0.4. The result is not clamped: 1400
    // at level 2 gives about 1.07, until a later event raises the level.
    const float low  = levelThreshold(level);
    const float span = levelThreshold(level + 1) - low;
    // Thresholds that do not rise (a multiplier of 0 or less): the next
    // level is as good as reached.
    levelProgress = span > 0.0f ? (effective - low) / span : 1.0f;
}
