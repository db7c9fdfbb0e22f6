// The player's abilities and respawn countdown as the HUD shows them:
// points, levels and maxima, the upgrade and cooldown symbols, and the
// respawn timer.

#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"

namespace {

constexpr float kTicksPerSecond = 60.0f;

// The format must take two integers, the player index first and the ability slot second:
// "Varn%dAB%dCD" with 2 and 3 names the symbol "Varn2AB3CD".
void setAbilitySymbol(const char* format, int index, int ability, const char* text) {
    char name[64];
    std::snprintf(name, sizeof(name), format, index, ability);
    symSet(name, text);
}

void setAbilitySymbolInt(const char* format, int index, int ability, int value) {
    char name[64];
    std::snprintf(name, sizeof(name), format, index, ability);
    symSetInt(name, value);
}

}  // namespace

// Sets the starting points and puts each ability back to level 0 with no cooldown shown.
void CPlayer::InitAbilityHud() {
    abilities.pointsAvailable = def.AbilityPointsStart;
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        // A definition may list fewer than five abilities: the slots past
        // its lists have no name and cannot be levelled.
        const size_t at = static_cast<size_t>(i);
        const char* abilityName = at < def.Abilities.size() ? def.Abilities[at].c_str() : "";
        const int maximum = at < def.AbilitiesMaxLvl.size() ? def.AbilitiesMaxLvl[at] : 0;
        abilities.level[i] = 0;
        abilities.maxLevel[i] = maximum;
        setAbilitySymbol("Varn%dAB%d", index, i, abilityName);
        setAbilitySymbol("Varn%dABLvl%d", index, i, "0");
        setAbilitySymbolInt("Varn%dABMaxLvl%d", index, i, maximum);
        setAbilitySymbol("Varn%dAB%dCD", index, i, "0");
    }
    // Comes last because it compares the levels and maxima that the loop has just set.
    PublishAbilityPoints();
}

// Must run after any change to points, levels or maxima, since the HUD symbols are worked out from
// them here and do not follow by themselves.
void CPlayer::PublishAbilityPoints() {
    const bool mayUpgrade = abilities.pointsAvailable != 0 && !netIsSpectating() && !replayIsPlaying();
    const bool guardianInArmy = HasGuardianInArmy();
    bool anyToSpend = false;
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        const bool belowMax = abilities.level[i] < abilities.maxLevel[i];
        // The flag is inverted: "0" marks an ability that can be upgraded now, "1" one that
        // cannot.
        setAbilitySymbol("Varn%dABUpg%d", index, i, mayUpgrade && belowMax ? "0" : "1");
        // The guardian upgrade slot counts as somewhere to spend a point only while the army holds
        // a guardian.
        if (belowMax && (i != def.AbilityGuardianUpgradeSlot || guardianInArmy))
            anyToSpend = true;
    }
    symSetIndexed("Varn%dHasABPoints", index, abilities.pointsAvailable > 0 && anyToSpend ? "1" : "0");
    PublishMaxGuardians();
}

void CPlayer::AddAbilityPoint() {
    ++abilities.pointsAvailable;
    PublishAbilityPoints();
}

// A zero or negative count is ignored, so this cannot take points away.
void CPlayer::AddAbilityPoints(int n) {
    if (n <= 0)
        return;
    abilities.pointsAvailable += n;
    PublishAbilityPoints();
}

// Spends one point on an ability. Both refusals come before the first change, so a false result
// leaves points and levels as they were.
bool CPlayer::LevelAbility(unsigned ability) {
    if (ability >= static_cast<unsigned>(AbilityState::kAbilities))
        return false;
    const int i = static_cast<int>(ability);
    if (abilities.pointsAvailable <= 0 || abilities.level[i] >= abilities.maxLevel[i])
        return false;
    ++abilities.level[i];
    --abilities.pointsAvailable;
    ++abilities.pointsSpent;
    AwardStatAtCraft(statCounterByName("AbilityPtSpent"));
    // The level symbol is written here because PublishAbilityPoints refreshes only the upgrade
    // flags and point symbols, not the levels.
    setAbilitySymbolInt("Varn%dABLvl%d", index, i, abilities.level[i]);
    PublishAbilityPoints();
    if (IsLocal())
        consoleQueue("varnMenus abilityFocus 0", 0.0f);
    return true;
}

// Returns true while the cooldown runs. A start tick of 0 means that none was started.
bool hudSetAbilityCooldown(int index, int ability, uint32_t startTick, int durationTicks) {
    const uint32_t duration = static_cast<uint32_t>(durationTicks);
    if (startTick == 0 || durationTicks == 0 || stepCounter >= startTick + duration) {
        setAbilitySymbol("Varn%dAB%dCD", index, ability, "0");
        return false;
    }
    setAbilitySymbol("Varn%dAB%dCD", index, ability, "1");
    const float total = static_cast<float>(duration);
    // The early return guarantees at least one tick left, so the unsigned subtraction cannot wrap
    // here. With start 100, duration 180 and the counter at 160, 120 ticks are left and the text
    // reads "2.0".
    const float left = static_cast<float>(startTick + duration - stepCounter);
    char text[32];
    std::snprintf(text, sizeof(text), "%2.1f", static_cast<double>((total / kTicksPerSecond) * (left / total)));
    setAbilitySymbol("Varn%dAB%dCDT", index, ability, text);
    return true;
}

void CPlayer::StartRespawnTimer() {
    respawnSeconds = 0.0f;
    const float t = def.SafeRespawnAnimSpeed() / def.SafeLvlRespawnTimeMult(record.level);
    const float m = doubleRewards() ? 2.0f : 1.0f;
    // A higher speed shortens the wait: a 10-second animation at speed 2 gives 5 seconds, or 300
    // ticks.
    const float speed = (1.0f / totalStats.respawnTimeBonus) * (m * t);
    // A respawn animation that cannot be loaded gives no countdown: the
    // respawn starts and ends now.
    if (const CAnimation* animation = getAnimation(def.RespawnAnimation.c_str()))
        respawnSeconds = animation->duration / speed;
    respawnStartTick = stepCounter;
    // The cast drops any part of a tick: 2.51 seconds is 150.6 ticks and counts as 150.
    respawnEndTick = stepCounter + static_cast<uint32_t>(static_cast<int>(respawnSeconds * kTicksPerSecond));
    // The symbols below carry no player index, so only the watched player may write them; the
    // ticks above are set for every player.
    if (index != watchedPlayer)
        return;
    char text[32];
    std::snprintf(text, sizeof(text), "/%3.1f", static_cast<double>(respawnSeconds));
    symSet("MyRespawnTime", text);
    symSet("MyRespawnTimer", text);
    const float hull = def.HullMaxStrength * record.LevelValue(def.LvlHullStrengthMult);
    std::snprintf(text, sizeof(text), "/%5.0f", static_cast<double>(hull));
    symSet("MyRespawnHP", text);
    symSet("MyRespawnHPC", "0");
    symSet("MyRespawnBarDX", "0");
}
