#pragma once
// The match-making group flag.
//
// The "matching" command sets the flag on "joinGroup" and clears it on
// "leaveGroup" and "disconnect"; conditions, the "console" command and the
// game's chat handling read it (`isInMatchmakingGroup`, core/tavoRegistry.h).
//
// The match-making queue: whether the player is queued for a match and
// whether a connection to the match-making service is being set up (the
// game's chat commands refuse to start a replay meanwhile).
//
// Stand-in for the match-making service until it is built: it keeps the
// three flags, which start cleared (the queue flags were added for the chat
// commands; the setters are what the service will update).
//
// Main thread only.

bool inMatchmakingGroup();
void setInMatchmakingGroup(bool joined);

bool matchingIsQueued();
bool matchingIsConnecting();
void matchingSetQueued(bool queued);
void matchingSetConnecting(bool connecting);
