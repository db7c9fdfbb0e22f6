/*
 * Measures the latency to the game server locations, reports it to the backend, and turns the
 * backend's judgement into console symbols for each location. A refresh asks for the server list.
 * Its answer becomes one heap-allocated ping run, handed back and forth between the HTTP request
 * and the reply handler, one target at a time, until no target is left and the averages are sent.
 * A separate answer carries the judgement, which sets the usable flags and ping texts and is aged
 * against the local clock to decide when a new check is due. The fixed location table, the servers
 * added at run time and the lobby ping totals are file-wide state that the lookup and flag
 * functions share.
 */
#include "game/online/serverLocations.h"

#include <cctype>
#include <cfloat>
#include <cinttypes>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/netCommand.h"
#include "game/online/netHttp.h"

namespace {

// The constant part of a table row. The host is not here because it arrives later, through
// `serverLocationsBuild`.
struct SRowSeed {
    const char* code;
    int32_t     bit;
    const char* note;
};

// The order matters: `serverLocationsBuild` hands out hosts by position. Rows with the same code
// carry the same bit, so three Fremont rows still make one bit in the location mask.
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
// Kept out of `kLabels` because it doubles as the fallback: "jp", an unknown code and a null code
// all end here.
constexpr SLabel kTokyo = {"jp", "Tokyo, Japan", 'j'};

// Never fails, so callers can use the label and flag unchecked. The reference is to constant data
// and stays valid.
const SLabel& labelOf(const char* code) {
    if (code != nullptr)
        for (const SLabel& l : kLabels)
            if (std::strcmp(l.code, code) == 0) return l;
    return kTokyo;
}

// Built on first use, with empty hosts. Later code changes the hosts but not the number of rows,
// so pointers to rows stay valid.
std::vector<ServerLocationEntry>& table() {
    static std::vector<ServerLocationEntry> rows = [] {
        std::vector<ServerLocationEntry> r;
        for (const SRowSeed& s : kRows) r.push_back({s.code, "", s.bit, s.note});
        return r;
    }();
    return rows;
}

// Two tokens a location, its code and its address list, so this leaves room for 128 locations.
constexpr int    kListTokens       = 256;   // top-level tokens of a server list
constexpr int    kListAddresses    = 32;    // addresses of one location
constexpr float  kPingActiveReset  = 5.0f;
constexpr float  kLatencyActReset  = 30.0f;
constexpr float  kReportRetry      = 2.0f;  // "rooms requestSrvPings" after a report
constexpr float  kRefreshRetry     = 2.0f;  // "serverselect refresh" after an empty judgement
// Milliseconds; a judged ping from here up is shown as "NA" and its location is not usable.
constexpr double kNaFrom           = 5000.0;
constexpr int64_t kRecheckMargin   = 300;   // seconds

std::vector<DynamicServer> g_dynamic;

// The backend's last judgement.
struct SPingJudgement {
    // `current` and `srvTime` both come from the backend. Only the difference of two local
    // readings is added to `srvTime`, so the local clock need not agree with the backend's.
    int64_t current   = 0;
    int64_t srvTime   = 0;
    double  arrivedAt = 0.0;   // seconds since the counter start
};
SPingJudgement g_judgement;

// The player's own pings in a game lobby: 64-bit, so a long lobby of large
// pings never wraps.
int64_t g_aggrCount = 0;
int64_t g_aggrSum   = 0;

// These three build the symbol names of a location: "usca" gives "usca_ok" (usable), "_usca_p_"
// (ping text) and "_usca_pAct_" (ping under way).
std::string okName(const std::string& code) { return code + "_ok"; }
std::string pingName(const std::string& code) { return "_" + code + "_p_"; }
std::string activeName(const std::string& code) { return "_" + code + "_pAct_"; }

// A location code the backend names becomes part of symbol names and of a
// queued "sym set" line: letters, digits, '_' and '-' only, 1-31 bytes.
bool codeUsable(const char* text, size_t length) {
    if (length == 0 || length > 31) return false;
    for (size_t i = 0; i < length; ++i) {
        // `isalnum` is undefined for negative values, which a plain char above 127 may be.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

// The ping run: created when the server list arrives, gone after the report.
struct SPingRun {
    // Worked from the back. A code appears once for each of its addresses, and their replies are
    // added up under that code.
    std::vector<std::pair<std::string, std::string>> targets;   // (code, address)
    std::map<std::string, ServerPingTotals>          totals;    // by code, ascending
    int64_t                                          sent = 0;  // the time of the ping under way
    // True until the first ping is attempted, so the run-wide activity symbol and its timed reset
    // are set up once a run.
    bool                                             first = true;
};

// Declared early because `pingLast` and `pingReply` call each other.
void pingReply(void* user, const uint8_t* body, uint32_t length);

void sendReport(const std::string& body) { backendPut("serverpings", body.data(), body.size(), nullptr, nullptr); }

// Takes the run and frees it on return. The report goes out even when no ping was answered; its
// body is then "{}".
void finishRun(std::unique_ptr<SPingRun> run) {
    sendReport(serverPingsReport(run->totals, static_cast<float>(perfFrequency())));
    consoleQueue("rooms requestSrvPings", kReportRetry);
    symSet("_LatencyCheckAct_", "0");
}

// Pings the last target; a request that cannot even be made counts as
// a failed one, so the run always reaches its report.
void pingLast(std::unique_ptr<SPingRun> run) {
    // Each pass either hands the run to a request and returns, or drops the target that could not
    // be asked and tries the next.
    while (!run->targets.empty()) {
        const auto& target = run->targets.back();
        const std::string active = activeName(target.first);
        symSet(active.c_str(), "1");
        // `pingReply` clears this symbol only on a matching echo. The queued line clears it after
        // a ping that failed or could not be sent.
        consoleQueue(("sym set " + active + " 0").c_str(), kPingActiveReset);
        if (run->first) {
            run->first = false;
            symSet("_LatencyCheckAct_", "1");
            consoleQueue("sym set _LatencyCheckAct_ 0", kLatencyActReset);
        }
        // Serves twice: as the start of the measurement and as the value the server must echo.
        run->sent = perfTicks();
        char form[40];
        std::snprintf(form, sizeof form, "time=%" PRId64, run->sent);
        const std::string url = "http://" + target.second + "/ping";
        SPingRun* raw = run.get();
        // The run is released only once the request is accepted. On a refusal it is still owned
        // here and used for the next target, so a refused request must not call `pingReply`.
        if (httpPost(url.c_str(), form, std::strlen(form), pingReply, raw)) {
            run.release();   // the reply owns it now
            return;
        }
        debugPrintf("serverselect: cannot ping %s", target.second.c_str());
        run->targets.pop_back();
    }
    finishRun(std::move(run));
}

// The echoed number at the start of the body, when it is the one sent.
bool echoMatches(const uint8_t* body, uint32_t length, int64_t sent) {
    // An empty or missing body counts as a failed ping.
    if (body == nullptr || length == 0) return false;
    const char* text = reinterpret_cast<const char*>(body);
    size_t end = 0;
    if (end < length && text[end] == '-') ++end;
    // Reads at most 19 digits, the length of the largest 64-bit value, and ignores what follows
    // them. "123\n" matches a sent 123, while "-" alone has no digit and fails.
    const size_t digits = end;
    while (end < length && end - digits < 19 && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == digits) return false;
    // The digits are copied into a string first because the body comes with a length and need not
    // end in a zero byte.
    return std::strtoll(std::string(text, end).c_str(), nullptr, 10) == sent;
}

void pingReply(void* user, const uint8_t* body, uint32_t length) {
    // Takes ownership back from the request, so the run is freed on an early return too.
    std::unique_ptr<SPingRun> run(static_cast<SPingRun*>(user));
    // Read before anything else so that checking the reply does not count as latency.
    const int64_t now = perfTicks();
    if (run->targets.empty()) return;   // cannot happen: a ping is always for the last target
    // A reference into the last target, so the `pop_back` below must stay after its last use.
    const std::string& code = run->targets.back().first;
    // A failed ping adds no entry to the totals; a location with no good reply is missing from the
    // report instead of showing 0.
    if (echoMatches(body, length, run->sent)) {
        ServerPingTotals& t = run->totals[code];
        t.sum += now - run->sent;
        t.count += 1;
        symSet(activeName(code).c_str(), "0");
    }
    run->targets.pop_back();
    // The next ping starts only after this reply, so the pings of a run do not disturb each
    // other's times.
    pingLast(std::move(run));
}

// The factor as the float it is; one beyond a float's range is infinite.
float singlePrecision(double value) {
    // Converting a double outside float's range is undefined, hence the explicit infinity. A NaN
    // fails this comparison and passes through as NaN; `onServerPings` shows both as "NA".
    if (std::fabs(value) > static_cast<double>(FLT_MAX)) return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

// Seconds on the counter, whole.
int64_t wholeSeconds(double seconds) { return static_cast<int64_t>(seconds); }

// srvTime + elapsed > current + margin, without overflowing.
bool checkDue(int64_t srvTime, int64_t elapsed, int64_t current) {
    // The sum of two 64-bit values from the backend could overflow as integers. With `current` 700
    // and no time elapsed, a `srvTime` of 1000 is not yet due and 1001 is.
    const long double left = static_cast<long double>(srvTime) + static_cast<long double>(elapsed);
    return left > static_cast<long double>(current) + kRecheckMargin;
}

void serverSelectCommand(CConsoleArgs& args, CBaseObject*) {
    if (args.tokenCount >= 2 && std::strcmp(args.Arg(1), "refresh") == 0) serverSelectRefresh();
}

CConsoleRegistrar g_serverSelectReg("serverselect", serverSelectCommand, false,
                                    "serverselect refresh: measure the latency to every server location");

void onServerListAnswer(const char* body, int length, void*) {
    // A negative length becomes 0; cast directly it would turn into a huge size.
    onServerList(body, length < 0 ? 0 : static_cast<size_t>(length));
}

void onServerPingsAnswer(const char* body, int length, void*) {
    onServerPings(body, length < 0 ? 0 : static_cast<size_t>(length));
}

// Frames since the last recheck or refresh.
int g_recheckFrames = 0;

}  // namespace

const std::vector<ServerLocationEntry>& serverLocations() { return table(); }

void serverLocationsBuild(const std::vector<std::string>& hosts) {
    std::vector<ServerLocationEntry>& rows = table();
    // Hosts go to rows by index. Rows past the end of `hosts` are emptied, so no host of an
    // earlier list survives, and surplus hosts are ignored.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].host = i < hosts.size() ? hosts[i] : std::string();
}

// Returns the first row of a code: "uk" gives the "London 1" row, never "London 2". Null for an
// unknown code.
const ServerLocationEntry* serverLocationFind(const char* code) {
    if (code == nullptr) return nullptr;
    for (const ServerLocationEntry& row : table())
        if (row.code == code) return &row;
    return nullptr;
}

const char* serverLocationLabelText(const char* code) { return labelOf(code).label; }
char        serverLocationFlagChar(const char* code)  { return labelOf(code).flag; }

// More than a lookup: it also leaves the label in "_LastSrvLoc_", so the functions that set flags
// through it update that symbol too.
char serverLocationLabel(const char* code) {
    const SLabel& l = labelOf(code);
    symSet("_LastSrvLoc_", l.label);
    return l.flag;
}

bool serverLocationUsable(const char* code) {
    return symIsTrue(okName(code != nullptr ? code : "").c_str());
}

// With `setChosen` the flag is also stored as the chosen server's, not just as that of the server
// being played on.
void serverFlagSet(const char* code, bool setChosen) {
    const char flag[2] = {serverLocationLabel(code), '\0'};
    if (setChosen) symSet("ServerFlagChar", flag);
    symSet("PlayingOnServerFlagChar", flag);
    symSet("PlayingOnServerLocation", code != nullptr ? code : "");
}

void playingOnServerFromLocation() {
    std::string location;
    symGet("ServerLocation", location);
    const char flag[2] = {serverLocationLabel(location.c_str()), '\0'};
    symSet("PlayingOnServerFlagChar", flag);
    symSet("PlayingOnServerLocation", location.c_str());
}

// The fixed table is searched before the servers added at run time. For an unknown host the flag
// and location symbols keep their values, but the note is emptied.
void serverLocationForHost(const char* host) {
    const std::string* code = nullptr;
    const std::string* note = nullptr;
    // Rows without a host hold an empty string, so an empty `host` would match the first of them.
    if (host != nullptr && host[0] != '\0') {
        for (const ServerLocationEntry& row : table())
            if (row.host == host) {
                code = &row.code;
                note = &row.note;
                break;
            }
        if (code == nullptr)
            for (const DynamicServer& d : g_dynamic)
                if (d.host == host) {
                    code = &d.code;
                    note = &d.note;
                    break;
                }
    }
    if (code != nullptr) {
        const char flag[2] = {serverLocationLabel(code->c_str()), '\0'};
        symSet("PlayingOnServerFlagChar", flag);
        symSet("PlayingOnServerLocation", code->c_str());
    }
    symSet("ServerFlagNote", note != nullptr ? note->c_str() : "");
}

// Rows that share a code write the same symbol again, which changes nothing.
void serverLocationsEnableAll() {
    for (const ServerLocationEntry& row : table()) symSet(okName(row.code).c_str(), "1");
    symSet("WorldMapNeedSetup", "1");
}

// The symbol is "1" only while every location in the table is usable; one unusable location is
// enough for "0".
void worldMapNeedSetupUpdate() {
    bool all = true;
    for (const ServerLocationEntry& row : table())
        if (!serverLocationUsable(row.code.c_str())) {
            all = false;
            break;
        }
    symSet("WorldMapNeedSetup", all ? "1" : "0");
}

uint32_t serverLocationMask() {
    uint32_t mask = 0;
    // With only "usca" (bit 0) and "jp" (bit 6) usable the mask is 1 + 64 = 65. The `& 31` keeps
    // the shift within 32 bits.
    for (const ServerLocationEntry& row : table())
        if (serverLocationUsable(row.code.c_str())) mask |= 1u << (row.bit & 31);
    return mask;
}

// Returns whether the server was added; an equal one already in the list is not added twice.
bool dynamicServerAdd(const DynamicServer& server) {
    for (const DynamicServer& d : g_dynamic)
        if (d == server) return false;
    g_dynamic.push_back(server);
    return true;
}

const std::vector<DynamicServer>& dynamicServers() { return g_dynamic; }

void requestServerPings() { backendQueryPings(onServerPingsAnswer); }

// Takes the backend's judgement. A null body or an empty "Servers" object queues another refresh;
// a null body leaves the last judgement as it was.
void onServerPings(const char* body, size_t length) {
    bool retry = true;
    if (body != nullptr) {
        CJsonRef doc;
        if (!jsonParseDocument(body, length, doc)) return;
        const float   conv   = singlePrecision(doc.Member("PingConv").AsFloat());
        const int32_t thresh = doc.Member("PingThresh").AsInt();
        g_judgement.current   = doc.Member("Current").AsInt64();
        g_judgement.srvTime   = doc.Member("SrvTime").AsInt64();
        g_judgement.arrivedAt = perfSeconds();
        // No time has passed since the answer, so elapsed is 0; `latencyRecheckUpdate` repeats the
        // test later with the real figure.
        symSet("_LatencyCheckOk_", checkDue(g_judgement.srvTime, 0, g_judgement.current) ? "1" : "0");
        const CJsonRef servers = doc.Member("Servers");
        if (!servers.IsObject()) return;
        for (int i = 0; i < servers.Count(); ++i) {
            const CJsonEntry member = servers.MemberAt(i);
            // The key becomes part of symbol names, so an unusable one is skipped and the other
            // locations are still read.
            if (!codeUsable(member.key.data(), member.key.size())) continue;
            const std::string code(member.key);
            // The fraction is cut before the threshold test, so the text and the verdict agree. A
            // value of 1234 with a factor of 0.1 gives 123 ms, which is usable at a threshold of
            // 123 and not at 122.
            const double ms = std::trunc(static_cast<double>(member.value.AsInt64()) * static_cast<double>(conv));
            const bool na = !std::isfinite(ms) || ms >= kNaFrom;
            symSet(okName(code).c_str(), na || ms > thresh ? "0" : "1");
            char text[32] = "NA";
            // Only the low end needs a clamp before the cast, because anything from 5000 up has
            // already become "NA".
            if (!na) std::snprintf(text, sizeof text, "%d ms", ms < INT32_MIN ? INT32_MIN : static_cast<int>(ms));
            symSet(pingName(code).c_str(), text);
        }
        // Covers table locations this answer does not name: one whose ping text is still "NA" from
        // earlier is made unusable again, even if `serverLocationsEnableAll` had enabled it.
        for (const ServerLocationEntry& row : table()) {
            const char* ping = symGetPtr(pingName(row.code).c_str());
            if (ping != nullptr && std::strcmp(ping, "NA") == 0) symSet(okName(row.code).c_str(), "0");
        }
        retry = servers.Count() == 0;
    }
    if (retry) consoleQueue("serverselect refresh", kRefreshRetry);
    // Opens the gate in `latencyRecheckUpdate`, which does nothing before this is set.
    symSet("_GotPingData_", "1");
}

void latencyRecheckUpdate() {
    if (!symIsTrue("_GotPingData_")) return;
    // Both times are cut to whole seconds before subtracting: an answer at 10.9 and a check at
    // 12.1 count as 2 seconds, not 1.
    const int64_t elapsed = wholeSeconds(perfSeconds()) - wholeSeconds(g_judgement.arrivedAt);
    symSet("_LatencyCheckOk_", checkDue(g_judgement.srvTime, elapsed, g_judgement.current) ? "1" : "0");
}

void latencyRecheckFrame() {
    // Runs the recheck on every 1501st call, so the length of the interval depends on the frame
    // rate.
    if (++g_recheckFrames > 1500) {
        g_recheckFrames = 0;
        latencyRecheckUpdate();
    }
}

void serverSelectRefresh() {
    // Restarts the frame count, so the next recheck comes a full interval after the refresh.
    g_recheckFrames = 0;
    backendPost("getserverlist", onServerListAnswer, nullptr, "%s", "");
}

// Collects the (code, address) pairs to ping, refusing bad codes and addresses one by one, and
// then starts the run.
void onServerList(const char* body, size_t length) {
    std::unique_ptr<SPingRun> run(new SPingRun());
    if (body != nullptr && length > 0) {
        std::vector<JsonToken> tokens(kListTokens);
        const int count = jsonParseTokens(body, length, tokens.data(), kListTokens);
        std::vector<JsonToken> addresses(kListAddresses);
        bool full = false;
        // Tokens alternate between a code and its address list. `i + 1 < count` drops a last code
        // without a value and skips the loop when the count is zero or negative.
        for (int i = 0; i + 1 < count; i += 2) {
            const JsonToken& key = tokens[static_cast<size_t>(i)];
            const JsonToken& value = tokens[static_cast<size_t>(i) + 1];
            const char* code = body + key.start;
            if (!codeUsable(code, static_cast<size_t>(key.length))) {
                debugPrintf("serverselect: a server location code was refused");
                continue;
            }
            const char* list = body + value.start;
            // The address list is parsed as a document of its own, so its token offsets count from
            // `list`, not from `body`.
            const int n = jsonParseTokens(list, static_cast<size_t>(value.length), addresses.data(), kListAddresses);
            for (int k = 0; k < n; ++k) {
                const JsonToken& a = addresses[static_cast<size_t>(k)];
                if (!serverPingTargetValid(list + a.start, static_cast<size_t>(a.length))) {
                    debugPrintf("serverselect: a ping address was refused");
                    continue;
                }
                if (run->targets.size() == kServerPingTargets) {
                    debugPrintf("serverselect: the server list names more than %zu ping servers; the rest are skipped",
                                kServerPingTargets);
                    // The inner `break` leaves only this location's addresses; `full` ends the
                    // outer loop as well.
                    full = true;
                    break;
                }
                run->targets.emplace_back(std::string(code, static_cast<size_t>(key.length)),
                                          std::string(list + a.start, static_cast<size_t>(a.length)));
            }
            if (full) break;
        }
    }
    // With nothing to ping an empty report is sent at once, and the run is freed here without
    // touching the activity symbols.
    if (run->targets.empty()) {
        sendReport("{}");
        return;
    }
    pingLast(std::move(run));
}

bool serverPingTargetValid(const char* text, size_t length) {
    if (text == nullptr) return false;
    const std::string target(text, length);
    const size_t colon = target.find(':');
    uint16_t port = 0;
    if (colon != std::string::npos && !netParsePortToken(target.c_str() + colon + 1, port)) return false;
    return netIsDottedAddress(target.substr(0, colon).c_str());
}

// Writes one JSON object with the average of each code in whole milliseconds, in the map's
// ascending order.
std::string serverPingsReport(const std::map<std::string, ServerPingTotals>& totals, float frequency) {
    std::string out = "{";
    for (const auto& entry : totals) {
        const ServerPingTotals& t = entry.second;
        if (t.count == 0) continue;
        // Ticks become milliseconds, and the added 0.5 makes the later cut to int round to
        // nearest. Two pings totalling 301000 ticks at a frequency of 1000000 average 150.5 ms and
        // are reported as 151.
        const double average = static_cast<double>(t.sum) * 1000.0 /
                                   (static_cast<double>(t.count) * static_cast<double>(frequency)) + 0.5;
        // A figure no int holds (a frequency of 0, a clock gone backwards)
        // is no measurement.
        if (!(average >= 0.0 && average < 2147483647.0)) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(average));
        out += '"';
        // Written without escaping; the codes of a ping run have passed `codeUsable`, which lets
        // no quote or backslash through.
        out += entry.first;
        out += "\":";
        out += number;
        out += ',';
    }
    // Removes the last comma. When every entry was skipped only "{" is there and must stay, giving
    // "{}".
    if (out.size() > 1) out.pop_back();
    out += '}';
    return out;
}

void serverAggrPingAdd(int ping) {
    if (ping <= 0) return;   // "N/A": no measurement
    // Counted before the division below, so the divisor is at least 1. Pings of 40 and 61 give a
    // count of 2, a sum of 101 and an average of 50, the fraction being cut.
    ++g_aggrCount;
    g_aggrSum += ping;
    symSet("ServerAggrPings", std::to_string(g_aggrCount).c_str());
    symSet("ServerAggrPing", std::to_string(g_aggrSum).c_str());
    symSet("ServerAggrPingAvg", std::to_string(g_aggrSum / g_aggrCount).c_str());
}

// Clears the counters and the symbols together, so the symbols do not show the old lobby until the
// next ping arrives.
void serverAggrPingReset() {
    g_aggrCount = 0;
    g_aggrSum = 0;
    symSet("ServerAggrPings", "0");
    symSet("ServerAggrPing", "0");
    symSet("ServerAggrPingAvg", "0");
}

// Resets the variables only; symbols and the hosts in the location table keep their values.
void serverLocationsResetForTest() {
    g_dynamic.clear();
    g_judgement = SPingJudgement();
    g_aggrCount = 0;
    g_aggrSum = 0;
    g_recheckFrames = 0;
}
