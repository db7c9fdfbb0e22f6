#pragma once
// The backend's stored log-in ticket.
//
// A ticket lets the program log in without asking for the password: the
// patcher's relaunch passes it on ("-auth_token=" on the new run's command
// line) so a patched program comes back logged in, and the backend log-in
// uses it when it is there.
//
// The ticket is a secret: it is never logged, shown, put into a symbol,
// journalled into a replay or written to the settings store. Setting it
// again with the same text changes nothing (the command line is read twice
// at start-up).
//
// This is the service's stand-in until the backend log-in is built: it
// keeps the ticket in memory only (the real service also keeps it in the
// owner-only ticket file).
//
// Main thread only.

#include <string>

void               setStoredTicket(const char* text);   // null or "" forgets it
bool               hasStoredTicket();
const std::string& storedTicket();                      // "" when there is none
void               clearStoredTicket();                 // wipes it
