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
//   loginStoreRegistry    rewrites the stored log-in from the backend's
//                         current state; the backend connection calls it
//                         when the backend refuses the connection's token
//                         ("AUTHERR"), which leaves no token to keep, so
//                         the stored ticket goes
//
// This is the service's stand-in until the backend log-in is built: it
// keeps the choice in memory only and stores nothing, so nothing reads as
// saved that was not; `loginStoreRegistry` forgets the stored ticket and
// counts its calls.
//
// Main thread only.

void backendSetRemember(bool remember);

// Start-up: reads the stored ticket and e-mail (the network client's
// start-up calls it). Stand-in: does nothing yet.
void loginLoadRegistry();

// Logs in with a ticket from the browser log-in (already URL-encoded by the
// browser's page). Stand-in: records the call only.
void backendLoginAuthTicket(const char* ticket);
int  backendLoginAuthTicketCalls();
bool backendRemembersLogin();
void loginStoreRegistry();
int  loginStoreRegistryCalls();
void backendLoginResetForTest();
