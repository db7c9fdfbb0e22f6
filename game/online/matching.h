#pragma once
// The match-making group flag.
//
// The "matching" command sets the flag on "joinGroup" and clears it on
// "leaveGroup" and "disconnect"; conditions, the "console" command and the
// game's chat handling read it (`isInMatchmakingGroup`, util/tavoRegistry.h).
//
// The match-making queue: whether the player is queued for a match (the
// game's chat commands refuse to start a replay meanwhile, as they do while
// the game was joined through match-making: `isMatchmakingConnecting`,
// TavoEngine/net/tavoNetConnection.h, where the engine's HUD reads it too).
//
// Stand-in for the match-making service until it is built: it keeps the
// two flags, which start cleared (the queue flag was added for the chat
// commands; the setters are what the service will update).
//
// Main thread only.

bool inMatchmakingGroup();
void setInMatchmakingGroup(bool joined);

bool matchingIsQueued();
void matchingSetQueued(bool queued);
