#pragma once
// The browser log-in: logging in with an outside account in the player's
// web browser.
//
// The program runs a tiny web server on the loopback interface
// (platform/tavoHttpServer.h, one worker thread) and opens the browser on
// its start page, which sends the browser on to the maker's log-in page;
// when the outside log-in is done, the maker's page sends the browser back
// to the server's end page with the ticket in the query ("auth=..."), and
// the program logs in with that ticket (backendLogin.h).
//
//   oauthServerStart   program entry, once the settings are read, before
//                      the engine starts: the server on "127.0.0.1:0" (the
//                      system chooses the port), one worker; none in
//                      offline play (no backend host). Unless exactly one
//                      bound port can be told the server is stopped again
//                      and counts as not running. False: no server runs.
//   oauthServerStop    shutdown: the server and its worker end
//   browserLoginLoadPages
//                      start-up, once the base pack is mounted: reads
//                      "data/web/oauthstart.html" and "data/web/oauthend.html"
//                      into immutable buffers, with the maker's log-in address
//                      ("Net_WebPages" + "/login") beside them. Until then
//                      the server answers nothing (civetweb's own 404)
//   startBrowserLogin  ("backend googleLogin", "backend plimoLogin"): with
//                      the server running, a log-in is under way with a
//                      value of its own (128 bits of the system's random
//                      source, 32 hex digits), the browser opens
//                      "http://localhost:<port>/oauthstart?provider=google
//                      &state=<value>" (or "plimo") and "menucmd
//                      MF_GoogleLoginPC" (or "MF_PlimoLoginPC") is queued.
//                      Without a server, or when the random source fails,
//                      nothing happens. The start page hands its query on
//                      to the maker's log-in page, which sends the browser
//                      back with the same "state"
//
// Pages (the worker, `oauthPageAnswer`):
//   "/oauthstart" (exact)  the start page, the log-in address filled in where
//                          it names "%LOGIN_PAGE%"; when a log-in is under
//                          way its start page now counts as served
//   "/oauthend" (any case) the end page. It counts only while a log-in is
//                          under way, after that log-in's start page was
//                          served, when its query's "state" is that
//                          log-in's value (so no other web page can hand
//                          the program a ticket), and only once: the log-in
//                          is then over. With an "auth" value in the query
//                          that is URL-safe ([A-Za-z0-9%._~-], 1 to 2,048
//                          characters) the ticket is kept for the main
//                          thread, which is asked to raise the game window
//                          and run "mongoose googleToken"; anything else
//                          asks for "menucmd MF_OpenidCancelled". An end
//                          page that does not count is answered all the
//                          same and changes nothing
//   any other path         not handled
// The worker only serves the page buffers and posts game-loop events
// (app/tavoEventQueue.h); it never calls the file layer or the window.
//
// The "mongoose" console command (local lines only):
//   mongoose googleToken        takes the kept ticket: queues "menucmd
//                               MF_GoogleLoginPCDone", "timer setAsyncWait
//                               1" and "loadmenu AsyncNoticeDialog.txt",
//                               then hands the ticket to
//                               `backendLoginAuthTicket` by direct call (a
//                               ticket never travels as console text)
//   mongoose cancelGoogleLogin  with the server running: the log-in is no
//                               longer under way; queues "menucmd
//                               MF_OpenidCancelled"
//   mongoose raiseWindow        brings the game window to the front
//
// Threads: the log-in's state (under way, start page served, the ticket) is
// shared between the main thread and the worker under one lock. The page
// buffers are immutable once published. Everything else is main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/online/backendLogin.h"

constexpr const char* kOauthStartPagePath  = "data/web/oauthstart.html";
constexpr const char* kOauthEndPagePath    = "data/web/oauthend.html";
constexpr const char* kOauthLoginPageMark  = "%LOGIN_PAGE%";
constexpr const char* kOauthLoginPagePath  = "/login";
constexpr size_t      kOauthTicketMax      = kLoginBrowserTicketMax;
constexpr const char* kOauthStateName      = "state";
constexpr size_t      kOauthStateBytes     = 16;

enum class BrowserLoginProvider { google, plimo };

bool oauthServerStart();
void oauthServerStop();
bool oauthServerRunning();
uint16_t oauthServerPort();                         // 0 when none runs

void browserLoginLoadPages();
// The buffers as the loader makes them (tests give their own).
void browserLoginSetPages(const std::string& startPage, const std::string& endPage,
                          const std::string& webPages);

void startBrowserLogin(BrowserLoginProvider provider);

// The value of the first query parameter of that exact name (as it
// stands, not decoded); false (value empty) when the query has none.
bool oauthQueryValue(const char* query, const char* name, std::string& value);
// The query of an end page: the "auth" parameter's value when it is
// URL-safe; false (ticket empty) for none, an empty one, or one that is not.
bool oauthEndTicket(const char* query, std::string& ticket);
bool oauthTicketIsUrlSafe(const std::string& ticket);
// The log-in address the start page is sent on to: "Net_WebPages" +
// "/login" when that is an https address of URL-safe characters, else "".
std::string oauthLoginAddress(const std::string& webPages);
// A page of the maker's site: "Net_WebPages" (trailing '/' dropped) and the
// path, or "" unless the site is an https address of URL-safe characters.
std::string makerPageAddress(const std::string& webPages, const char* path);

// What the worker answers for one request: false when it does not handle
// it; else the whole answer (status line, headers, page) in `answer`.
bool oauthPageAnswer(const char* path, const char* query, std::string& answer);

// What was done (tests).
struct CBrowserLoginLog {
    int         serverStartCalls  = 0;
    std::string webPagesAtStart;     // the web-page address when the server was asked for
    int         browserOpens      = 0;
    std::string lastAddress;         // the last start address opened
    int         raises            = 0;   // the game window raised
    int         ticketsHandedOver = 0;
};
const CBrowserLoginLog& browserLoginLog();
// Tests: the server stopped, no pages, no log-in under way, the log empty.
void browserLoginResetForTest();
// Tests: a log-in under way with this value, its start page served, as a
// browser opened on it would leave it (an empty value: none under way).
void browserLoginUnderWayForTest(const std::string& state);
