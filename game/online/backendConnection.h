#pragma once
// The persistent backend connection.
//
// After log-in every request of the backend's web API travels over one
// TLS connection to the backend's connection server, together with the
// player's chat lines; over the same connection the backend pushes console
// lines. This module is that connection: it finds the connection server's
// address, opens and authenticates the connection and reopens it when it
// drops; it numbers the requests and matches the answers by their number;
// it reads the stream line by line between answers; and once a frame it
// sends, retries and completes requests. Everything runs on the main
// thread; completions run inside `backendPump`.
//
// States (`backendState`); the last column is what `backendAuthState`
// answers and "if backend auth" compares:
//
//   0 not available   log-in answer empty, no free connection,   notavailable
//                     address attempts used up, or a request
//                     out of retries: every request is dropped
//   1 ticket loaded   a stored ticket at start-up: the pump      pending
//                     starts the address lookup
//   2 signed out      at start with a backend; sign-out,         notauthorized
//                     "AUTHERR", a drop before the client
//                     information was answered
//   3 logging in      the log-in request is in flight            pending
//   4 lookup          "/address" asked after the log-in          pending
//   5 lookup retry    it failed; asked again a second later      pending
//   6 relookup        "/address" asked after a drop              authorized
//   7 relookup retry  it failed; asked again a second later      authorized
//   8 connected       requests and chat lines are sent           authorized
//   9 client info     connected, the client information of this  pending
//                     log-in not answered yet
//   10 offline        no backend host configured                 authorized
//
// Offline play. With "Net_BackendHost" empty (the default) the network
// start-up (`backendStart`) puts the connection in a state of its own for
// the whole run: nothing is opened or sent, requests and chat lines are
// discarded without their completions (`backendDiscardLog` records them
// for tests), a stored ticket is kept but starts nothing, and log-in and
// sign-out do nothing. A configured backend that cannot be reached never
// falls back to it: that ends in state 0.
//
// Hosts. "/address" is a one-shot GET to "Net_BackendHost" on the backend
// port of the network client (netClient.h); its answer, trimmed, must be a
// host name or a dotted address, anything else is a failed attempt. The
// connection goes to that host on "Net_ConnectionPort" over TLS verified
// against that host, and opens with "GET /tcp HTTP/1.0" and the line
// "AUTH Win32 16891 <token>". The token and the "AUTH" line are never
// logged.
//
// Requests. `backendPost` (a printf-style form body, never cut) and
// `backendPut` (bytes) build the request text once and queue it. In states
// 8 and 9 the pump sends up to 10 at a time, each behind the line
// "HTTP <n>" with the next number (0 is skipped when the counter wraps), and
// the queued chat lines as "CHAT <channel> <text>" (a line break inside
// either goes as a blank, so a chat text never adds a line). An answer "HTTP <n>"
// followed by an HTTP/1.1 response completes request n: its completion
// (none given: the answer's lines run as backend console lines) gets the
// body, followed by a zero byte its length does not count. An answer with
// a status 400 to 599, or one the response reader refuses, is sent again a
// second later with a new number, at most 10 sends in all; after the tenth
// failure the backend is not available (state 0). Requests queued in
// states 0 and 2 are dropped at the next frame without their completions.
//
// The receive side reads lines: "HTTP <n>" starts an answer (0 stays in
// line mode; a number with no request in flight closes the connection and
// counts as a drop), "CON <line>" queues a console line of the backend
// origin (its one expansion at run time, gated by the backend's
// allow-list), "AUTHERR" signs out (state 2) and rewrites the stored
// log-in. Other lines are ignored. A line longer than 64 KiB is dropped up
// to its line feed with a log line; an answer's body is bounded by
// "Net_BodyLimit".
//
// A drop (the connection closes or fails to connect) in state 9 or 2 gives
// state 2; in any other state a new lookup starts (state 6, 5 attempts)
// and every unanswered request is sent again on the new connection, in the
// order it was first sent, behind the requests already waiting. Every new
// connection does the same with what the one it replaces left unanswered
// (a log-in while connected opens a new one): its numbers start at 1 again.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "game/online/secretText.h"

// A request's completion: (body, length, user). Never called for a failed
// answer.
using BackendCompletion = void (*)(const char* body, int length, void* user);

