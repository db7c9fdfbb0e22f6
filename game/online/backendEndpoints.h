#pragma once
// The backend endpoints of the server game data and the server's scripts.
//
//   backendRequestGameData (digest, completion)   "gameData", form "hash=%s":
//                                                 the digest of the game data
//                                                 held ("" for none); the
//                                                 completion gets the answer
//   backendRequestAutoExecSrv (completion)        "autoExecSrv", empty form
//   backendRedeemVipDiamonds ()                   "redeemVIPDiamonds", empty
//                                                 form; its answer's lines
//                                                 are backend console lines
//                                                 (net/tavoAnswerConsole.h)
//   backendConfigureArmy ()                       "configureArmy": the army
//                                                 configuration; its answer
//                                                 goes to the game server
//                                                 (`onConfigureArmyAnswer`);
//                                                 the stand-in sends an
//                                                 empty form
//   backendQueueJoin (location)                   "queuejoin", form
//                                                 "location=%s&version=%d",
//                                                 the location URL-encoded
//
// This is the online services' stand-in until the backend web API is
// built: each request goes to `backendPost`, which drops it offline, so no
// completion runs by itself. The stand-in remembers the last request of
// each endpoint (its form and its completion), and a test stands in for
// the backend by handing an answer to that completion
// (`backendAnswerForTest`).
//
// Main thread only.

#include <string>

#include "game/online/backendConnection.h"

void backendRequestGameData(const char* digest, BackendCompletion completion);
void backendRequestAutoExecSrv(BackendCompletion completion);
void backendRedeemVipDiamonds();
void backendConfigureArmy();
void backendQueueJoin(const char* location);

// Tests: the form of the last request of an endpoint ("" when none was
// made), and the backend's answer to it: false when no request of that
// endpoint is waiting (each answer completes one request).
std::string backendLastFormForTest(const char* endpoint);
bool        backendAnswerForTest(const char* endpoint, const std::string& body);
void        backendEndpointsResetForTest();
