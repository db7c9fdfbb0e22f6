#pragma once
// The "loadout" console command: the customise menus' access to the stored
// loadouts (game/player/loadout.h), the craft level and the part points.
//
//   loadout storePerQVLoadout        a loadout made from the local symbols
//                                    alone (a missing symbol gives an empty
//                                    field) is stored
//   loadout loadPerQVLoadout         the stored loadout of "VarnLocal" (or
//                                    that craft's defaults) goes to the
//                                    local symbols; then the variant memory
//   loadout customizeInit            the same, and the craft unlock named
//                                    "VarnLocal" runs its exec scripts, then
//                                    the class-unlocked flag, then the
//                                    variant memory
//   loadout customizeInitNoExec      the same without the exec scripts
//   loadout quorvelLvlProgress       the craft level progress (below)
//   loadout partPointsUpdate         "Part<n>LocalPnts" for the eight parts
//                                    and "VarnLocal_PointsAlloc" = "sum/budget"
//   loadout partPointsSelectSetup n  "VarnLocal_PartMaxPoints" = the budget
//                                    less the points of the seven other
//                                    slots (n 1..8)
//   loadout getUnitNameSyms n        the display names of the unit type of
//                                    "ArmySlot<n>Custom0" and of the pilot
//                                    "PilotLocal", each split at its first
//                                    blank into "_UNameP_<n>"/"_UName_<n>"
//                                    and "_PNameP_<n>"/"_PName_<n>"
//   loadout onLogout                 the store is emptied
//
// Sub-commands compare without case; unknown ones and those with too few
// arguments do nothing.
//
// Variant memory: the symbol "_LR_" + the base craft name (the name cut at
// its last "_") is set to the value of "VarnLocal", so the menus can go
// back to the last variant chosen for a craft. The value is set directly:
// craft names come from stored loadouts the backend fills and are never
// made part of a console line.
//
// Class-unlocked flag: "VarnLocal_ClassUnlocked" is "1" when the craft
// unlock (kind 2) of the base name is owned or is the last dropped variant,
// "0" otherwise, and left alone when there is no such unlock.
//
// Craft level: the experience is the online inventory's value for the base
// craft name. Levels go from 1 to 10 by the steps 196, 780, 960, 1980, 2420,
// 2640, 3888, 4176 and 4320; the progress is the experience past the level's
// start over its step (0 at level 10). "VarnLocal_Level" gets the level and
// the float symbol "_menufloat" the progress x 2 - 1. A part's points are
// the "partPoints" of the unlock of its name (0 for none); the budget is
// 45 + 5 x level.
//
// The command registers itself once, before the program's entry point.
//
// Main thread only.

#include <functional>

class CConsoleArgs;
class CBaseObject;

constexpr int kCraftMaxLevel = 10;

void loadoutCommand(CConsoleArgs& args, CBaseObject* target);
bool loadoutCommandRegistered();

// The level (1..10) for an amount of craft experience and the progress
// through it (0..1).
int  craftLevelForExperience(int experience, float& progress);
// Publishes the level progress of the craft in "VarnLocal"; returns the level.
int  publishCraftLevelProgress();
int  craftPartPointBudget(int level);

// Tests: where the craft experience comes from (null: the online inventory).
void setCraftExperienceSourceForTest(std::function<int(const char* baseName)> source);
