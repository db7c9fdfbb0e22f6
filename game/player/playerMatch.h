#pragma once
// The players' part of a match: crafts at the map's starts, the match
// activation, the per-tick player step and the players' share of the sync
// checksum.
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
//                           start (the match is not over); deactivating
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
//   updateAllPlayers        (dt) once per tick: first the match-state update
//                           (game/frontend/matchHud.h), then every existing
//                           player's own tick in slot order: a computer
//                           player's step (`CPlayer::AITick`: its
//                           controller, then its queue emptied), then its
//                           idle time grows by dt
//   playerAddToSyncHash     (player, state, parity): the player's part of the
//                           sync checksum: nothing for a player that does not
//                           exist; else its primary craft's world matrix (16
//                           floats, when it has one), the dead and
//                           computer-player flags (one byte each), its
//                           credits (32 bits) and its ability state (points
//                           available, then each ability's level and
//                           maximum: 11 x 32 bits)
//   primaryWorldCraftCount  crafts of the players that stand in the primary
//                           world. A second craft lives in the secondary
//                           world and only on its own client, so it never
//                           counts: the checksum subtracts this count from
//                           the object lists and must come out the same on
//                           every client
//   trimTrailingUMarker     (unit name): in a network game, a trailing "U"
//                           (the unlock marker of an army unit name) is cut
//
// This is the player module's stand-in until players are built: a player's
// tick runs its computer player (if any) and counts its idle time, and no
// command runs yet.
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
void playerAddToSyncHash(const CPlayer& player, uint32_t& state, bool& parity);
int  primaryWorldCraftCount();
void trimTrailingUMarker(std::string& unitName);
