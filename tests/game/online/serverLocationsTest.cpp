// Server locations: labels and flags, usable locations, the played-on
// server, the backend's judgement and the ping run, driven request by
// request on a hand-moved clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "game/online/serverLocations.h"
#include "tests/support/onlineTestKit.h"

namespace {

// Maps a symbol that was never written to a visible marker, so a test can tell "never set" from
// "set to an empty text". A null pointer must not reach std::string either.
std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

std::string lastReport() {
    const auto& requests = backendDiscardLog().requests;
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (it->endpoint == "serverpings") return it->body;
    return "<none>";
}

// Counts by adding the comparison's result, 0 or 1, per logged request. The log must not be reset
// between the run and this call, or sent reports go uncounted.
int reportsSent() {
    int n = 0;
    for (const SDiscardedRequest& r : backendDiscardLog().requests) n += r.endpoint == "serverpings";
    return n;
}

// The symbol table, console queue, backend log, net client and location table live outside the
// fixture, so they are reset before and after a test. A flag or queued ping left by one test would
// otherwise change the next one's result.
class ServerLocations : public testing::Test {
protected:
    void SetUp() override {
        jsonInitTables();
        symTableReset();
        consoleCancelAll();
        backendResetForTest();
        netClient().ResetForTest();
        serverLocationsResetForTest();
        serverLocationsBuild({});
    }
    void TearDown() override {
        // Pings a test left waiting are popped and discarded one by one before the client is
        // reset. Once popped, a request belongs to whoever popped it.
        CHttpRequest* r = nullptr;
        while (netClient().requestStart.Pop(r)) httpRequestDiscard(r);
        consoleCancelAll();
        backendResetForTest();
        netClient().ResetForTest();
        serverLocationsResetForTest();
        serverLocationsBuild({});
        symTableReset();
    }

    // The ping waiting to start: its address ("127.0.0.1:<port>") and the
    // number of its "time" field; false when none waits.
    struct SPing {
        CHttpRequest* request = nullptr;
        uint16_t      port    = 0;
        std::string   time;
    };
    // Takes the ping out of the start queue without waiting, so false means that no run has a ping
    // ready at this moment. The caller then holds the request and must end it through answer().
    static bool nextPing(SPing& ping) {
        if (!netClient().requestStart.Pop(ping.request)) return false;
        ping.port = ping.request->http.port;
        const std::string text(ping.request->http.text.begin(), ping.request->http.text.end());
        // The blank line that ends the HTTP headers and the field name together are 9 characters
        // (4 + 5), so the value starts at offset at + 9. Without that pattern the time is left
        // empty.
        const size_t at = text.find("\r\n\r\ntime=");
        ping.time = at == std::string::npos ? "" : text.substr(at + 9);
        return true;
    }
    // The ping's answer (null: a failed request); the request is gone after.
    static void answer(SPing& ping, const char* body) {
        // The completion has to run while the request still exists, because it is called through
        // the request's own fields. Discarding comes second, and the pointer is then cleared so
        // the ping cannot be answered twice. ping.time is a separate copy and stays usable.
        CHttpRequest* r = ping.request;
        // A null body with length 0 stands for a failed request, while an empty string gives a
        // valid pointer with length 0: an answer that says nothing. When a run has targets left,
        // this call is also what makes its next ping available to nextPing.
        r->http.completion(r->http.user, reinterpret_cast<const uint8_t*>(body),
                           body != nullptr ? static_cast<uint32_t>(std::strlen(body)) : 0);
        httpRequestDiscard(r);
        ping.request = nullptr;
    }
    static void list(const std::string& body) { onServerList(body.c_str(), body.size()); }
    static void judgement(const std::string& body) { onServerPings(body.c_str(), body.size()); }

