#pragma once
// The game-server connection: whether one exists and how it was opened.
//
// A client joins a network match by opening a connection to the game
// server, either as a player or as a spectator who only watches. Menus,
// console conditions and the match code ask:
//   netIsConnected   a game-server connection exists
//   netIsSpectating  it exists and was opened as a spectator
//   netSpectatorPaused  a spectator paused the match it watches
//                    (`netToggleSpectatorPause`, the spectator's pause key);
//                    only while spectating, and a closed connection forgets it
//   netPingMs        its measured ping in milliseconds; 0 without one
//   isMatchmakingConnecting   the current game was joined through
//                    match-making (the match-making service sets the flag
//                    when it sends the client to a game server and clears
//                    it when the group is joined, left or disconnected)
//
// This is the client's stand-in until the game-server client is built: the
// connection is two plain flags. `setNetConnectionState` is what the client
// will update when it opens a connection (connected, as a spectator or not)
// and when it closes it; a spectator flag without a connection is dropped,
// so spectating always implies a connection. The ping is what the client's
// ping timer measured (`setNetPingMs`); closing the connection forgets it.
//
// Main thread only.

bool netIsConnected();
bool netIsSpectating();
void setNetConnectionState(bool connected, bool spectator);
bool netSpectatorPaused();
void netToggleSpectatorPause();               // nothing unless spectating
float netPingMs();
void setNetPingMs(float ms);                  // ignored without a connection
bool isMatchmakingConnecting();
void setMatchmakingConnecting(bool connecting);
