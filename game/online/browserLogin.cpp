#include "game/online/browserLogin.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>

#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/platform/tavoHttpServer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/platform/tavoSystemInfo.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "game/online/backendLogin.h"
#include "game/online/netSettings.h"
#include "game/online/secretText.h"

namespace {

// The page buffers: made once on the main thread, read by the worker.
struct SBrowserPages {
    std::string startPage;      // with the mark where the log-in address goes
    std::string endPage;
    std::string loginAddress;
};

// The log-in as the main thread and the worker share it.
struct SHandover {
    std::mutex  lock;
    bool        underWay    = false;   // started by startBrowserLogin, no end page yet
    bool        startServed = false;   // its start page went out
    std::string state;                 // the log-in's own value, which its end page must carry
    std::string ticket;                // the end page's ticket, until the main thread takes it
};

struct SServer {
    CHttpServer*     server = nullptr;
    uint16_t         port   = 0;
    CBrowserLoginLog log;
};

std::shared_ptr<const SBrowserPages> g_pages;   // through std::atomic_load / atomic_store
SHandover                            g_handover;
SServer                              g_server;   // main thread

std::shared_ptr<const SBrowserPages> pages() { return std::atomic_load(&g_pages); }


std::string pageAnswer(const std::string& page) {
    char head[160];
    std::snprintf(head, sizeof head,
                  "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: %zu\r\n\r\n",
                  page.size());
    return head + page;
}

// The start page with the log-in address in place of every mark.
std::string filledStartPage(const SBrowserPages& p) {
    std::string page;
    const size_t markLength = std::strlen(kOauthLoginPageMark);
    size_t from = 0;
    for (;;) {
        const size_t mark = p.startPage.find(kOauthLoginPageMark, from);
        if (mark == std::string::npos) break;
        page.append(p.startPage, from, mark - from);
        page += p.loginAddress;
        from = mark + markLength;
    }
    page.append(p.startPage, from, std::string::npos);
    return page;
}

bool serveRequest(CHttpServerConnection* connection, const SHttpServerRequest& request, void*) {
    std::string answer;
    if (!oauthPageAnswer(request.path, request.query, answer)) return false;
    httpServerWrite(connection, answer.data(), answer.size());
    return true;
}

CHttpServer* startOn(const char* ports) {
    return httpServerStart(ports, 1, serveRequest, nullptr);
}

// The game window to the front (main thread).
void raiseGameWindow() {
    ++g_server.log.raises;
    if (COsWindow* window = gameWindow()) window->Raise();
}

// A log-in under way from now on (with its value), or none; no start page
// served, no ticket waiting.
void resetHandover(bool underWay, const std::string& state = std::string()) {
    std::lock_guard<std::mutex> hold(g_handover.lock);
    g_handover.underWay = underWay;
    g_handover.startServed = false;
    g_handover.state = underWay ? state : std::string();
    wipeString(g_handover.ticket);
}

// A new log-in's value: 128 bits of the system's random source as 32
// lower-case hex digits; empty when the source fails.
std::string newLoginState() {
    unsigned char bytes[kOauthStateBytes];
    if (!osRandomBytes(bytes, sizeof bytes)) return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string state;
    for (const unsigned char b : bytes) {
        state += kHex[b >> 4];
        state += kHex[b & 15];
    }
    return state;
}

// Equal texts, compared in a time that does not tell how much of them
// agrees.
bool sameState(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

void takeTicket(CSecretText& out) {
    std::lock_guard<std::mutex> hold(g_handover.lock);
    out.Set(g_handover.ticket.c_str(), g_handover.ticket.size());
    wipeString(g_handover.ticket);
}

void mongooseCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (args.ArgIs(1, "googleToken")) {
        CSecretText ticket;
        takeTicket(ticket);
        if (ticket.Empty()) return;   // nothing was received, or it was taken already
        consoleQueue("menucmd MF_GoogleLoginPCDone");
        consoleQueue("timer setAsyncWait 1");
        consoleQueue("loadmenu AsyncNoticeDialog.txt");
        ++g_server.log.ticketsHandedOver;
        backendLoginAuthTicket(ticket.Reveal().c_str());
    } else if (args.ArgIs(1, "cancelGoogleLogin")) {
        if (g_server.server == nullptr) return;
        resetHandover(false);
        consoleQueue("menucmd MF_OpenidCancelled");
    } else if (args.ArgIs(1, "raiseWindow")) {
        raiseGameWindow();
    }
}

CConsoleRegistrar g_mongooseReg("mongoose", mongooseCommand, false,
                                "mongoose googleToken | cancelGoogleLogin | raiseWindow", ConsoleGate::localOnly);

}  // namespace

