#pragma once
// The automatic log-in of the command line ("/login" name password).
//
// The name and the password given on the command line are held here, in
// memory only, until the automatic log-in uses them: `autoLoginTake` hands
// both over once and empties the held copies (the password's bytes are
// overwritten). The game's "autoLogin" step ("varn autoLogin") takes them,
// turns the remembered log-in off (`backendSetRemember` (false),
// backendLogin.h), puts them into "OstrelLogin" and the secret
// "OstrelPassword" and queues "menucmd DoLogin", whose log-in command reads
// and empties the password symbol (`backendLoginFromSymbols`).
//
// The password is never logged, shown, put into a symbol other than the
// log-in screen's own secret field, written to the settings store or
// journalled into a replay. The caller of `autoLoginTake` wipes its copy
// (`wipeString`, secretText.h) as soon as the log-in has it.
//
// Main thread only.

#include <string>

void autoLoginSetCredentials(const char* name, const char* password);   // null = empty
bool autoLoginPending();                                                // both held and non-empty
// Whether the last `autoLoginSetCredentials` gave both (this run was started
// with "/login"), also after the log-in has taken them.
bool autoLoginGiven();
// When both are held and non-empty: copies them out, empties the held
// copies and answers true. Otherwise false and nothing changes.
bool autoLoginTake(std::string& name, std::string& password);
void autoLoginForget();                                                 // empties both
