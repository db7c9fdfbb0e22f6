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
// which the engine's HUD reads through the network client).
//
// The connecting flag: the current game was joined through match-making
// (the service sets it when it sends the client to a game server and
// clears it when the group is joined, left or disconnected).
//
// `matchingReset` is the service's start-up, run by the network start-up
// (`netInit`, netClient.h) after the client's own: the flags cleared.
//
// Stand-in for the match-making service until it is built: it keeps the
// three flags, which start cleared (the queue flag was added for the chat
// commands; the setters are what the service will update).
//
// Main thread only.

bool inMatchmakingGroup();
void setInMatchmakingGroup(bool joined);

bool matchingIsQueued();
void matchingSetQueued(bool queued);

bool isMatchmakingConnecting();
void setMatchmakingConnecting(bool connecting);

void matchingReset();