    // A member of the fixture, so it exists before SetUp and outlives TearDown. GoogleTest builds
    // a new fixture for each test, so time moved forward in one test does not carry over into
    // another.
    online_kit::CManualClock clock_{1000000};
};

TEST_F(ServerLocations, LabelsAndFlagCharacters) {
    // In the Quebec row the literal is split after \xE9 because a hex escape takes in as many hex
    // digits as follow, and b, e and c are all hex digits. Joined up, the escape would no longer
    // be one character.
    const struct {
        const char* name;
        const char* code;
        const char* label;
        char        flag;
    } cases[] = {
        {"Tokyo by its code", "jp", "Tokyo, Japan", 'j'},
        {"an unknown code is Tokyo", "zz", "Tokyo, Japan", 'j'},
        {"the empty code is Tokyo", "", "Tokyo, Japan", 'j'},
        {"codes compare exactly", "USCA", "Tokyo, Japan", 'j'},
        {"Fremont", "usca", "Fremont, CA", 'c'},
        {"Los Angeles shares Fremont's flag", "uscala", "Los Angeles, CA", 'c'},
        {"Quebec in Windows-1252", "caqb", "Montreal, Qu\xE9" "bec", 'M'},
        {"Manchester shares London's flag", "ukm", "Manchester, England", 'u'},
        {"Sweden", "se", "Hudiksvall, Sweden", 'W'},
    };
    for (const auto& c : cases) {
        // The call has two results: it returns the flag character and writes the label to
        // _LastSrvLoc_. It must therefore run before the symbol is read on the next line.
        EXPECT_EQ(serverLocationLabel(c.code), c.flag) << c.name;
        EXPECT_EQ(sym("_LastSrvLoc_"), c.label) << c.name;
    }
}

TEST_F(ServerLocations, TableRowsTakeTheConfiguredHostsInOrder) {
    const auto& rows = serverLocations();
    // An ASSERT, not an EXPECT: the indexes up to 26 below are valid only if the table has its
    // full size.
    ASSERT_EQ(rows.size(), static_cast<size_t>(kServerLocationRows));
    EXPECT_EQ(rows[0].code, "usca");
    EXPECT_EQ(rows[2].note, "Fremont 3");
    EXPECT_EQ(rows[23].code, "uscala");
    // Row numbers and mask bits are different things: the row at index 26 has bit 22. Code that
    // shifts by the row index instead of by this field would set the wrong bits.
    EXPECT_EQ(rows[26].bit, 22);
    // Hosts are handed out by position. Two hosts fill rows 0 and 1, and row 2 keeps an empty host
    // instead of making the build fail.
    serverLocationsBuild({"127.0.0.1", "127.0.0.2"});
    EXPECT_EQ(serverLocations()[1].host, "127.0.0.2");
    EXPECT_EQ(serverLocations()[2].host, "");
}

TEST_F(ServerLocations, UsableLocationsMaskAndWorldMap) {
    // Never written: usable.
    EXPECT_TRUE(serverLocationUsable("uk"));
    // Bits 0 to 22 all set, 8388607: a location whose _ok symbol was never written counts as
    // usable in the mask too.
    EXPECT_EQ(serverLocationMask(), (1u << 23) - 1);
    worldMapNeedSetupUpdate();
    EXPECT_EQ(sym("WorldMapNeedSetup"), "1");

    // The text "0" is what makes a location unusable. The mask reads the symbols afresh, whereas
    // WorldMapNeedSetup is checked only after an explicit update call.
    symSet("uk_ok", "0");
    symSet("usca_ok", "0");
    EXPECT_FALSE(serverLocationUsable("uk"));
    // "uk" owns bit 7 and "usca" bit 0, so 8388607 - 128 - 1 = 8388478 remains.
    EXPECT_EQ(serverLocationMask(), ((1u << 23) - 1) & ~(1u << 7) & ~1u);
    worldMapNeedSetupUpdate();
    EXPECT_EQ(sym("WorldMapNeedSetup"), "0");

    // Writes "1" even for usdc, whose symbol did not exist before, and brings WorldMapNeedSetup up
    // to date itself, with no separate update call.
    serverLocationsEnableAll();
    EXPECT_EQ(sym("uk_ok"), "1");
    EXPECT_EQ(sym("usdc_ok"), "1");
    EXPECT_EQ(sym("WorldMapNeedSetup"), "1");
    EXPECT_EQ(serverLocationMask(), (1u << 23) - 1);
}

TEST_F(ServerLocations, ChosenAndPlayedOnServer) {
    // The second argument decides whether the chosen server's flag, ServerFlagChar, is written
    // along with the played-on symbols. With false, as for "br" below, the choice stays at "u" and
    // only the played-on side moves.
    serverFlagSet("uk", true);
    EXPECT_EQ(sym("ServerFlagChar"), "u");
    EXPECT_EQ(sym("PlayingOnServerFlagChar"), "u");
    EXPECT_EQ(sym("PlayingOnServerLocation"), "uk");
    serverFlagSet("br", false);
    EXPECT_EQ(sym("ServerFlagChar"), "u");
    EXPECT_EQ(sym("PlayingOnServerFlagChar"), "b");

    // Here the code comes from the ServerLocation symbol instead of an argument, so the symbol has
    // to be set before the call.
    symSet("ServerLocation", "sg");
    playingOnServerFromLocation();
    EXPECT_EQ(sym("PlayingOnServerFlagChar"), "x");
    EXPECT_EQ(sym("PlayingOnServerLocation"), "sg");
}

TEST_F(ServerLocations, GameServerHostLookup) {
    std::vector<std::string> hosts(kServerLocationRows);
    for (int i = 0; i < kServerLocationRows; ++i) hosts[i] = "127.0.1." + std::to_string(i + 1);
    serverLocationsBuild(hosts);
    EXPECT_TRUE(dynamicServerAdd({"fr", "127.0.9.9", 3, "Paris 7"}));
    // The record is accepted although its address already belongs to row 9. Adding compares only
    // with other dynamic records, and the lookup settles the clash by searching the table first.
    EXPECT_TRUE(dynamicServerAdd({"nl", "127.0.1.10", 0, "shadowed"}));

    const struct {
        const char* name;
        const char* host;
        const char* flag;
        const char* location;
        const char* note;
    } cases[] = {
        {"a table row", "127.0.1.10", "u", "uk", "London 1"},   // the table before the dynamic list
        {"a row without a note", "127.0.1.27", "N", "usdc", ""},
        {"a dynamic server", "127.0.9.9", "p", "fr", "Paris 7"},
        {"unknown: flag and location kept, note emptied", "127.0.2.2", "p", "fr", ""},
        {"the empty host is no server", "", "p", "fr", ""},
    };
    // The order of the cases matters. The last two expect "p" and "fr" only because the dynamic
    // server before them wrote those values and an unmatched host leaves them alone.
    for (const auto& c : cases) {
        // A known old note goes in before each lookup, so an expected empty note proves that it
        // was cleared and not merely never written.
        symSet("ServerFlagNote", "old");
        serverLocationForHost(c.host);
        EXPECT_EQ(sym("PlayingOnServerFlagChar"), c.flag) << c.name;
        EXPECT_EQ(sym("PlayingOnServerLocation"), c.location) << c.name;
        EXPECT_EQ(sym("ServerFlagNote"), c.note) << c.name;
    }
}

TEST_F(ServerLocations, DynamicServersKeepOneOfEqualRecords) {
    // All four records share code and address. Only the second equals an earlier one in the number
    // and the note as well, so it is refused and three remain.
    EXPECT_TRUE(dynamicServerAdd({"uk", "127.0.0.5", 1, ""}));
    EXPECT_FALSE(dynamicServerAdd({"uk", "127.0.0.5", 1, ""}));
    EXPECT_TRUE(dynamicServerAdd({"uk", "127.0.0.5", 2, ""}));
    EXPECT_TRUE(dynamicServerAdd({"uk", "127.0.0.5", 1, "note"}));
    EXPECT_EQ(dynamicServers().size(), 3u);
}

TEST_F(ServerLocations, BackendJudgementSetsUsableAndPingSymbols) {
    struct SExpect {
        const char* symbol;
        const char* value;
    };
    // Worked figures: 201 * 0.5 = 100.5 is cut to 100 and just meets the threshold. -9000000000 *
    // 1e12 is far below the 32-bit range and is held at its lowest value, -2147483648. For the
    // re-check, 1301 - 1000 = 301 is over the limit of 300 and 1300 - 1000 is not.
    const struct {
        const char*          name;
        const char*          body;
        std::vector<SExpect> expect;
    } cases[] = {
        {"exactly the threshold keeps it, one above does not",
         R"({"PingConv":1.0,"PingThresh":100,"Servers":{"uk":100,"usca":101}})",
         {{"uk_ok", "1"}, {"_uk_p_", "100 ms"}, {"usca_ok", "0"}, {"_usca_p_", "101 ms"}}},
        {"the factor's product is truncated",
         R"({"PingConv":0.5,"PingThresh":100,"Servers":{"uk":201}})", {{"uk_ok", "1"}, {"_uk_p_", "100 ms"}}},
        {"5000 ms or more is NA and unusable under any threshold",
         R"({"PingConv":1,"PingThresh":9000,"Servers":{"uk":5000,"jp":4999}})",
         {{"uk_ok", "0"}, {"_uk_p_", "NA"}, {"jp_ok", "1"}, {"_jp_p_", "4999 ms"}}},
        {"an absurd factor is NA, not a wrapped number",
         R"({"PingConv":1e300,"PingThresh":100,"Servers":{"uk":1000}})", {{"uk_ok", "0"}, {"_uk_p_", "NA"}}},
        {"a large negative figure keeps a number",
         R"({"PingConv":1e12,"PingThresh":100,"Servers":{"uk":-9000000000}})",
         {{"uk_ok", "1"}, {"_uk_p_", "-2147483648 ms"}}},
        {"a code that cannot name a symbol is skipped",
         R"({"PingConv":1,"PingThresh":100,"Servers":{"a b":1,"x$y":1,"uk":1}})",
         {{"a b_ok", "<missing>"}, {"x$y_ok", "<missing>"}, {"uk_ok", "1"}}},
        {"the backend is ahead: the re-check is offered",
         R"({"Current":1000,"SrvTime":1301,"Servers":{"uk":1}})", {{"_LatencyCheckOk_", "1"}}},
        {"300 s ahead is not enough", R"({"Current":1000,"SrvTime":1300,"Servers":{"uk":1}})",
         {{"_LatencyCheckOk_", "0"}}},
        {"huge times do not wrap",
         R"({"Current":9223372036854775807,"SrvTime":9223372036854775807,"Servers":{"uk":1}})",
         {{"_LatencyCheckOk_", "0"}}},
    };
    for (const auto& c : cases) {
        // A fresh table per case keeps a symbol written by the previous body from satisfying this
        // one, and lets skipped codes show up as "<missing>".
        symTableReset();
        judgement(c.body);
        for (const SExpect& e : c.expect) EXPECT_EQ(sym(e.symbol), e.value) << c.name << ": " << e.symbol;
        EXPECT_EQ(sym("_GotPingData_"), "1") << c.name;
        // An answer that names at least one server is final: it must not queue another
        // measurement. Even a body whose locations all turn out unusable counts as an answer.
        EXPECT_TRUE(online_kit::CRecordingConsole::Queued().empty()) << c.name;
    }
}

TEST_F(ServerLocations, NaFromAnEarlierAnswerStillMakesTheLocationUnusable) {
    // The answer below names only "uk". The stored "NA" alone has to turn defr_ok from "1" to "0",
    // so a judgement also goes over locations it does not mention.
    symSet("_defr_p_", "NA");
    symSet("defr_ok", "1");
    judgement(R"({"PingConv":1,"PingThresh":100,"Servers":{"uk":1}})");
    EXPECT_EQ(sym("defr_ok"), "0");
    EXPECT_EQ(sym("uk_ok"), "1");
}

TEST_F(ServerLocations, EmptyOrFailedJudgementMeasuresAgainTwoSecondsLater) {
    // Two groups: an empty Servers object or a failed request queues a new refresh and marks the
    // data as received, while a malformed body does neither and leaves _GotPingData_ unwritten.
    const struct {
        const char* name;
        const char* body;   // null: the request failed
        bool        retry;
        const char* got;
    } cases[] = {
        {"empty Servers", R"({"PingConv":1,"PingThresh":100,"Servers":{}})", true, "1"},
        {"failed request", nullptr, true, "1"},
        {"Servers not an object", R"({"PingConv":1,"Servers":[]})", false, "<missing>"},
        {"no Servers at all", R"({"PingConv":1})", false, "<missing>"},
        {"not JSON", "Servers", false, "<missing>"},
    };
    for (const auto& c : cases) {
        symTableReset();
        // Drops the refresh queued by the previous case. Without it the second retry case would
        // find two lines, and the malformed ones would seem to have queued something.
        consoleCancelAll();
        // The failed request bypasses judgement(), which builds a std::string from its argument
        // and cannot take a null pointer.
        if (c.body != nullptr)
            judgement(c.body);
        else
            onServerPings(nullptr, 0);
        const auto queued = online_kit::CRecordingConsole::Queued();
        if (c.retry) {
            ASSERT_EQ(queued.size(), 1u) << c.name;
            EXPECT_EQ(queued[0].line, "serverselect refresh") << c.name;
            EXPECT_FLOAT_EQ(queued[0].delay, 2.0f) << c.name;
        } else {
            EXPECT_TRUE(queued.empty()) << c.name;
        }
        EXPECT_EQ(sym("_GotPingData_"), c.got) << c.name;
    }
}

TEST_F(ServerLocations, LatencyRecheckCountsWholeSecondsSinceTheAnswer) {
    perfTicks();   // the counter's start
    clock_.AdvanceSeconds(0.5);
    // The backend is 200 s ahead at the answer, so 101 more whole seconds are needed to pass 300.
    // The answer at 0.5 s counts as second 0: at 100.5 s the sum is 200 + 100 = 300, not enough,
    // and at 101.0 s it is 301.
    judgement(R"({"Current":1000,"SrvTime":1200,"Servers":{"uk":1}})");
    EXPECT_EQ(sym("_LatencyCheckOk_"), "0");
    clock_.AdvanceSeconds(100.0);   // 100.5 s: 100 whole seconds later
    latencyRecheckUpdate();
    EXPECT_EQ(sym("_LatencyCheckOk_"), "0");
    clock_.AdvanceSeconds(0.5);     // 101 whole seconds
    latencyRecheckUpdate();
    EXPECT_EQ(sym("_LatencyCheckOk_"), "1");

    // Through the lobby's frame counter: the 1501st frame re-checks.
    symSet("_LatencyCheckOk_", "x");
    for (int i = 0; i < 1500; ++i) latencyRecheckFrame();
    EXPECT_EQ(sym("_LatencyCheckOk_"), "x");
    latencyRecheckFrame();
    EXPECT_EQ(sym("_LatencyCheckOk_"), "1");

    // With _GotPingData_ at "0" the update must return without touching the result, even though
    // enough time has passed for a "1".
    symSet("_GotPingData_", "0");
    symSet("_LatencyCheckOk_", "x");
    latencyRecheckUpdate();
    EXPECT_EQ(sym("_LatencyCheckOk_"), "x");
}

TEST_F(ServerLocations, ReportAveragesByCodeAscending) {
    const float ns = 1e9f;
    // Each total is a sum of clock ticks and the number of answers. The frequency is ticks per
    // second, so 101000000 ticks over 2 answers at 1e9 are 101 ms / 2 = 50.5 ms. A zero count or a
    // zero frequency would mean a division by zero, and such codes are left out of the report.
    const struct {
        const char*                             name;
        std::map<std::string, ServerPingTotals> totals;
        float                                   frequency;
        const char*                             report;
    } cases[] = {
        {"nothing answered", {}, ns, "{}"},
        {"40 and 61 ms average 51 (50.5 rounded up)", {{"usca", {101000000, 2}}}, ns, R"({"usca":51})"},
        {"codes ascending, no blanks", {{"usca", {57000000, 1}}, {"uk", {140000000, 1}}}, ns,
         R"({"uk":140,"usca":57})"},
        {"a code without answers is left out", {{"uk", {0, 0}}, {"br", {1000000, 1}}}, ns, R"({"br":1})"},
        {"no frequency: no figure", {{"uk", {5, 1}}}, 0.0f, "{}"},
        {"a clock gone backwards: no figure", {{"uk", {-5000000, 1}}}, ns, "{}"},
    };
    for (const auto& c : cases) EXPECT_EQ(serverPingsReport(c.totals, c.frequency), c.report) << c.name;
}

TEST_F(ServerLocations, PingTargets) {
    const struct {
        const char* text;
        bool        valid;
    } cases[] = {
        {"127.0.0.1", true},        {"127.0.0.1:8080", true},  {"ping-1.example.test", false},
        {"localhost:1", false},     {"127.0.0.1:65535", true}, {"127.0.0.1:0", false},
        {"127.0.0.1:65536", false}, {"127.0.0.1:", false},     {"host/ping?x=1", false},
        {"host:80/x", false},       {"a b", false},            {"", false},
        {"-host", false},           {"user@host", false},      {"[::1]:80", false},
        {"host:8a", false},         {"host:1:2", false},       {"127.0.0.1:08080", true},
        {"127.0.0.256", false},     {"127.0.1", false},        {"127.0.0.1.5", false},
        {"127.0.0.1:1:2", false},   {"0.0.0.0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverPingTargetValid(c.text, std::strlen(c.text)), c.valid) << '"' << c.text << '"';
}

// One code with three addresses: the third is pinged first, then the second
// and the first; the average covers every answered ping, a failed one adds
// nothing, and the run reports once and asks for the judgement 2 s later.
TEST_F(ServerLocations, PingRunFromTheLastTargetBackwards) {
    list(R"({"usca":["127.0.0.1:1001","127.0.0.1:1002","127.0.0.1:1003"]})");
    // Both activity symbols, the overall one and the one for the code, are already on before the
    // first ping is answered. They go back to "0" only when the run ends.
    EXPECT_EQ(sym("_LatencyCheckAct_"), "1");
    EXPECT_EQ(sym("_usca_pAct_"), "1");
    SPing ping;
    const uint16_t order[] = {1003, 1002, 1001};
    // Seconds between sending and answering. The middle ping fails, so the average is (40 + 61) /
    // 2 = 50.5 ms, reported as 51. Dividing by all three pings would give 34.
    const double   trip[]  = {0.040, 0.0, 0.061};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(nextPing(ping)) << i;
        EXPECT_EQ(ping.port, order[i]) << i;
        // The next target is queued only by the previous ping's completion, so the queue must be
        // empty while one ping is still open.
        SPing another;
        EXPECT_FALSE(nextPing(another)) << "one ping at a time";
        // The clock stands still except here, so the measured round trip is exactly this step.
        clock_.AdvanceSeconds(trip[i]);
        if (i == 1) {
            answer(ping, nullptr);   // failed: no sample
        } else {
            const std::string echo = ping.time + "\n";
            answer(ping, echo.c_str());
        }
    }
    EXPECT_FALSE(nextPing(ping));
    EXPECT_EQ(lastReport(), R"({"usca":51})");
    EXPECT_EQ(sym("_LatencyCheckAct_"), "0");
    EXPECT_EQ(sym("_usca_pAct_"), "0");
    bool asked = false;
    // The queue may hold other lines, so the request is looked up by its text. The delay can be
    // compared exactly because 2.0 has an exact float form.
    for (const online_kit::SQueuedLine& q : online_kit::CRecordingConsole::Queued())
        if (q.line == "rooms requestSrvPings") asked = q.delay == 2.0f;
    EXPECT_TRUE(asked);
}

// However many servers the list names, a run pings the first 64 of the
// answer (the last of them first), one at a time, and reports once.
TEST_F(ServerLocations, ARunPingsAtMost64Targets) {
    // 128 codes with 32 addresses each make 4096 targets. The first 64 are all of c0 and c1, and
    // the last of c1 has port 1000 + 31 = 1031.
    std::string body = "{";
    for (int code = 0; code < 128; ++code) {
        body += (code > 0 ? ",\"c" : "\"c") + std::to_string(code) + "\":[";
        for (int k = 0; k < 32; ++k) body += (k > 0 ? ",\"127.0.0.1:" : "\"127.0.0.1:") + std::to_string(1000 + k) + "\"";
        body += "]";
    }
    list(body + "}");
    SPing ping;
    int pings = 0;
    std::string first;
    while (nextPing(ping)) {
        // Host and port are copied before answer(), which discards the request they are read from.
        if (pings++ == 0) first = ping.request->http.host + ":" + std::to_string(ping.port);
        answer(ping, nullptr);
    }
    EXPECT_EQ(pings, 64);
    EXPECT_EQ(first, "127.0.0.1:1031") << "the 64th target: the second code's last address";
    // All pings failed, and still exactly one report goes out: a run ends by using up its targets,
    // not by collecting samples.
    EXPECT_EQ(reportsSent(), 1);
}

TEST_F(ServerLocations, ServerListAnswersThatGiveNoTarget) {
    const struct {
        const char* name;
        const char* body;   // null: the request failed
    } cases[] = {
        {"failed request", nullptr},
        {"empty object", "{}"},
        {"not JSON", "\x01\x02"},
        {"an odd last token is ignored", R"({"uk")"},
        {"every address refused", R"({"uk":["evil/path","a b","x:0","ping.example.test"]})"},
        {"a code that cannot name a symbol", R"({"u k":["127.0.0.1"],"$x":["127.0.0.1"]})"},
    };
    for (const auto& c : cases) {
        // Empties the request log per case. Otherwise the "{}" of the previous case would pass for
        // this one's report.
        backendResetForTest();
        if (c.body != nullptr)
            list(c.body);
        else
            onServerList(nullptr, 0);
        SPing ping;
        EXPECT_FALSE(nextPing(ping)) << c.name;
        // A list without a usable target still ends in a report, an empty one, so the exchange
        // with the backend goes on.
        EXPECT_EQ(lastReport(), "{}") << c.name;
    }
}

TEST_F(ServerLocations, EchoesThatAreNotTheTimeSentAddNoSample) {
    const struct {
        const char* name;
        const char* body;   // "%t": the time sent
        const char* report;
    } cases[] = {
        {"the number and more text", "%t ok", R"({"uk":10})"},
        {"another number", "12345", "{}"},
        {"no number", "pong", "{}"},
        {"empty", "", "{}"},
        {"a number beyond 64 bits", "99999999999999999999999", "{}"},
    };
    // The echo is accepted when it begins with the number that was sent; text after it is ignored.
    // A rejected echo still finishes the run, which is why the report is "{}" and not absent.
    for (const auto& c : cases) {
        backendResetForTest();
        list(R"({"uk":["127.0.0.1:1001"]})");
        SPing ping;
        ASSERT_TRUE(nextPing(ping)) << c.name;
        clock_.AdvanceSeconds(0.010);
        std::string body = c.body;
        const size_t at = body.find("%t");
        // Only the first case has the placeholder. The time is known only once the ping has been
        // taken from the queue, so it cannot stand in the table.
        if (at != std::string::npos) body.replace(at, 2, ping.time);
        answer(ping, body.c_str());
        EXPECT_EQ(lastReport(), c.report) << c.name;
    }
}

TEST_F(ServerLocations, TwoRefreshesRunSideBySideAndBothReport) {
    list(R"({"uk":["127.0.0.1:1001"]})");
    list(R"({"br":["127.0.0.1:1002"]})");
    // Two pings can wait at once here because the limit of one open ping applies to a run, not to
    // the whole client.
    SPing first, second;
    ASSERT_TRUE(nextPing(first));
    ASSERT_TRUE(nextPing(second));
    clock_.AdvanceSeconds(0.020);
    // Answered in the opposite order on purpose: each report must name only its own run's code, so
    // the totals cannot be shared between runs.
    answer(second, (second.time + "\n").c_str());
    EXPECT_EQ(lastReport(), R"({"br":20})");
    answer(first, (first.time + "\n").c_str());
    EXPECT_EQ(lastReport(), R"({"uk":20})");
    EXPECT_EQ(reportsSent(), 2);
}

TEST_F(ServerLocations, RefreshAsksForTheServerList) {
    // Any other argument must send nothing. This is checked before the refresh, while no request
    // has been logged yet.
    consoleExecute("serverselect nothing");
    EXPECT_EQ(backendLastDiscardedForTest(), "");
    consoleExecute("serverselect refresh");
    EXPECT_EQ(backendLastDiscardedForTest(), "getserverlist");
}

TEST_F(ServerLocations, LobbyPingAggregate) {
    // The steps build on each other, so their order matters. Pings of 0 or less are ignored and do
    // not even create the symbols. The sum must be wider than 32 bits: 2 * 2147483647 + 3 =
    // 4294967297, and divided by 3 that is cut to 1431655765.
    const struct {
        int         ping;
        const char* count;
        const char* sum;
        const char* average;
    } steps[] = {
        {0, "<missing>", "<missing>", "<missing>"},   // no measurement
        {-1, "<missing>", "<missing>", "<missing>"},
        {2147483647, "1", "2147483647", "2147483647"},
        {2147483647, "2", "4294967294", "2147483647"},
        {3, "3", "4294967297", "1431655765"},
    };
    for (const auto& s : steps) {
        serverAggrPingAdd(s.ping);
        EXPECT_EQ(sym("ServerAggrPings"), s.count) << s.ping;
        EXPECT_EQ(sym("ServerAggrPing"), s.sum) << s.ping;
        EXPECT_EQ(sym("ServerAggrPingAvg"), s.average) << s.ping;
    }
    // The reset writes "0" instead of removing the symbols, and the next ping counts as the first
    // again.
    serverAggrPingReset();
    EXPECT_EQ(sym("ServerAggrPings"), "0");
    EXPECT_EQ(sym("ServerAggrPingAvg"), "0");
    serverAggrPingAdd(7);
    EXPECT_EQ(sym("ServerAggrPings"), "1");
}

}  // namespace
