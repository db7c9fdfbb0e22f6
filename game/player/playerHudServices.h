#pragma once
// Small services around the player for the HUD, the menus and the input:
//
//   clearArmySaleSymbols    "ArmySale0" .. "ArmySale7" = "0"
//   publishPreGameTimer     "_PreGameTimer" = the pre-game seconds left +
//                           0.5, truncated
//   playNamedSoundAt        plays the named sound at a position
//   clearBuildTabMenus      "clearmenu hudBuildTab<n>.txt" run at once for
//                           tabs 0 to 5
//   announceDesync          once per match: queues "net chat (Detected Desync
//                           f=<tick>)"; `resetDesyncAnnounced` (the match
//                           start) allows the next one
//   hudMenuName             "hudSpectate" while spectating or playing a
//                           replay, "hudChallenge" in game modes 3, 4, 5 and
//                           7, else "hudMain" (mode 6, the win challenge, is
//                           a full match)
//   tutorialActionBit       the bit of a tutorial action keyword at an
//                           argument ("move" 0 .. "recycle" 15,
//                           "lvlability1".."lvlability5" 16..20), 0 for any
//                           other word
//   trimTrailingUnderscore  one trailing "_" removed
//   nextInRotation          the entry at the list's rotation index, which
//                           then advances and wraps after the last entry
//
// The player's own (player.h): `HasGuardianInArmy` (an army slot holds a
// unit type of category Guardian), `CanLevelAbility` (the slot's level is
// below its maximum, and the guardian-upgrade slot only with a guardian in
// the army), `PublishRespawnHud` (while a respawn is pending: for the
// primary craft only, the countdown stands still while the match is not
// running; for the watched player "MyRespawnBarDX" 0..240, "MyRespawnTimer"
// the seconds left "%3.1f" and "MyRespawnHPC" the hull "%5.0f" the
// progress gives), `UnitCarryNotice` (the local player's first carry
// queues "menuCmd UnitCarryStart <slot>" once until the craft carries
// nothing again) and `PublishMaxGuardians` ("R<slot>_MaxGuardians").
//
// The "genMenuFloat loop a b period" command sets the float symbol
// "_menufloat" to a + (b - a) x (t mod period) / period, t the real time in
// seconds; a period of 0 or less, or any other form, does nothing.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CConsoleArgs;

void        clearArmySaleSymbols();
void        clearBuildTabMenus();
void        publishPreGameTimer();
void        playNamedSoundAt(const char* name, const Vec3& position);
void        announceDesync(uint32_t tick);
void        resetDesyncAnnounced();
const char* hudMenuName();
uint32_t    tutorialActionBit(const CConsoleArgs& args, int index);
void        trimTrailingUnderscore(std::string& text);

struct CRotationList {
    std::vector<std::string> entries;
    size_t                   index = 0;
};
const std::string& nextInRotation(CRotationList& list);   // "" for an empty list

// The "_menufloat" value at real time `seconds`; false (nothing to set) for
// a period of 0 or less or a value that is not a number.
bool menuFloatAt(float a, float b, float period, double seconds, float& value);
