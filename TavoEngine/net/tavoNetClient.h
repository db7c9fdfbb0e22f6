#pragma once
// The game-server client: what the rest of the program asks of it.
//
// Player commands are stamped with a future tick so that every client has
// received them before they run: the command lead is how many ticks ahead
// the client schedules them (20).
//
// The local player slot is which player slot of the match is this client's
// own (first) local player. The game server's player-slot message sets it
// when a match is joined; it is 0 after entering the lobby and outside a
// networked match. Menus, menu command scripts, bindings and the
// state-controller runtime ask it when a line runs "for the local player".
//
// The local player count is how many players play on this client: 1,
// except that a spectator's client may be told to show more (the count is
// only changed while spectating).
//
// The sync-seen flag says the client's lockstep agrees with the game
// server's. It is set from the start and the client never clears it: a
// desync reaches the players as the relay's chat notice instead, so the
// HUD's desync banner, which shows while the flag is down, stays hidden in
// play. Tests lower it to show the banner.
//
// This is the client's stand-in until the game-server client is built: it
// answers with the client's fixed values, and the local player slot is a
// plain value that the client (and tests) set.
//
// Main thread only.

constexpr int kNetCommandLead = 20;

int  netCommandDelay();                 // the command lead in ticks
int  netLocalPlayerIndex();             // this client's local player slot (0 by default)
void setNetLocalPlayerIndex(int slot);  // the player-slot message; tests
int  netLocalPlayerCount();             // 1 unless a spectator's count was set
void netSetLocalPlayerCount(int count); // only while spectating
bool netSyncSeen();                     // true unless a test lowered it
void netSetSyncSeenForTest(bool seen);
