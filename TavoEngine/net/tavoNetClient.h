#pragma once
// The game-server client: what the rest of the program asks of it.
//
// Player commands are stamped with a future tick so that every client has
// received them before they run: the command lead is how many ticks ahead
// the client schedules them (20).
//
// This is the client's stand-in until the game-server client is built; it
// answers with the client's fixed values.
//
// Main thread only.

constexpr int kNetCommandLead = 20;

int netCommandDelay();   // the command lead in ticks
