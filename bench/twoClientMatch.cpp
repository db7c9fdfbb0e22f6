// The network arena played by two programs through the loopback relay,
// against the same match played offline by the same programs, in the same
// run.
//
// Every match here is played by the scripted test client (the game
// program's own libraries and frame loop) on the null window, each program
// in a folder of its own with private settings folders. A relay match: the
// relay program with the network arena's match script
// (tests/fixtures/game/online/arenaNet.relay, slot 1 conceding at a given
// sequence) and two clients started together, each joining at once ("net
// connect_no_wait": without the connecting notice's two seconds). Its
// offline pair: the two replays that match left (slot 0's and slot 1's),
// played by two clients at the same time: the same ticks, the same
// frames, the same number of game programs, no relay and no connection.
// Each client writes its pace (ticks, drawn frames, the time from the start
// of its first tick to the end of its last, the part of it spent inside the
// ticks); a match's time is the slower client's.
//
// BM_RelayAgainstOffline: the arena's unpaced match ("nowait": the relay's
// acknowledgements are all that hold the ticks), three pairs, each relay
// match followed at once by its offline pair. Counters: "ticks" the relay
// matches' ticks per second of wall-clock time, "offlineTicks" the offline
// pairs', "throughRelay" the median of the pairs' ratios (relay over
// offline; the figure asked of it: at least 0.9); "relayWholeSeconds" the
// relay programs' whole lives (start-up, joining and leaving included) and
// "relayMatchSeconds" the match's part of it; "relayCpuMs" and
// "offlineCpuMs" the two programs' processor time (user and system, their
// whole lives) per thousand ticks; "relayInTicksMs" and "offlineInTicksMs"
// the wall-clock time the slower client spent inside its ticks (the
// simulation) per thousand ticks, "relayOutsideTicksMs" and
// "offlineOutsideTicksMs" the rest of its time (the frames' network pump
// with its lockstep waits, drawing, the frame driver): where a relay
// match's extra time goes.
// BM_HeadlessProgramReplay: slot 0's replay of the last relay match played
// by the program itself headless ("/replay <name>"), which draws nothing
// of a match it plays that way: not the same work as a client's; its
// counter "relayWholeOverThis" is the relay match's ticks per second over
// the programs' whole lives against this one's.
// BM_RelayMatchAt15Fps: the arena's match paced as a game server loads it
// (the load line without "nowait"), ten seconds of it, both clients drawing
// at most 15 frames a second (the client's "framerate 15": a drawn frame
// comes no sooner than 1/15 s after the one before, so the frame driver
// meets late frames as on a slow renderer and leaves frames out to keep
// up), then its offline pair at the same frame rate. Counters: "realTime" the match
// seconds per wall-clock second of the slower client (the figure asked of
// it: at least 0.95), "offlineRealTime" its offline pair's, and "fps" the
// frames the slower client drew per second.
//
// Everything lands in the build folder's "benchScratch/twoClientMatch". The
// machine is often shared: the load average heads the output, and the
// pairs are played back to back so a change of load touches both sides.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoChildProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 240000;
constexpr int kTicksPerSecond = 60;

const fs::path kBuild = fs::path(QUORVEL_BINARY_DIR);
const fs::path kFixtures = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "fixtures" / "game" / "online";
const fs::path kRoot = kBuild / "benchScratch" / "twoClientMatch";

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The programs and packs linked into "<folder>/bin"; replays then go to
// "<folder>/.debug/replay/".
bool placePrograms(const fs::path& folder) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    for (const char* name : {"testClient", "quorvel", "varnBase.tpk", "varn.tpk", "varnPrivate.tpk"}) {
        if (!fs::exists(kBuild / name)) continue;
        std::error_code ec;
        fs::create_hard_link(kBuild / name, bin / name, ec);
        if (ec && !fs::copy_file(kBuild / name, bin / name, fs::copy_options::overwrite_existing, ec)) return false;
    }
    return true;
}

SChildOptions childIn(const fs::path& folder, const ProcessArgv& argv) {
    SChildOptions options;
    options.argv = argv;
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "work");
    options.workingFolder = (folder / "work").string();
    options.errorFile = (folder / "err.txt").string();
    options.environment = {"XDG_CONFIG_HOME=" + (folder / "config").string(),
                           "XDG_DATA_HOME=" + (folder / "config").string(),
                           "QUORVEL_SETTINGS=" + (folder / "net.txt").string(), "SDL_VIDEODRIVER=dummy",
                           "SDL_AUDIODRIVER=dummy", "DISPLAY"};
    return options;
}

