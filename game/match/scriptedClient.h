#pragma once
// The scripted client: a way for a test driver to play the program.
//
// The program itself installs nothing here. A test driver (the scripted
// test client, tests/support/testClient) installs one `IScriptedClient`
// before start-up and is then told, from inside the program's own
// start-up and frame loop, when its lines are due:
//
//   AfterDataLoad   once the game data is loaded (the game object's
//                   `LoadData`, at its end)
//   TickStart       at the start of every game tick while a match runs,
//                   with the tick number since the map load (the clock's
//                   `stepCounter`: 1 for the first tick) and the sync
//                   checksum the frame took before it; lines queued here
//                   run in this tick's run of the console queue
//   TickEnd         at the end of that tick (after its console run)
//   FrameUpdate     in every drawn frame's update while a match runs,
//                   before the menus, as menu clicks and mouse steering
//                   are: lines executed here run as the player's own input
//                   after tick `lastTick`
//
// Nothing here changes what the program computes; without a client every
// call is skipped.
//
// Main thread only.

#include <cstdint>

class IScriptedClient {
public:
    virtual ~IScriptedClient() = default;
    virtual void AfterDataLoad() {}
    virtual void TickStart(uint32_t /*tick*/, uint32_t /*checksum*/) {}
    virtual void TickEnd(uint32_t /*tick*/) {}
    virtual void FrameUpdate(uint32_t /*lastTick*/) {}
};

void             installScriptedClient(IScriptedClient* client);   // null: none
IScriptedClient* scriptedClient();                                 // null when none
