#pragma once
// The sync checksum: how lockstep clients notice that their simulations
// have diverged.
//
// The frame driver takes the checksum of the state before every tick
// (`computeSyncChecksum`, the game object's slot 47) and the network pump
// sends it to the game server with the tick's acknowledgement while a match
// runs; the server compares the clients' values and reports a client whose
// value differs (the HUD then shows "Network DESYNC detected").
//
// The checksum is the engine name hash (core/tavoHash.h) continued over
// one byte stream with its append forms: the state starts at 0xFFFFFFFF
// with the parity flag set, and every contribution continues the same
// state and parity, in this order:
//   1. every player slot 0 .. count-1: the player's part (nothing for a
//      slot whose player does not exist; game/player/playerMatch.h);
//   2. four 32-bit counts: the all-objects, physics-sync and update lists of
//      the world, each less the number of crafts in the primary world, then
//      the early-update list as it is;
//   3. unit lists 0 to 7, every unit in list order, dead or alive: its
//      position (three 32-bit floats), then the unit's own part;
//   4. every pad in list order: its team, allied team and latched unit;
//      then every fortress in list order: owner, team, hit points, shield,
//      hit timer, income timer, heal and pending credits
//      (game/units/fortress.h);
//   5. the projectiles' part;
//   6. the fog of war's three grids, then the match clock's state
//      (game/match/matchClock.h), the fortresses' and outposts' parts;
//      then every object of the all-objects list, in list order, that runs
//      animation scripts or was moved by one: the offset and the rotation
//      its scripts applied (six 32-bit floats);
//   7. while a map session is in game (the menu map included): the next
//      number of the lockstep generator, 32 bits. Drawing it advances the
//      generator, so every client draws exactly one number per tick here,
//      before the tick; outside a map session the generator is not touched.
// The result is the hash state. Integers and floats go in as their
// little-endian bytes, every float through nameHashAppendFloat or
// nameHashAppendFloat3 (core/tavoHash.h), which give every NaN the one
// canonical bit pattern: processors differ in the NaN they make, and a
// NaN's bits must not read as a desync. Nothing is allocated.
//
// Every piece of simulated state the match adds joins this stream, so that
// a divergence shows up at the tick it happens.
//
// Main thread only.

#include <cstdint>

uint32_t computeSyncChecksum();
