#pragma once
// The backend log-in: an e-mail and password, the stored ticket or a
// browser log-in's ticket become the account token that authenticates the
// backend connection (backendConnection.h), with the follow-up steps the
// backend may ask for first (a user name, the terms, linking a browser
// log-in to an existing account), the remembered log-in and sign-out.
//
// The log-in requests are one-off HTTPS form posts to the backend host
// (`httpPostBackend`, netHttp.h), each answered by `backendLoginReply`:
//
//   token, no error    the token goes to the connection, the log-in is
//                      stored (below), state 4 and the address lookup
//   an error word      its menu command (or follow-up post) from the table
//                      in backendLogin.cpp, state 2
//   neither            state 2, nothing shown
//   no answer          state 0 (the backend is not available)
//
// Every answer clears the session and the token first. A session that an
// error answer gives lives until the next answer and turns the next
// password or ticket log-in into account linking ("linkAccount"). The
// session goes into forms as the backend sent it, so an answer whose
// session is not URL-safe ([A-Za-z0-9%._~-]) counts as one without token:
// state 2, nothing kept, nothing posted.
//
// The remembered log-in. With "remember" on, the token is the stored
// ticket, kept in its own file "login.ticket" beside the settings store
// (created with mode 0600, written whole through a temporary and a
// rename), and the e-mail is the store's string value "email". With it
// off both are empty. `loginStoreRegistry` writes both after a successful
// log-in, when the choice changes, on "AUTHERR" and on sign-out.
// `loginLoadRegistry` reads both at start-up: a ticket turns "remember" on
// and gives state 1 (the connection then opens with it without a log-in
// request; offline play starts nothing). A plain "auth" value that an
// earlier run left in the settings store is read once, moved into the
// ticket file and removed from the store.
//
// Secrets. The token, the stored ticket, the command line's ticket and
// the password are never logged, shown, put into a symbol, journalled or
// written to the settings store; copies are wiped (`wipeString`). The
// password symbol named by the log-in command is emptied as soon as it is
// read (`backendLoginFromSymbols`).
//
// Symbols: "OstrelLogin" (the e-mail box), "OstrelLoginForget" ("1" when
// the log-in is not remembered), "OstrelUsername", "OstrelCreateAccountNeedAgree"
// and "SuspendedTime".
//
// Sign-out sets "_Connected_", "_GotLoadout_" and "_GotSettings_" to "0":
// "backend save" sends nothing until the next account's own data arrive.
//
// Offline play (no backend host): log-in and sign-out do nothing.
//
// Main thread only.

#include <cstddef>
#include <string>

constexpr const char* kLoginTicketFileName = "login.ticket";
constexpr size_t      kLoginTicketLimit    = 4096;   // a longer ticket file is not a ticket
constexpr int         kLoginNoSuspendMins  = -1;
constexpr size_t      kLoginBrowserTicketMax = 2048;   // a browser log-in's ticket

// Start-up (the network client's start-up calls it) and the stored log-in.
void loginLoadRegistry();
void loginStoreRegistry();
void backendSetRemember(bool remember);
bool backendRemembersLogin();
std::string loginTicketFilePath();          // beside the settings store

// Log-in requests; each sets state 3 and is answered by backendLoginReply.
void backendLoginPassword(const char* email, const char* password);
// The log-in command's form: the e-mail from one symbol, the password from
// another, which is emptied at once.
void backendLoginFromSymbols(const char* emailSymbol, const char* passwordSymbol);
// A browser log-in's ticket (already URL-encoded by the browser's page); a
// ticket that is empty, longer than 2,048 bytes or not URL-safe is refused
// (state 2, nothing posted).
void backendLoginAuthTicket(const char* ticket);
int  backendLoginAuthTicketCalls();         // since the reset, refused and offline ones too
void backendLoginContinue();                // after the player chose a user name
// A failed browser log-in: the error path with `text` as the error word.
void backendLoginError(const char* text);
// The answer of every log-in request: (body, length), (null, 0) on failure.
void backendLoginReply(const char* answer, size_t length);
void backendSignout();

// The command line's "-auth_token=" (or "QUORVEL_AUTH_TOKEN") ticket, kept
// for the patcher's relaunch; the log-in itself does not use it.
void        backendSetAuthToken(const char* text);   // null or "" forgets it
const char* backendAuthToken();                      // null when there is none

// True for a non-empty text of [A-Za-z0-9%._~-] only.
bool loginIsUrlSafe(const char* text, size_t length);

// Tests.
std::string loginSessionForTest();
std::string loginEmailForTest();
int         loginStoreRegistryCalls();
void        backendLoginResetForTest();
