#pragma once
// The players' part of a match: crafts at the map's starts, the match
// activation and the per-tick player step (the players' share of the sync
// checksum is `CPlayer::AddToSyncHash`, game/player/player.h).
//
//   spawnPlayerCraft        (position, slot, second) -> the craft or null:
//                           builds the slot's primary craft, or with
//                           `second` its second craft (the local
//                           simulation's copy, in the secondary world
//                           only). Null, and nothing changes, when the
//                           slot's player does not exist or already has
//                           that craft. The body comes from the player's
//                           craft definition: one shape per
//                           "AirCollisionDef" string at "VehicleScale",
//                           mass 20, "ShipAngularDamping",
//                           "ShipLinearDamping", "ShipPhysMaterial", the
//                           group `CPlayer::CraftObjectName`, no gravity,
//                           never sleeping, turned by the level's
//                           "LEVELCAMERA_ZROT" and placed at the position.
//                           The craft follows its bodies each frame, is
//                           linked to the player (`SetPrimaryCraft`, or
//                           `SetSecondCraft` with the pair ignoring each
//                           other's bodies) and placed by
//                           `CPlayer::RespawnCraft`. A primary craft's
//                           position is also kept as the player's start.
//   setMatchActive          (in game, real match): when the in-game flag
//                           changes, the per-match globals go back to their
//                           start (the match is not over, the match economy
//                           reset, first blood and the desync notice
//                           cleared, every craft given its object id;
//                           double rewards from "h_game" when a match
//                           starts, off and the army-sale symbols cleared
//                           when it stops); deactivating
//                           (in game false: the end of a match) puts every
//                           player's match state back to a match's start
//                           and deletes every computer player's controller
//                           and tunables (`CPlayer::ResetMatchState`), so
//                           the next match makes them afresh; then both
//                           flags are stored
//                           (game/match/matchState.h)
//   dropPlayersWithoutCraft existing players without a primary craft stop
//                           existing (their flag and "P_Player<slot>Exists"
//                           := "0"); the others' symbols are left alone
//   playersDestroyCrafts    destroys every player's primary and second craft
//   updateAllPlayers        (dt) once per tick, after the outposts and the
//                           world update, in this order: the match-state
//                           step (game/frontend/matchHud.h) and the fortress
//                           heal and credits step; the input roll of every
//                           slot, existing or not (held := injected, the
//                           sticks rest; the devices of a human slot are
//                           sampled only while a match runs live: no replay
//                           playing, not spectating); every existing
//                           player's commands (a computer player's
//                           `UpdateAI`, a human's `ExecuteCommands` for each
//                           craft) followed by its `Tick`; the local input
//                           turned into commands (`updateLocalPlayerInputs`);
//                           every existing player's craft events; last the
//                           team income of the tick cleared. So every
//                           player's commands run before any player's craft
//                           events.
//   updateLocalPlayerInputs (dt): every existing player's
//                           `LocalInputToCommands`, paused while the slot's
//                           input is paused (never a computer player's while
//                           connected)
//   primaryWorldCraftCount  crafts of the players that stand in the primary
//                           world. A second craft lives in the secondary
//                           world and only on its own client, so it never
//                           counts: the checksum subtracts this count from
//                           the object lists and must come out the same on
//                           every client
//   trimTrailingUMarker     (unit name, symbol): a trailing "U" (the unlock
//                           marker of an army unit name) is cut only in a
//                           network game that is not a "coop" or "pve" one
//                           (symbol "NetMode") and while "u_game" is off (a
//                           missing "u_game" counts as on); the shortened
//                           name is then stored in the symbol when one is
//                           named. The three come from the session flags
//                           and journalled symbols, so a replay decides
//                           alike
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"

class CPlayer;
class CVarnTitan;

CVarnTitan* spawnPlayerCraft(const Vec3& position, int slot, bool second);
void setMatchActive(bool inGameFlag, bool realMatch);
void dropPlayersWithoutCraft();
void playersDestroyCrafts();
void updateAllPlayers(float dt);
void updateLocalPlayerInputs(float dt);
int  primaryWorldCraftCount();
void trimTrailingUMarker(std::string& unitName, const char* symbol = nullptr);
