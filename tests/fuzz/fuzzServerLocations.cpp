// The server list and the backend's ping judgement.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "game/online/serverLocations.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// Host names are never looked up here.
uint32_t noResolver(const char*) { return 0; }

void resetLocations() {
    fuzz::resetConsole();
    backendResetForTest();
    CHttpRequest* r = nullptr;
    while (netClient().requestStart.Pop(r)) httpRequestDiscard(r);
    serverLocationsResetForTest();
}

// {} or {"code":number,...} with codes of letters, digits, '_' and '-'.
bool reportWellFormed(const std::string& report) {
    if (report.size() < 2 || report.front() != '{' || report.back() != '}') return false;
    for (const char c : report.substr(1, report.size() - 2))
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("_-\":,", c) == nullptr) return false;
    return true;
}

std::unique_ptr<char[]> copyOf(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> body(new char[size + 1]);
    if (size != 0) std::memcpy(body.get(), data, size);
    body[size] = '\0';   // as the backend hands a body over
    return body;
}

}  // namespace

// The input is the "getserverlist" answer. Every ping goes to a dotted
// address, one at a time, 64 at most; each is answered, alternately with its
// own number and with a failure, and the run ends with one well-formed
// report.
bool fuzzServerList(const uint8_t* data, size_t size) {
    resetLocations();
    jsonInitTables();
    netResolveClearForTesting();
    netResolveSetResolverForTesting(noResolver);
    const std::unique_ptr<char[]> body = copyOf(data, size);
    onServerList(size == 0 ? nullptr : body.get(), size);
    bool kept = true;
    int pings = 0;
    CHttpRequest* r = nullptr;
    while (netClient().requestStart.Pop(r)) {
        kept = kept && serverPingTargetValid(r->http.host.c_str(), r->http.host.size());
        const std::string text(r->http.text.begin(), r->http.text.end());
        const size_t at = text.find("\r\n\r\ntime=");
        const std::string echo = at == std::string::npos ? std::string() : text.substr(at + 9);
        kept = kept && text.compare(0, 11, "POST /ping ") == 0;
        const bool answer = (pings++ & 1) == 0;
        r->http.completion(r->http.user, answer ? reinterpret_cast<const uint8_t*>(echo.c_str()) : nullptr,
                           answer ? static_cast<uint32_t>(echo.size()) : 0);
        httpRequestDiscard(r);
        kept = kept && pings <= static_cast<int>(kServerPingTargets);
    }
    int reports = 0;
    for (const SDiscardedRequest& d : backendDiscardLog().requests)
        if (d.endpoint == "serverpings") {
            ++reports;
            kept = kept && reportWellFormed(d.body);
        }
    kept = kept && reports == 1;
    netResolveSetResolverForTesting(nullptr);
    netResolveClearForTesting();
    resetLocations();
    return kept;
}

// The input is the "queryJson" ping answer. Every ping text is "NA" or a
// number of milliseconds, and the only line it queues is a new measurement.
bool fuzzServerPings(const uint8_t* data, size_t size) {
    resetLocations();
    jsonInitTables();
    const std::unique_ptr<char[]> body = copyOf(data, size);
    onServerPings(body.get(), size);
    bool kept = true;
    for (const ServerLocationEntry& row : serverLocations()) {
        const char* ping = symGetPtr(("_" + row.code + "_p_").c_str());
        if (ping == nullptr || std::strcmp(ping, "NA") == 0) continue;
        char* end = nullptr;
        std::strtol(ping, &end, 10);
        kept = kept && end != ping && std::strcmp(end, " ms") == 0;
    }
    for (const CPendingCmd* p : consolePendingQueue())
        if (p->IsLive()) kept = kept && std::string(p->text, p->length) == "serverselect refresh";
    latencyRecheckUpdate();
    resetLocations();
    return kept;
}
