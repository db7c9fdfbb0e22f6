#pragma once
// The in-match HUD that the game object and the match call.
//
//   (the minimap and the game's HUD draw functions: minimap.h; the overlay
//   pass after the menus: hudOverlays.h)
//   teamColorFor           the colour name of a player slot: the value of
//                          "TC<n>" of its side. In Survival the players
//                          take "TC0" and the horde (above 5) "TC1"; in a
//                          two-sides session (flag 0x08) slots above 5 have
//                          none and the others go by parity; otherwise an
//                          index outside 0..7 has none when `emptyOutside`,
//                          else takes "TC0"; slots 6 and 7 have none
//   initTeamColorTable     the RGBA colours of teams 0-5, from the first
//                          letter of "TC<n>": 'R' 0xbf3e30ff, 'G'
//                          0x4abe3bff, 'Y' 0xb68838ff, any other (or none)
//                          0x3e5ea4ff; the enemy colour 0xbf3e30ff and
//                          white as the own colour. Built on first use and
//                          again after `teamColorTableInvalidate` (the
//                          event feed's clearing at the end of a match)
//   teamColorRGBA          (team, victim side) while spectating or
//                          replaying: the team's entry on the victim side,
//                          else the other team's (1 for team 0, 0 for any
//                          other); a team outside 0-5 has the enemy colour.
//                          A player sees its own side (its slot's parity)
//                          white as the victim and the enemy colour as the
//                          attacker, the other side the other way round
//   spectatorKeysUpdate    each drawn frame while spectating or replaying:
//                          the keys of slot 0 (and the pad's sticks) as
//                          camera and HUD commands. While held, the move
//                          keys scroll ("camera specScroll" by 0.4), each
//                          of them; holding "Close Zoom" while the camera
//                          follows one player (no manual, no team camera)
//                          hides "hudSpectate" until it is let go; then the
//                          first pressed of SpecP1-6 ("camera watch 0-5"),
//                          SpecT1/2 ("camera teamMode 0/1"), SpecNext,
//                          SpecNearAlly, SpecNearEnemy ("camera watch
//                          next/nearestAlly/nearestEnemy"), SpecPause (the
//                          connection's spectator pause) and "Toggle Game
//                          UI" (`hudSwitchMenu`) acts, and only that one
//   hudSelectForPlayer    (slot) the HUD follows another player: "TeamColor"
//                          of the slot; the own and other index (0 and 1
//                          while spectating or replaying, else the slot and
//                          the other parity) as "VarnIndex",
//                          "VarnIndexOther" and their colours
//                          "TC_LocalPlayer", "TC_LocalPlayersEnemy"; the
//                          horde's "TC_SurvivalHorde"; "TeamColor0" to
//                          "TeamColor5"; the three HUD menus cleared,
//                          players without a craft dropped, and the menu
//                          `hudMenuName` gives loaded
//   hudShowBuildTabs       (slot, previous slot) the build-tab menus
//                          cleared, then for every queued build of the
//                          slot's player, in queue order, its tab symbols
//                          ("_BT_Name<t>", "_BT_Time<t>", "_BT_Prog<t>",
//                          "_BT_Wait<t>" "1", "TeamColor", "VarnIndex",
//                          "_BTYPos" 215 (Survival 260) + 90 per earlier
//                          tab, "_BTXPos" -8, "_BTSlideOut" "0") and its
//                          menu "hudBuildTab<t>.txt" loaded; then the held
//                          unit's status ("checkvarn <slot> carryunit",
//                          "_PTagInd", the "FHeldUnitStatus" child shown
//                          while the craft carries). Nothing past the
//                          clearing for a slot without a player. Built
//                          with the build queue (game/player/playerBuild.cpp)
//   hudSwitchMenu          the HUD on or off ("Toggle Game UI"): the menu
//                          `hudMenuName` gives cleared with the build tabs
//                          when it is loaded, else loaded with the watched
//                          player's build tabs
//   hudWidgetReset         the HUD widgets back to their start (a match
//                          ends): the spectator's kept keys, so that the
//                          next match neither takes a key held now as held
//                          before nor keeps "hudSpectate" hidden for a
//                          "Close Zoom" of this one
//   (the collection screen's start: `collectionInitSyms`, collection.h;
//   which menu is current, the slow connection and the store tiles'
//   symbols: lobbyFrame.h)
//
// The HUD menus are data ("data/menus/hudMain.txt" and the others); the
// HUD's drawn items are minimap.h's and hudOverlays.h's.
//
// Main thread only.

#include <string>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoMath.h"

void teamColorFor(std::string& out, int index, bool emptyOutside);
constexpr int kTeamColorEntries = 6;
void  initTeamColorTable();
void  teamColorTableInvalidate();
Color teamColorRGBA(int team, bool victimSide);
void spectatorKeysUpdate();

void hudSelectForPlayer(int slot);
void hudShowBuildTabs(int slot, int previousSlot);
void hudSwitchMenu();
void hudWidgetReset();

void spectatorKeysResetForTest();      // the kept key state and the colour table
