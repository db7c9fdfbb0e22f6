// The browser log-in's request reader: the path and query a browser (or
// any local program) sends the log-in's web server, through the page
// answer and the end page's ticket reader.
#include <cstdint>
#include <cstring>
#include <string>

#include "TavoEngine/app/tavoEventQueue.h"
#include "game/online/browserLogin.h"
#include "tests/fuzz/fuzzReaders.h"

namespace {

bool urlSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || c == '.' ||
           c == '_' || c == '~' || c == '-';
}

}  // namespace

// Input: [choices][query...], the query up to its first zero byte (the
// server hands the handler C strings). The choice byte's value modulo 6
// picks the path (the two pages in their spellings and one other); its bit
// 3 puts a log-in under way, with the value "s0" and its start page served.
// An end page hands something to the main thread only for a log-in under
// way and only when its query's first "state" is that log-in's value.
bool fuzzOauthRequest(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    const bool underWay = (data[0] & 8) != 0;
    browserLoginUnderWayForTest(underWay ? "s0" : "");
    static const bool pagesSet = [] {
        browserLoginSetPages("<a href=\"%LOGIN_PAGE%\">start</a>", "end", "https://pages.example.test");
        return true;
    }();
    (void)pagesSet;
    const char* paths[] = {"/oauthend", "/OAuthEnd", "/oauthstart", "/OAUTHSTART", "/other", ""};
    const char* path = paths[data[0] % 6];
    const std::string query(reinterpret_cast<const char*>(data + 1),
                            strnlen(reinterpret_cast<const char*>(data + 1), size - 1));

    std::string ticket;
    const bool found = oauthEndTicket(query.c_str(), ticket);
    if (found != !ticket.empty()) return false;
    if (found) {
        if (ticket.size() > kOauthTicketMax) return false;
        for (const char c : ticket)
            if (!urlSafe(c)) return false;
        if (query.find("auth=" + ticket) == std::string::npos) return false;
    }

    std::string answer;
    const bool handled = oauthPageAnswer(path, query.c_str(), answer);
    const bool isPage = std::strcmp(path, "/oauthstart") == 0 || std::strcmp(path, "/oauthend") == 0 ||
                        std::strcmp(path, "/OAuthEnd") == 0;
    if (handled != isPage) return false;
    if (handled && answer.rfind("HTTP/1.1 200 OK\r\n", 0) != 0) return false;
    std::string state;
    const bool carriesIt = oauthQueryValue(query.c_str(), "state", state) && state == "s0";
    const bool handedOver = gameLoopEventsPending() != 0;
    resetGameLoopEventsForTest();
    browserLoginUnderWayForTest("");
    return !handedOver || (underWay && carriesIt && std::strcmp(path, "/oauthstart") != 0);
}