// One client's "pace" file.
struct SPace {
    unsigned ticks  = 0;
    unsigned frames = 0;
    double   seconds = 0.0;
    double   inTicks = 0.0;   // of the seconds, those inside the ticks
};

bool readPace(const fs::path& path, SPace& pace) {
    const std::string text = fileText(path);
    return std::sscanf(text.c_str(), "%u %lf %u %lf", &pace.ticks, &pace.seconds, &pace.frames, &pace.inTicks) == 4 &&
           pace.ticks > 0 && pace.seconds > 0.0;
}

// What two programs playing one match did.
struct SPlayed {
    bool        ok = false;
    std::string why;
    unsigned    ticks = 0;          // the fewer of the two clients'
    double      matchSeconds = 0;   // the slower client's first tick to its last
    double      inTicksSeconds = 0; // of those, the slower client's inside its ticks
    double      wholeSeconds = 0;   // the programs' start to the later one's end
    double      cpuSeconds = 0;     // both programs' processor time
    double      slowerRealTime = 0; // the slower client's match seconds per wall second
    double      slowerFps = 0;      // the slower client's drawn frames per second
};

// Starts both clients (argv per slot), waits for them and reads their pace
// files ("<folder>/pace.txt").
SPlayed runPair(const fs::path folders[2], const ProcessArgv argvs[2]) {
    SPlayed played;
    CChildProcess clients[2];
    std::string why;
    const Clock::time_point start = Clock::now();
    for (int slot = 0; slot < 2; ++slot) {
        if (!clients[slot].Start(childIn(folders[slot], argvs[slot]), &why)) {
            played.why = "a client did not start: " + why;
            return played;
        }
    }
    bool ended = true;
    for (CChildProcess& client : clients) ended = client.Wait(kTimeoutMs) && ended;
    played.wholeSeconds = secondsOf(Clock::now() - start);
    if (!ended || clients[0].ExitCode() != 0 || clients[1].ExitCode() != 0) {
        for (CChildProcess& client : clients) client.Kill();
        played.why = "a client failed or ran past its time (see " + (folders[0] / "err.txt").string() + ")";
        return played;
    }
    SPace pace[2];
    for (int slot = 0; slot < 2; ++slot) {
        if (!readPace(folders[slot] / "pace.txt", pace[slot])) {
            played.why = "no pace from " + folders[slot].string();
            return played;
        }
        played.cpuSeconds += clients[slot].CpuSeconds();
    }
    played.ticks = std::min(pace[0].ticks, pace[1].ticks);
    const SPace& slower = pace[0].seconds >= pace[1].seconds ? pace[0] : pace[1];
    played.matchSeconds = slower.seconds;
    played.inTicksSeconds = slower.inTicks;
    played.slowerRealTime = 1e9;
    played.slowerFps = 1e9;
    for (const SPace& p : pace) {
        played.slowerRealTime = std::min(played.slowerRealTime, p.ticks / double(kTicksPerSecond) / p.seconds);
        played.slowerFps = std::min(played.slowerFps, p.frames / p.seconds);
    }
    played.ok = played.matchSeconds > 0.0;
    if (!played.ok) played.why = "the match took no time";
    return played;
}

// The script lines every client of these matches starts with.
std::string clientScript(const fs::path& folder, int frameRate) {
    std::string script = "pace " + (folder / "pace.txt").string() + "\n";
    if (frameRate > 0) script += "framerate " + std::to_string(frameRate) + "\n";
    return script;
}

struct SMatchSetUp {
    fs::path    root;        // the match's folder
    unsigned    concedeAt;   // the sequence at which slot 1 concedes
    bool        paced;       // the load line without "nowait"
    int         frameRate;   // 0: as many frames as come
};

fs::path slotFolder(const fs::path& root, int slot) { return root / ("slot" + std::to_string(slot)); }

