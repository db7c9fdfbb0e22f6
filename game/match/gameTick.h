#pragma once
// The game tick and the per-frame object update.
//
// The frame driver (app/tavoEngineApp.h) advances the simulation in
// fixed ticks of 1/60 s. For every tick it takes the sync checksum
// (syncChecksum.h), pumps the network (which may stall the tick until the
// tick's commands are in), reads the tick's replay records (`PreTick`),
// runs the game tick (`Tick`, dt = 1/60 s x the "tickmult" speed) and
// writes the end-of-tick replay byte (`PostTick`). Every client runs the
// steps of one tick in the same order, so the order is part of the lockstep
// contract: a client that updated units before players, or drew a random
// number in another place, would diverge.
//
// One game tick (`gameTick`), in this order:
//    1 navigation (agents, obstacles, path searches)
//    2 fog of war: one team's grid is rebuilt, the teams taking turns
//    3 units, only when dt is not 0: unit lists 0 to 7, each in list order;
//      every unit that is not dead takes its movement step with dt
//      (`CUnit::MovementTick`: its body follows its navigation agent), then
//      is oriented to the ground (`CUnit::OrientToGround`). The size of a
//      list is taken when its loop starts and each unit is fetched by
//      position, so a unit added during the loop is first moved in the next
//      tick, and one that dies in the loop before its turn is skipped. A
//      unit's own update (its behaviour) runs once per tick, with every
//      placed object's, in step 13
//    4 outposts in list order: their capture claims are reset
//    5 the world update (engineWorldTick): deferred deletions, the physics
//      step, input devices and pads, animation, props, the
//      physics transforms back to the objects
//    6 the join tabs' room list, only while in game, not connected to a
//      game server, not playing a replay, not spectating, with the join-tabs
//      toggle on and in modes 0, 1 or 8: b = the whole number of 5-second
//      periods of simulation time since the session started; when b differs
//      from its value at the last such tick it is remembered, and b = 1..5
//      queues "rooms requestListNoClear", b = 6 "rooms clear" (so the list
//      is asked for at 5, 10, 15, 20 and 25 s and cleared at 30 s)
//    7 every player, the match-state update first (game/player/playerMatch.h)
//    8 shot effects
//    9 the level state controller, when there is one and the pre-game
//      countdown is not running: its update with dt, then the trigger "Tick"
//   10 the tutorial's step checks
//   11 the lobby's frame (game/frontend/lobbyFrame.h)
//   12 the float symbol "pQuarter": the part of the current 300-second
//      quarter that has passed, fmod(matchTime / 300, 1) clamped to 0..1
//      (taken before this tick's match clock step)
//   13 the end of the tick (engineTickEnd): the sound listener, due console
//      lines, timed game events, the UI, mouse probes, the match clock step
//      and the update of every placed object.
//
// Once per drawn frame instead (`gameUpdateObjects`, the frame time, 0
// while paused): every craft's frame follow-up in creation order (emitters,
// trails and the repair sound; varnTitan.h), the light functions of the
// global light (world/tavoGlobalLight.h), the spectator keys while
// spectating or playing a replay, then the 3-D preview's turn, spins and
// alternating animations (game/frontend/preview.h).
//
// Main thread only.

constexpr float kRoomListPeriod   = 5.0f;     // seconds of simulation time per room-list step
constexpr int   kRoomListLastAsk  = 5;        // periods 1..5 ask for the list
constexpr int   kRoomListClearAt  = 6;        // period 6 clears it
constexpr float kQuarterSeconds   = 300.0f;

void gameTick(float dt);
void gameUpdateObjects(float dt);

// The remembered room-list period back to 0 (tests).
void gameTickResetForTest();