bool oauthTicketIsUrlSafe(const std::string& ticket) {
    return ticket.size() <= kOauthTicketMax && loginIsUrlSafe(ticket.data(), ticket.size());
}

bool oauthQueryValue(const char* query, const char* name, std::string& value) {
    value.clear();
    if (query == nullptr || name == nullptr) return false;
    const size_t nameLength = std::strlen(name);
    // The parameters, '&'-separated; the first one named exactly so.
    const char* at = query;
    for (;;) {
        const char* end = std::strchr(at, '&');
        const size_t length = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
        if (length > nameLength && std::strncmp(at, name, nameLength) == 0 && at[nameLength] == '=') {
            value.assign(at + nameLength + 1, length - nameLength - 1);
            return true;
        }
        if (end == nullptr) return false;
        at = end + 1;
    }
}

bool oauthEndTicket(const char* query, std::string& ticket) {
    std::string value;
    if (!oauthQueryValue(query, "auth", value) || !oauthTicketIsUrlSafe(value)) {
        wipeString(value);
        ticket.clear();
        return false;
    }
    ticket.swap(value);
    return true;
}

std::string makerPageAddress(const std::string& webPages, const char* path) {
    if (webPages.rfind("https://", 0) != 0 || webPages.size() <= 8) return "";
    for (size_t i = 8; i < webPages.size(); ++i) {
        const char c = webPages[i];
        if (!loginIsUrlSafe(&c, 1) && c != '/' && c != ':') return "";
    }
    std::string address = webPages;
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address + path;
}

std::string oauthLoginAddress(const std::string& webPages) {
    return makerPageAddress(webPages, kOauthLoginPagePath);
}

bool oauthPageAnswer(const char* path, const char* query, std::string& answer) {
    answer.clear();
    if (path == nullptr) return false;
    const std::shared_ptr<const SBrowserPages> p = pages();
    if (!p) return false;   // not read yet: nothing is answered

    if (std::strcmp(path, "/oauthstart") == 0) {
        {
            std::lock_guard<std::mutex> hold(g_handover.lock);
            if (g_handover.underWay) {
                g_handover.startServed = true;
                wipeString(g_handover.ticket);
            }
        }
        answer = pageAnswer(filledStartPage(*p));
        return true;
    }
    if (strcasecmp(path, "/oauthend") != 0) return false;

    answer = pageAnswer(p->endPage);
    std::string ticket;
    const bool hasTicket = oauthEndTicket(query, ticket);
    std::string state;
    oauthQueryValue(query, kOauthStateName, state);
    bool counts = false;
    {
        std::lock_guard<std::mutex> hold(g_handover.lock);
        // Only an end page that carries this log-in's value comes from the
        // log-in the program started; any other page that sends the
        // browser here is answered and changes nothing.
        counts = g_handover.underWay && g_handover.startServed && sameState(state, g_handover.state);
        if (counts) {
            // Only the first end page after the start page counts.
            g_handover.underWay = false;
            g_handover.startServed = false;
            g_handover.state.clear();
            wipeString(g_handover.ticket);
            if (hasTicket) g_handover.ticket.swap(ticket);
        }
    }
    wipeString(ticket);
    if (counts) {
        // The ticket is in place before its line is posted: the queue
        // orders the hand-over.
        postConsoleLineEvent("mongoose raiseWindow");
        postConsoleLineEvent(hasTicket ? "mongoose googleToken" : "menucmd MF_OpenidCancelled");
    }
    return true;
}

