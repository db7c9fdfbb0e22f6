#pragma once
// The backend log-in's "remember me" choice.
//
// The player decides whether the program keeps the log-in for the next run
// ("backend setremember" and "setforget"); the game command clears the
// choice before its automatic log-in from the command line, so a name and
// password handed over there are never kept.
//
//   backendSetRemember    sets the choice (the real service then stores or
//                         forgets the log-in's saved values)
//   backendRemembersLogin the current choice; false at start
//
// This is the service's stand-in until the backend log-in is built: it
// keeps the choice in memory only and stores nothing, so nothing reads as
// saved that was not.
//
// Main thread only.

void backendSetRemember(bool remember);
bool backendRemembersLogin();
void backendLoginResetForTest();
