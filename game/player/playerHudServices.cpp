/*
 * Feeds the HUD and menus, mostly by writing named symbols and sending console lines, with small
 * helpers that choose a menu, step through a list or map an action name to a bit. The CPlayer
 * methods read player and craft state to answer whether an ability can be levelled, publish
 * respawn progress and announce a carry. One-time notices rest on latches: the desync flag holds
 * until it is reset, and the carry flag clears once the craft is seen empty-handed.
 */
#include "game/player/playerHudServices.h"

#include <cmath>
#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/units/unitTypeInfo.h"

namespace {

bool g_desyncAnnounced = false;

// The position in this table is the bit number tutorialActionBit returns, so reordering or
// inserting entries changes the masks: "move" gives 1, "build" at position 5 gives 32. A 32-bit
// mask has room for 32 names.
const char* const kTutorialActions[] = {
    "move",         "aim",          "fire",         "fireGuns",     "transform",    "build",
    "pickup",       "dropunit",     "setorder",     "setorder_cap", "setorder_pat", "setorder_hld",
    "setorder_atk", "setorder_lnk", "earn",         "recycle",      "lvlability1",  "lvlability2",
    "lvlability3",  "lvlability4",  "lvlability5",
};

void genMenuFloat(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(5) || !args.ArgIs(1, "loop")) return;
    float value = 0.0f;
    if (menuFloatAt(args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4), clockRealTotal(), value))
        symSetFloat("_menufloat", value);
}

CConsoleRegistrar genMenuFloatRegistrar("genMenuFloat", genMenuFloat, false,
                                        "genMenuFloat loop <a> <b> <period>: \"_menufloat\" sweeps from a to b");

}  // namespace

void clearArmySaleSymbols() {
    char name[16];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "ArmySale%d", i);
        symSet(name, "0");
    }
}

void clearBuildTabMenus() {
    char line[48];
    for (int tab = 0; tab < 6; ++tab) {
        std::snprintf(line, sizeof line, "clearmenu hudBuildTab%d.txt", tab);
        consoleExecute(line);
    }
}

void publishPreGameTimer() {
    // Adding a half before truncating rounds to the nearest second: 2.4 shows 2, 2.5 shows 3.
    symSetInt("_PreGameTimer", static_cast<int>(preGameSeconds + 0.5f));
}

void playNamedSoundAt(const char* name, const Vec3& position) {
    if (const SoundRef* sound = getSound(name))
        playSound3D(sound, position);
}

void announceDesync(uint32_t tick) {
    if (g_desyncAnnounced) return;
    g_desyncAnnounced = true;
    char line[64];
    std::snprintf(line, sizeof line, "net chat (Detected Desync f=%u)", tick);
    consoleQueue(line);
}

void resetDesyncAnnounced() {
    g_desyncAnnounced = false;
}

// Spectating or replaying takes precedence over the game mode.
const char* hudMenuName() {
    if (netIsSpectating() || replayIsPlaying()) return "hudSpectate";
    switch (GameMode) {
        case 3: case 4: case 5: case 7: return "hudChallenge";
        default: return "hudMain";
    }
}

uint32_t tutorialActionBit(const CConsoleArgs& args, int index) {
    for (size_t bit = 0; bit < sizeof kTutorialActions / sizeof kTutorialActions[0]; ++bit)
        if (args.ArgIs(index, kTutorialActions[bit])) return 1u << bit;
    return 0;
}

// Removes one underscore at most: "ab__" becomes "ab_".
void trimTrailingUnderscore(std::string& text) {
    if (!text.empty() && text.back() == '_') text.pop_back();
}

const std::string& nextInRotation(CRotationList& list) {
    // Static, so the reference returned for an empty list outlives the call.
    static const std::string kNone;
    if (list.entries.empty()) return kNone;
    // The stored index may be past the end if the list has shrunk since the last call.
    if (list.index >= list.entries.size()) list.index = 0;
    const std::string& entry = list.entries[list.index];
    list.index = list.index + 1 >= list.entries.size() ? 0 : list.index + 1;
    return entry;
}

bool menuFloatAt(float a, float b, float period, double seconds, float& value) {
    // Written as a negated comparison so that a NaN period is rejected along with zero and
    // negative ones.
    if (!(period > 0.0f) || !std::isfinite(period)) return false;
    // A sawtooth that jumps back to a at each period: with a=0, b=10, period 4 and seconds 5, the
    // phase is 0.25 and the value 2.5.
    const double phase = std::fmod(seconds, static_cast<double>(period)) / period;
    value = static_cast<float>(a + (b - a) * phase);
    return std::isfinite(value);
}

// ---------------------------------------------------------------------------
// The player's HUD questions and symbols

namespace {

constexpr float kRespawnBarWidth = 240.0f;

}  // namespace

bool CPlayer::HasGuardianInArmy() const {
    for (const int typeId : armySlotTypes) {
        const CUnitTypeInfo* type = unitTypeByIndex(typeId);
        if (type != nullptr && type->category == kUnitCategoryGuardian)
            return true;
    }
    return false;
}

bool CPlayer::CanLevelAbility(int slot) const {
    if (slot < 0 || slot >= AbilityState::kAbilities)
        return false;
    if (abilities.level[slot] >= abilities.maxLevel[slot])
        return false;
    return slot != def.AbilityGuardianUpgradeSlot || HasGuardianInArmy();
}

void CPlayer::PublishRespawnHud(const CVarnTitan* respawning, bool running) {
    // The second craft must leave before the ticks below are shifted, or a pause would move this
    // player's countdown twice.
    if (respawning == nullptr || respawning->IsSecondary() || respawning == secondCraft)
        return;
    if (!running) {
        // The countdown stands still while the match does.
        ++respawnStartTick;
        // Both ends move together, keeping the span unchanged, and this happens before the
        // watched-player test so that unwatched players' countdowns are held too.
        ++respawnEndTick;
    }
    if (index != watchedPlayer)
        return;
    float progress = 1.0f;
    if (stepCounter < respawnEndTick) {
        if (stepCounter < respawnStartTick) {
            progress = 0.0f;
        } else {
            // The divisor is above zero here, because the start is at or before stepCounter and
            // the end is after it.
            progress = static_cast<float>(stepCounter - respawnStartTick) /
                       static_cast<float>(respawnEndTick - respawnStartTick);
            progress = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
        }
    }
    symSetInt("MyRespawnBarDX", static_cast<int>(progress * kRespawnBarWidth));
    char text[32];
    // With start 100, end 400 and stepCounter 250, progress is 0.5: the bar is 120 wide and a
    // 5-second respawn shows 2.5.
    std::snprintf(text, sizeof text, "%3.1f", (1.0f - progress) * respawnSeconds);
    symSet("MyRespawnTimer", text);
    std::snprintf(text, sizeof text, "%5.0f", MaxHull() * progress);
    symSet("MyRespawnHPC", text);
}

void CPlayer::UnitCarryNotice(float) {
    if (!IsLocal() || craft == nullptr)
        return;
    const bool carrying = craft->IsCarrying();
    // One notice per carry: the latch blocks repeats until a call finds the craft carrying
    // nothing.
    if (carryNoticeShown) {
        if (!carrying)
            carryNoticeShown = false;
        return;
    }
    if (!carrying)
        return;
    char line[48];
    std::snprintf(line, sizeof line, "menuCmd UnitCarryStart %d", index);
    consoleQueue(line);
    carryNoticeShown = true;
}
