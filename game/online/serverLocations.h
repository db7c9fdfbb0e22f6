#pragma once
// Server locations, latency pings and server selection.
//
// Game servers stand in a fixed set of locations, each known by a short
// code ("usca", "uk", "defr" ...). This module keeps the table of the
// servers (`serverLocations`: 27 rows, several rows may share a location),
// turns a code into a city label and the flag character the menus draw
// with their special-characters font, measures the player's latency to
// every location, reports it to the backend, reads back which locations
// the backend judges usable, and publishes all of it as symbols:
//
//   "%s_ok"            "1"/"0": the location is usable (a missing symbol
//                      counts as usable); the room list and match-making
//                      read it, the world map shows it ticked
//   "_%s_p_"           "%d ms" or "NA": the backend's figure for it
//   "_%s_pAct_"        "1" while a ping to it is under way (back to "0"
//                      after 5 s at the latest)
//   "_LastSrvLoc_"     label of the last location looked up
//   "ServerFlagChar", "PlayingOnServerFlagChar", "PlayingOnServerLocation",
//   "ServerFlagNote"   the chosen server and the one played on
//   "WorldMapNeedSetup"  "0" as soon as one location is unusable
//   "_LatencyCheckOk_", "_LatencyCheckAct_", "_GotPingData_"
//                      the latency re-check offered, under way, data held
//   "ServerAggrPings", "ServerAggrPing", "ServerAggrPingAvg"
//                      count, 64-bit sum and average of the player's own
//                      pings in a game lobby (a ping of 0 or less, "N/A",
//                      adds nothing)
//
// Host addresses are deployment settings: row i takes the i-th host of
// "Net_ServerHosts" (netSettings.h); a row without one has an empty host,
// which no lookup matches. Labels are Windows-1252 texts (the 'é' of
// Québec is the byte 0xE9); any unknown code, the empty one included, is
// Tokyo's.
//
// The ping run ("serverselect refresh"): "getserverlist" names, per
// location, the addresses of its ping servers; each is sent "time=<ticks>"
// at "http://<address>/ping", one at a time, from the last one of the
// answer backwards, and the echoed number gives the round trip. The
// averages (whole milliseconds, codes ascending) go to "serverpings";
// 2 s later "rooms requestSrvPings" asks the backend's judgement
// ("queryJson" get=pings, `onServerPings`). A ping target is used only
// when it is a dotted address, as the list gives its servers, with an
// optional ":port" (the loopback peers listen where the system puts
// them), so an answer can neither name a host to be looked up nor add a
// path or a query to the ping address; a run pings at most 64 targets (the
// table has 27 servers), the first ones of the answer, and skips the rest
// with a log line. An answer counts only when it echoes the very number
// sent (anything else would give a made-up round trip). Location codes from the backend name
// symbols and go into queued "sym set" lines: a code of anything but
// letters, digits, '_' and '-' (at most 31) is skipped.
//
// The judgement: a figure times "PingConv" (truncated) above "PingThresh"
// makes the location unusable; 5000 ms or more is "NA" and unusable
// whatever the threshold. A failed answer or one with no "Servers"
// members measures again 2 s later ("serverselect refresh"); one that is
// no JSON object changes nothing. "_LatencyCheckOk_" is "1" while the
// backend's "SrvTime" (plus the whole seconds since its answer) is more
// than 300 s past its "Current".
//
// The console command "serverselect": "refresh" starts a run (each
// refresh its own run; two may overlap, both report).
//
// Main thread only: HTTP and backend completions run in the network pump.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ServerLocationEntry {
    std::string code;    // location code
    std::string host;    // dotted address of the game server ("" when not configured)
    int32_t     bit = 0; // location bit, 0..22
    std::string note;    // the server's short name, often empty
};

struct DynamicServer {
    std::string code;
    std::string host;
    int32_t     value = 0;
    std::string note;
    bool operator==(const DynamicServer& other) const {
        return code == other.code && host == other.host && value == other.value && note == other.note;
    }
};

constexpr int kServerLocationRows = 27;

// The table, in its fixed order. `serverLocationsBuild` fills the hosts
// (start-up: from "Net_ServerHosts"); before it every host is empty.
const std::vector<ServerLocationEntry>& serverLocations();
void serverLocationsBuild(const std::vector<std::string>& hosts);

// The first row of a code, or null.
const ServerLocationEntry* serverLocationFind(const char* code);
// The label and flag character of a code, without touching a symbol.
const char* serverLocationLabelText(const char* code);
char        serverLocationFlagChar(const char* code);
// Sets "_LastSrvLoc_" to the label; returns the flag character.
char        serverLocationLabel(const char* code);
// "%s_ok" of the code is true (a missing symbol counts as true).
bool        serverLocationUsable(const char* code);

// The chosen and the played-on server.
void serverFlagSet(const char* code, bool setChosen);
void playingOnServerFromLocation();                  // "rooms genFlagCh"
void serverLocationForHost(const char* host);        // the game-server connection opens

// Usable locations.
void     serverLocationsEnableAll();
void     worldMapNeedSetupUpdate();                  // "rooms genNeedWorldMapSetup"
uint32_t serverLocationMask();

// Dynamic servers ("rooms dynSrv <code> <host> <int> [note]"): appended
// unless an equal record is already listed; true when appended.
bool dynamicServerAdd(const DynamicServer& server);
const std::vector<DynamicServer>& dynamicServers();

// The backend's judgement.
void requestServerPings();                           // "rooms requestSrvPings"
void onServerPings(const char* body, size_t length); // body null: the request failed
void latencyRecheckUpdate();                         // the lobby, every 1501 frames
// The lobby's re-check counter: one lobby frame counted; past 1500 it runs
// `latencyRecheckUpdate` and starts again from 0. "serverselect refresh"
// sets it to 0.
void latencyRecheckFrame();

// The ping run.
constexpr size_t kServerPingTargets = 64;            // pings of one run at most (the table has 27 servers)
void serverSelectRefresh();                          // "serverselect refresh"
void onServerList(const char* body, size_t length);  // body null: the request failed
// A ping target as the server list names it: a dotted address, optional
// ":port" 1-65535 (the checks of netCommand.h).
bool serverPingTargetValid(const char* text, size_t length);
// The "serverpings" body: per code (ascending) the average round trip in
// whole milliseconds, sum x 1000 / (count x frequency) + 0.5 truncated.
struct ServerPingTotals {
    int64_t sum   = 0;   // counter ticks
    int     count = 0;   // answered pings
};
std::string serverPingsReport(const std::map<std::string, ServerPingTotals>& totals, float frequency);

// The player's own pings in a game lobby.
void serverAggrPingAdd(int ping);
void serverAggrPingReset();

// Tests: the module's state back to start (table hosts kept).
void serverLocationsResetForTest();