SPlayed playThroughRelay(const SMatchSetUp& setUp) {
    const fs::path& root = setUp.root;
    SPlayed played;
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy_file(kFixtures / "arenaNet.gamedata", root / "arenaNet.gamedata");
    std::string relayScript = fileText(kFixtures / "arenaNet.relay");
    if (setUp.paced) {
        const size_t at = relayScript.find(" nowait\n");
        if (at == std::string::npos) {
            played.why = "the relay script's load line has no \"nowait\"";
            return played;
        }
        relayScript.erase(at, 7);
    }
    std::ofstream(root / "arenaNet.relay", std::ios::binary) << relayScript << "concede 1 " << setUp.concedeAt << "\n";
    CChildProcess relay;
    std::string why;
    if (!relay.Start(childIn(root / "relay", {(kBuild / "lockstepRelay").string(), "--script",
                                              (root / "arenaNet.relay").string()}),
                     &why)) {
        played.why = "the relay did not start: " + why;
        return played;
    }
    std::string output;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (output.find('\n') == std::string::npos && Clock::now() < deadline)
        if (!relay.ReadOutput(output, 50) && !relay.Running()) break;
    if (output.compare(0, 10, "listening ") != 0) {
        relay.Terminate();
        relay.Wait(5000);
        played.why = "the relay printed no port";
        return played;
    }
    const std::string port = output.substr(10, output.find('\n') - 10);

    fs::path folders[2];
    ProcessArgv argvs[2];
    for (int slot = 0; slot < 2; ++slot) {
        folders[slot] = slotFolder(root, slot);
        if (!placePrograms(folders[slot])) {
            played.why = "the programs could not be placed";
            return played;
        }
        std::ofstream(folders[slot] / "client.script", std::ios::binary)
            << clientScript(folders[slot], setUp.frameRate)
            << "data net connect_no_wait 127.0.0.1 " << port << " " << 7001 + slot << "\n"
            << "over 60 exit\n"
            << "tick " << setUp.concedeAt + 800 << " exit\n";
        argvs[slot] = {(folders[slot] / "bin" / "testClient").string(), (folders[slot] / "client.script").string(),
                       "/nosound"};
        if (slot == 1) argvs[slot].insert(argvs[slot].end(), {"/visLatency", "0"});
    }
    played = runPair(folders, argvs);
    relay.Terminate();
    relay.Wait(5000);
    return played;
}

// The name of the replay the relay match left in a slot's folder.
std::string replayOf(const fs::path& slot) {
    std::string name;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(slot / ".debug" / "replay", ec))
        if (entry.path().extension() == ".replay") name = entry.path().stem().string();
    return name;
}

