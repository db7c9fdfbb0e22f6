#pragma once
// Map loading and match set-up.
//
// A match begins with a map load. "loadmap" hands the map name and its
// options to the game object (its slot 17), which records the request; the
// load itself runs at the start of the next frame (slot 16), so a second
// request before then replaces the first. The load options become the
// session flags (world/tavoSession.h): "netgame" 0x01, "nowait" 0x02,
// "nodraw" 0x04, "coop" 0x08, "prep <seconds>" 0x10, "/noReplaySave" 0x40,
// "/winChallenge" 0x80, and "pmask <n>" replaces the player-slot byte (bits
// 24-31; all eight slots by default).
//
// The map loader (`loadMapFile`: name, session flags, pre-game seconds):
//    1 `loadingMap` set; the name copied into a 260-byte buffer (at most
//      259 characters)
//    2 the map session starts (`startMapSession`)
//    3 "data/levels/<name>" opens through the script reader. A name that is
//      absolute, holds ".." or a control character, or a file that does not
//      open: "** failed to open map file <path> ** " goes to the debug log,
//      `loadingMap` is cleared and the load ends there; the previous level,
//      players and match are left as they were
//    4 the map-start statistics text; the name becomes the current map name
//    5 EndGame (keeping the map name and the symbol journal, no presence);
//      the replay header is marked pending again while a replay plays
//    6 "NetMode" read; presence 3 in a network game, else 4
//    7 team colours: when "TC0" and "TC1" are the same text (exact
//      comparison), "TC1" becomes "Red", or "Blue" when "TC0" is "Red"
//    8 the level is read, then the signal links and children of its objects
//      resolved
//    9 "_Mode_" := the name of the game mode the level set (`gameModeName`,
//      for the pause menu); the pre-game countdown starts; the HUD follows
//      the local player; the
//      match is activated (a real match unless the mode is 8, the menu map);
//      every placed object applies its team colours
//   10 "** map loaded: <path>" to the debug log; players without a craft
//      stop existing; the army-slot stat bars are published; "_LoadingMap_"
//      := the name the loader was given; the menucmd script "OnLoadMap" runs;
//      the pause counter goes to 0; the menus enter "_inGame_"; "NetMode" is
//      read again (the level's lines and "OnLoadMap" may have changed it);
//      "_inNetGame_" says whether a game-server connection exists
//   11 `loadingMap` cleared.
//
// The map session start (`startMapSession`): the session record starts
// (map id, replay number, flags, open, world/tavoSession.h), the key states
// and every player's input are cleared, the simulation clock restarts with
// the session's network flag, the menucmd scripts forget when their keys
// last ran, and last the lockstep generator's lanes go back to their seeds,
// so every client (and every replay) of the match draws the same numbers.
//
// The level's "quorvel" block (dispatch order 10, `readQuorvelBlock`) holds
// the map settings, one per line (`readMapSetting`):
//   P_START slot x y z          exactly 5 tokens. The slot's start is stored
//                               (slots 0-7); when the slot may be played
//                               (`playerSlotAllowed`) and is not given to a
//                               computer player in a network game, its player
//                               is created and its craft spawned there; the
//                               local player also gets its second craft when
//                               no replay plays, this client does not
//                               spectate, commands take more than one tick to
//                               arrive and the secondary physics world exists
//   AISTART slot x y z [settings] [craft]
//                               at least 5 tokens. A computer player at
//                               (x, y, z) with its craft, when the slot may be
//                               played, is not the local player's and, in a
//                               network game, is given to a computer player
//   MAPEXTMIN x y z, MAPEXTMAX x y z
//                               exactly 4 tokens each: the map extents the
//                               minimap projects with
// A member line that is none of these is reported ("expecting quorvel
// setting") and skipped. Slots outside 0-7 create no player.
//
// Slot rules, from the symbols the menus or the game server set before the
// load ("max_players", "net_players", "ai_mask", "ai_fullteam", "NetMode";
// an empty value counts as not set: the game's defaults create them empty
// and journal them, so a replay of a network game seats its players as the
// match did):
//   `playerSlotAllowed` the local slot always; in a network game with
//                       "net_players" set: in Survival a slot whose bit of
//                       "ai_mask" (default 63) is clear, while a slot whose
//                       bit is set is removed (the game object's
//                       RemovePlayerSlot) and refused; in co-op an odd slot
//                       when "ai_fullteam" holds, or any slot below 2 x
//                       "net_players"; otherwise a slot below "max_players"
//                       (default 8)
//   `isComputerSlot`    never in Survival nor for the local slot. n =
//                       "net_players" (default 6), m = "max_players" (default
//                       6); the mask is "ai_mask", or 63 with bits 0..n-1
//                       cleared. Network game: the slot's bit, or in co-op
//                       an odd slot below 2 m, and an odd slot at or above
//                       it when "ai_fullteam" holds. Offline: n <= slot < m.
//
// Room symbols (`setLocalPlayerSyms`, also "varn UpdateRoomStateInfo"):
// "MyId", "Ally1Id".."Ally3Id" (the pve column of the ally table with
// "NetMode" pve), "AS<i>P<local slot>" := "ArmySlot<i>Custom0" (47
// characters; the unlock marker cut in a network game) for army slots 0-7,
// and "P_BoostKd<slot>", "P_BoostXp<slot>" from the wallet's boosts. The
// army unit names are the account's own texts: they are set as symbol
// values directly, never spliced into a console line.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"

class CScriptFile;

constexpr size_t kMapNameBufferSize = 260;   // the name buffer of the loader and the replay header
constexpr int    kAllySlots         = 6;     // slots with an ally table row
constexpr int    kAlliesPerSlot     = 3;
constexpr int    kArmyNameLength    = 47;    // an army slot's unit name is read up to this

// The loader. True when the map file was read.
bool        loadMapFile(const char* mapName, uint32_t flags, float preGameSeconds);

// The map session start. A replay being played may replace the name, the
// flags and the pre-game seconds with the recorded ones (hence the
// references); the name buffer holds kMapNameBufferSize bytes.
void        startMapSession(char* nameBuffer, uint32_t& flags, float& preGameSeconds);

// The "quorvel" block.
bool        readQuorvelBlock(CScriptFile& file);
bool        readMapSetting(const CScriptFile& file);
Vec3        mapExtentMin();
Vec3        mapExtentMax();

// Slot rules.
bool        playerSlotAllowed(int slot);
bool        isComputerSlot(int slot);

// "NetMode" (first 15 characters, any case) sets coopMode, ctfMode, pveMode.
void        readNetMode();

// Game modes: "Free-For-All", "Survival", "Tutorial", "Challenge: Capture",
// "Challenge: Destroy", "Challenge: Move", "Challenge: Win", "Challenge:
// Build", "menu"; any other number "unknown".
const char* gameModeName(int mode);
const char* gameModeName();                  // of the current mode

// The ally table row of a slot (-1 for none; every entry -1 outside 0-5).
void        allySlots(int slot, bool pve, int (&allies)[kAlliesPerSlot]);
void        setLocalPlayerSyms();

// A map-loading step: every placed object of the all-objects list applies
// its team colours.
void        applyTeamColorsToAll();

// The map extents back to zero (tests).
void        mapLoadResetForTest();
