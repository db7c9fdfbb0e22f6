#include "game/online/serverLocations.h"

#include <cstring>

#include "TavoEngine/util/tavoSymbol.h"

namespace {

struct SRowSeed {
    const char* code;
    int32_t     bit;
    const char* note;
};

constexpr SRowSeed kRows[kServerLocationRows] = {
    {"usca", 0, "Fremont 1"}, {"usca", 0, "Fremont 2"}, {"usca", 0, "Fremont 3"}, {"uswa", 1, ""},
    {"usga", 2, ""},          {"usnj", 3, ""},          {"ustx", 4, ""},          {"usil", 5, ""},
    {"jp", 6, ""},            {"uk", 7, "London 1"},    {"uk", 7, "London 2"},    {"ausy", 8, "Sydney 1"},
    {"rumo", 9, ""},          {"desa", 10, "Saxony 1"}, {"br", 11, ""},           {"sg", 12, ""},
    {"fr", 13, ""},           {"nl", 14, ""},           {"usut", 15, ""},         {"sa", 16, ""},
    {"ukm", 17, ""},          {"defr", 18, "Frankfurt 1"}, {"defr", 18, "Frankfurt 2"},
    {"uscala", 19, "LA 1"},   {"caqb", 20, ""},         {"se", 21, ""},           {"usdc", 22, ""},
};

struct SLabel {
    const char* code;
    const char* label;
    char        flag;
};

// Windows-1252 texts: "\xE9" is the 'é' of Québec.
constexpr SLabel kLabels[] = {
    {"usca", "Fremont, CA", 'c'},
    {"uscala", "Los Angeles, CA", 'c'},
    {"usdc", "Washington, DC", 'N'},
    {"caqb", "Montreal, Qu\xE9" "bec", 'M'},
    {"uswa", "Seattle, WA", 'w'},
    {"usil", "Chicago, IL", 'I'},
    {"sa", "Johannesburg, South Africa", 'S'},
    {"uk", "London, England", 'u'},
    {"ukm", "Manchester, England", 'u'},
    {"rumo", "Moscow, Russia", 'r'},
    {"desa", "Saxony, Germany", 's'},
    {"defr", "Frankfurt, Germany", 's'},
    {"br", "Sao Paulo, Brazil", 'b'},
    {"sg", "Singapore", 'x'},
    {"ustx", "Dallas, TX", 't'},
    {"usga", "Atlanta, GA", 'g'},
    {"usnj", "Newark, NJ", 'n'},
    {"usut", "Salt Lake City, UT", 'U'},
    {"ausy", "Sydney, Australia", 'a'},
    {"fr", "Paris, France", 'p'},
    {"nl", "Amsterdam, Netherlands", 'o'},
    {"se", "Hudiksvall, Sweden", 'W'},
};
constexpr SLabel kTokyo = {"jp", "Tokyo, Japan", 'j'};

const SLabel& labelOf(const char* code) {
    if (code != nullptr)
        for (const SLabel& l : kLabels)
            if (std::strcmp(l.code, code) == 0) return l;
    return kTokyo;
}

std::vector<ServerLocationEntry>& table() {
    static std::vector<ServerLocationEntry> rows = [] {
        std::vector<ServerLocationEntry> r;
        for (const SRowSeed& s : kRows) r.push_back({s.code, "", s.bit, s.note});
        return r;
    }();
    return rows;
}

std::vector<DynamicServer> g_dynamic;

}  // namespace

const std::vector<ServerLocationEntry>& serverLocations() { return table(); }

void serverLocationsBuild(const std::vector<std::string>& hosts) {
    std::vector<ServerLocationEntry>& rows = table();
    for (size_t i = 0; i < rows.size(); ++i) rows[i].host = i < hosts.size() ? hosts[i] : std::string();
}

const ServerLocationEntry* serverLocationFind(const char* code) {
    if (code == nullptr) return nullptr;
    for (const ServerLocationEntry& row : table())
        if (row.code == code) return &row;
    return nullptr;
}

const char* serverLocationLabelText(const char* code) { return labelOf(code).label; }
char        serverLocationFlagChar(const char* code)  { return labelOf(code).flag; }

char serverLocationLabel(const char* code) {
    const SLabel& l = labelOf(code);
    symSet("_LastSrvLoc_", l.label);
    return l.flag;
}

bool serverLocationUsable(const char* /*code*/) { return true; }

void serverFlagSet(const char* /*code*/, bool /*setChosen*/) {}
void playingOnServerFromLocation() {}
void serverLocationForHost(const char* /*host*/) { symSet("ServerFlagNote", ""); }

void     serverLocationsEnableAll() {}
void     worldMapNeedSetupUpdate() {}
uint32_t serverLocationMask() { return 0; }

bool dynamicServerAdd(const DynamicServer& server) {
    for (const DynamicServer& d : g_dynamic)
        if (d == server) return false;
    g_dynamic.push_back(server);
    return true;
}
const std::vector<DynamicServer>& dynamicServers() { return g_dynamic; }

void requestServerPings() {}
void onServerPings(const char* /*body*/, size_t /*length*/) {}
void latencyRecheckUpdate() {}

void serverSelectRefresh() {}
void onServerList(const char* /*body*/, size_t /*length*/) {}
bool serverPingTargetValid(const char* /*text*/, size_t /*length*/) { return false; }
std::string serverPingsReport(const std::map<std::string, ServerPingTotals>& /*totals*/, float /*frequency*/) {
    return "{}";
}

void serverAggrPingAdd(int /*ping*/) {}
void serverAggrPingReset() {}

void serverLocationsResetForTest() { g_dynamic.clear(); }