enum BackendState : int32_t {
    kBackendNotAvailable   = 0,
    kBackendTicketLoaded   = 1,
    kBackendSignedOut      = 2,
    kBackendLoggingIn      = 3,
    kBackendLookup         = 4,
    kBackendLookupRetry    = 5,
    kBackendRelookup       = 6,
    kBackendRelookupRetry  = 7,
    kBackendConnected      = 8,
    kBackendClientInfo     = 9,
    kBackendOffline        = 10,
};

constexpr int         kBackendMaxInFlight     = 10;
constexpr int         kBackendSends           = 10;
constexpr int         kBackendAddressAttempts = 5;
constexpr size_t      kBackendLineLimit       = 64 * 1024;
constexpr const char* kBackendBuildNumber     = "16891";

// Queueing (any state; nothing is sent here).
void backendPost(const char* endpoint, BackendCompletion completion, void* user, const char* bodyFormat, ...)
    __attribute__((format(printf, 4, 5)));
void backendPut(const char* endpoint, const void* body, size_t length, BackendCompletion completion,
                void* user);
void backendQueueChat(const char* channel, const char* text);   // null texts count as empty

// The frame's pump and the connection layer's events (netClient.h).
void backendPump();
bool backendOnSocketEvent(const NetMessage& event);   // true: the event was the backend's

// 0 pending, 1 authorized, 2 not authorized, 3 not available
// (TavoEngine/net/tavoNetServices.h).
int         backendAuthState();
const char* backendAuthWord(int authState);   // the word "if backend auth" compares
int         backendState();
bool        backendIsOffline();

// The steps of the connection.
void backendStart();                          // network start-up: offline, ticket (state 1) or signed out
void backendLoggedIn(const char* token);      // a log-in gave a token: state 4 and the lookup
// The account token the connection authenticates with (a secret: read it
// only to store the log-in; backendLogin.h). Setting it changes no state.
const CSecretText& backendToken();
void backendSetToken(const char* token);      // null or "" empties it
void backendClearToken();
// The stored ticket was read at start-up (the token is set): state 1, so
// the next frame opens the connection with it; offline play starts nothing.
void backendTicketLoaded();
// The log-in's states (3 in flight, 2 refused or a follow-up step, 0 no
// answer); offline play keeps its own state.
void backendSetState(int state);
// Sign-out's last request: every queued request is sent at once while the
// connection is up, then the connection is closed after them (flushed).
void backendSendQueuedAndClose();
void backendLookupAddress();                  // state 6, 5 attempts, the lookup
void backendConnect(const char* answer, size_t length);   // the lookup's completion
void backendSendClientInfo();                 // queues the "store" request
// The client information text, before it is URL-encoded.
std::string backendClientInfoText();
// Runs of blanks shortened to one (a blank at the start survives once).
std::string backendSqueezeBlanks(const std::string& text);
// True for a host name (letters, digits, '-' and '.', labels of 1 to 63
// characters, at most 253 in all) or four dotted numbers up to 255.
bool        backendIsHostText(const std::string& text);

// The account data has been applied after the log-in (offline: the local
// defaults); not ready at start.
bool backendAccountDataReady();
void backendSetAccountDataReady(bool ready);

// What an offline backend discarded (oldest first, the last 256 of each).
struct SDiscardedRequest {
    std::string endpoint;
    std::string body;     // its first 1,024 bytes
};
struct CBackendDiscardLog {
    std::vector<SDiscardedRequest>                   requests;
    std::vector<std::pair<std::string, std::string>> chat;       // (channel, text)
};
const CBackendDiscardLog& backendDiscardLog();
std::string               backendLastDiscardedForTest();   // its last endpoint; "" when none

// The receive side on its own (the fuzz target and tests): the bytes of one
// raw-data event of the backend connection.
void backendReceive(const uint8_t* bytes, size_t length);

// Tests.
struct CBackendCounts {
    size_t   queued    = 0;
    size_t   inFlight  = 0;
    size_t   done      = 0;
    size_t   chat      = 0;
    uint32_t sequence  = 0;   // the last number used
    uint32_t answering = 0;   // the answer being read; 0: line mode
    uint16_t connection = kNetLocalId;
    int      addressAttempts = 0;
    bool     hasToken  = false;
    size_t   lineBytes = 0;   // of the line being read
};
CBackendCounts backendCountsForTest();
void           backendSetStateForTest(int state);        // any value
void           backendSetSequenceForTest(uint32_t last);
// A request waiting for the answer `number`, as if it had been sent.
void           backendAddInFlightForTest(uint32_t number, BackendCompletion completion, void* user);
void           backendResetForTest();                    // offline, every queue empty, no connection