// Both slots' replays of the relay match setUp describes, played at once.
SPlayed playOffline(const SMatchSetUp& setUp) {
    const fs::path& root = setUp.root;
    fs::path folders[2];
    ProcessArgv argvs[2];
    for (int slot = 0; slot < 2; ++slot) {
        const fs::path home = slotFolder(root, slot);
        const std::string name = replayOf(home);
        if (name.empty()) {
            SPlayed played;
            played.why = "the relay match left no replay in " + home.string();
            return played;
        }
        folders[slot] = home / "offline";
        fs::remove_all(folders[slot]);
        fs::create_directories(folders[slot]);
        std::ofstream(folders[slot] / "client.script", std::ios::binary)
            << clientScript(folders[slot], setUp.frameRate) << "over 60 exit\n";
        argvs[slot] = {(home / "bin" / "testClient").string(), (folders[slot] / "client.script").string(), "/nosound",
                       "/replay", name};
    }
    return runPair(folders, argvs);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// One relay match in setUp's folder and its offline pair, the relay match's
// time the iteration's; false (the case skipped with the reason) when
// either fails.
bool playPair(benchmark::State& state, const SMatchSetUp& setUp, SPlayed& relay, SPlayed& offline) {
    relay = playThroughRelay(setUp);
    if (relay.ok) offline = playOffline(setUp);
    const SPlayed& failed = !relay.ok ? relay : offline;
    if (!failed.ok) {
        state.SkipWithError(failed.why.c_str());
        return false;
    }
    state.SetIterationTime(relay.matchSeconds);
    return true;
}

double g_relayWholeTicksPerSecond = 0.0;   // of the last BM_RelayAgainstOffline

void BM_RelayAgainstOffline(benchmark::State& state) {
    const SMatchSetUp setUp = {kRoot / "unpaced", 3600, false, 0};
    double relayTicks = 0, relaySeconds = 0, relayWhole = 0, relayCpu = 0, relayInTicks = 0;
    double offlineTicks = 0, offlineSeconds = 0, offlineCpu = 0, offlineInTicks = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        SPlayed relay, offline;
        if (!playPair(state, setUp, relay, offline)) return;
        relayTicks += relay.ticks;
        relaySeconds += relay.matchSeconds;
        relayWhole += relay.wholeSeconds;
        relayCpu += relay.cpuSeconds;
        relayInTicks += relay.inTicksSeconds;
        offlineTicks += offline.ticks;
        offlineSeconds += offline.matchSeconds;
        offlineCpu += offline.cpuSeconds;
        offlineInTicks += offline.inTicksSeconds;
        ratios.push_back((relay.ticks / relay.matchSeconds) / (offline.ticks / offline.matchSeconds));
    }
    state.counters["ticks"] = relayTicks / relaySeconds;
    state.counters["offlineTicks"] = offlineTicks / offlineSeconds;
    state.counters["throughRelay"] = median(ratios);
    const double runs = static_cast<double>(ratios.size());
    state.counters["relayWholeSeconds"] = relayWhole / runs;
    state.counters["relayMatchSeconds"] = relaySeconds / runs;
    state.counters["relayCpuMs"] = 1e6 * relayCpu / relayTicks;
    state.counters["offlineCpuMs"] = 1e6 * offlineCpu / offlineTicks;
    state.counters["relayInTicksMs"] = 1e6 * relayInTicks / relayTicks;
    state.counters["relayOutsideTicksMs"] = 1e6 * (relaySeconds - relayInTicks) / relayTicks;
    state.counters["offlineInTicksMs"] = 1e6 * offlineInTicks / offlineTicks;
    state.counters["offlineOutsideTicksMs"] = 1e6 * (offlineSeconds - offlineInTicks) / offlineTicks;
    g_relayWholeTicksPerSecond = relayTicks / relayWhole;
}
BENCHMARK(BM_RelayAgainstOffline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeadlessProgramReplay(benchmark::State& state) {
    const fs::path home = slotFolder(kRoot / "unpaced", 0);
    const std::string name = replayOf(home);
    if (name.empty() || g_relayWholeTicksPerSecond <= 0.0) {
        state.SkipWithError("no relay match was played in this run");
        return;
    }
    double ticks = 0, seconds = 0;
    for (auto _ : state) {
        const fs::path folder = home / "playback";
        fs::remove_all(folder);
        CChildProcess program;
        std::string why;
        const Clock::time_point start = Clock::now();
        if (!program.Start(childIn(folder, {(home / "bin" / "quorvel").string(), "/nosound", "/replay", name}),
                           &why)) {
            state.SkipWithError(("the program did not start: " + why).c_str());
            return;
        }
        if (!program.Wait(kTimeoutMs)) {
            program.Kill();
            state.SkipWithError("the playback ran past its time");
            return;
        }
        const double took = secondsOf(Clock::now() - start);
        // The ticks come from the program's closing line ("... for <n>
        // frames, <t> ticks").
        const std::string output = program.Output();
        const size_t at = output.find(" ticks\n");
        const size_t from = output.rfind(", ", at);
        if (program.ExitCode() != 0 || at == std::string::npos || from == std::string::npos) {
            state.SkipWithError(("the playback failed: " + output).c_str());
            return;
        }
        state.SetIterationTime(took);
        ticks += std::strtod(output.c_str() + from + 2, nullptr);
        seconds += took;
    }
    state.counters["ticks"] = ticks / seconds;
    state.counters["relayWholeOverThis"] = g_relayWholeTicksPerSecond / (ticks / seconds);
}
BENCHMARK(BM_HeadlessProgramReplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RelayMatchAt15Fps(benchmark::State& state) {
    const SMatchSetUp setUp = {kRoot / "paced15", 600, true, 15};
    std::vector<double> realTimes, offlineRealTimes, fps;
    for (auto _ : state) {
        SPlayed relay, offline;
        if (!playPair(state, setUp, relay, offline)) return;
        realTimes.push_back(relay.slowerRealTime);
        offlineRealTimes.push_back(offline.slowerRealTime);
        fps.push_back(relay.slowerFps);
    }
    state.counters["realTime"] = median(realTimes);
    state.counters["offlineRealTime"] = median(offlineRealTimes);
    state.counters["fps"] = median(fps);
}
BENCHMARK(BM_RelayMatchAt15Fps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