bool oauthServerStart() {
    ++g_server.log.serverStartCalls;
    g_server.log.webPagesAtStart = netSettings().webPages;
    if (g_server.server != nullptr) return true;
    if (netSettings().backendHost.empty()) return false;   // offline play: no log-in at all

    uint16_t port = 0;
    CHttpServer* server = startOn("127.0.0.1:0");
    int count = server != nullptr ? httpServerBoundPorts(server, &port, 1) : 0;
    if (server != nullptr && count < 0) {
        // The library could not tell the port the system chose: ask for one
        // that is free and name it.
        httpServerStop(server);
        const uint16_t free = loopbackFreePort();
        server = nullptr;
        if (free != 0) {
            const std::string ports = "127.0.0.1:" + std::to_string(free);
            server = startOn(ports.c_str());
            count = server != nullptr ? httpServerBoundPorts(server, &port, 1) : 0;
        }
    }
    if (server == nullptr) return false;
    if (count != 1 || port == 0) {
        httpServerStop(server);
        return false;
    }
    g_server.server = server;
    g_server.port = port;
    return true;
}

void oauthServerStop() {
    httpServerStop(g_server.server);
    g_server.server = nullptr;
    g_server.port = 0;
}

bool oauthServerRunning() { return g_server.server != nullptr; }

uint16_t oauthServerPort() { return g_server.port; }

void browserLoginSetPages(const std::string& startPage, const std::string& endPage, const std::string& webPages) {
    auto p = std::make_shared<SBrowserPages>();
    p->startPage = startPage;
    p->endPage = endPage;
    p->loginAddress = oauthLoginAddress(webPages);
    std::atomic_store(&g_pages, std::shared_ptr<const SBrowserPages>(std::move(p)));
}

void browserLoginLoadPages() {
    if (pages()) return;   // once
    auto read = [](const char* path, std::string& out) {
        CMemReader reader;
        if (!fileOpen(path, reader, kFileNoCache)) return false;
        out.assign(reinterpret_cast<const char*>(reader.Data()), reader.Size());
        return true;
    };
    std::string start;
    std::string end;
    if (!read(kOauthStartPagePath, start) || !read(kOauthEndPagePath, end)) return;   // the pages stay unanswered
    browserLoginSetPages(start, end, netSettings().webPages);
}

void startBrowserLogin(BrowserLoginProvider provider) {
    if (g_server.server == nullptr || g_server.port == 0) return;
    const bool google = provider == BrowserLoginProvider::google;
    const std::string state = newLoginState();
    if (state.empty()) {
        consoleDebugLogf("browser log-in: the system's random source failed; no log-in started");
        return;
    }
    resetHandover(true, state);
    char start[80];
    std::snprintf(start, sizeof start, "http://localhost:%u/oauthstart?provider=%s&%s=",
                  static_cast<unsigned>(g_server.port), google ? "google" : "plimo", kOauthStateName);
    const std::string address = start + state;
    ++g_server.log.browserOpens;
    g_server.log.lastAddress = address;
    openUrl(address.c_str());
    consoleQueue(google ? "menucmd MF_GoogleLoginPC" : "menucmd MF_PlimoLoginPC");
}

const CBrowserLoginLog& browserLoginLog() { return g_server.log; }

void browserLoginResetForTest() {
    oauthServerStop();
    std::atomic_store(&g_pages, std::shared_ptr<const SBrowserPages>());
    resetHandover(false);
    g_server.log = CBrowserLoginLog();
}

void browserLoginUnderWayForTest(const std::string& state) {
    resetHandover(!state.empty(), state);
    std::lock_guard<std::mutex> hold(g_handover.lock);
    g_handover.startServed = !state.empty();
}
