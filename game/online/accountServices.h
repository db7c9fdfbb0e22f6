#pragma once
// The account-side state that the game object asks the online services.
//
//   (the local player's account level, `localPlayerLevel`, is the front
//   end's: game/frontend/progression.h)
//   registerBackendErrorHandlers  installs the handlers of the backend's
//                                 error codes first..last (boot: 130-133)
//
// This is the online services' stand-in until they are built: the values
// are what the setters put in (what the backend answers will update); the
// registration is only recorded.
//
// Main thread only.


void registerBackendErrorHandlers(int firstCode, int lastCode);

struct CAccountServicesLog {
    int errorHandlerFirst = 0;     // the last registration's range
    int errorHandlerLast  = -1;
};
const CAccountServicesLog& accountServicesLog();
void accountServicesResetForTest();
