// The network arena played by two programs through the loopback relay,
// against the same match played headless and offline, in the same run.
//
// BM_TwoClientsThroughRelay: the relay program with the network arena's
// match script (tests/fixtures/game/online/arenaNet.relay, with slot 1
// conceding near sequence 3,600) and two scripted test clients, each in a
// program folder of its own with private settings folders, both started
// together, each joining at once ("net connect_no_wait": without the
// connecting notice's two seconds); the time runs from their start to the
// end of the later one, start-up and map load included. Ticks are the
// match's (the clients' own count of simulated ticks).
// BM_SameMatchOffline: slot 0's replay of the last relay match, played by
// the program headless ("/replay <name>"), without a connection: the same
// ticks, the same start-up, no relay and no second client. Its counter
// "throughRelay" is the relay match's ticks per second over this one's.
//
// Counters: "ticks" simulated ticks per second of wall-clock time.
// Everything lands in the build folder's "benchScratch/twoClientMatch".

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoChildProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 240000;

const fs::path kBuild = fs::path(QUORVEL_BINARY_DIR);
const fs::path kFixtures = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "fixtures" / "game" / "online";

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t lineCount(const fs::path& path) {
    const std::string text = fileText(path);
    size_t n = 0;
    for (const char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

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

struct SPlayed {
    bool     ok      = false;
    double   seconds = 0.0;
    size_t   ticks   = 0;
    std::string why;
};

fs::path g_replayFolder;   // slot 0's folder of the last relay match
std::string g_replayName;
double g_relayTicksPerSecond = 0.0;

SPlayed playThroughRelay(const fs::path& root) {
    SPlayed played;
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy_file(kFixtures / "arenaNet.gamedata", root / "arenaNet.gamedata");
    std::ofstream(root / "arenaNet.relay", std::ios::binary) << fileText(kFixtures / "arenaNet.relay")
                                                             << "concede 1 3600\n";
    CChildProcess relay;
    std::string why;
    if (!relay.Start(childIn(root / "relay", {(kBuild / "lockstepRelay").string(), "--script",
                                              (root / "arenaNet.relay").string()}),
                     &why)) {
        played.why = "the relay did not start: " + why;
        return played;
    }
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        if (!relay.ReadOutput(output, 50) && !relay.Running()) break;
    if (output.compare(0, 10, "listening ") != 0) {
        played.why = "the relay printed no port";
        relay.Terminate();
        relay.Wait(5000);
        return played;
    }
    const std::string port = output.substr(10, output.find('\n') - 10);

    CChildProcess clients[2];
    const auto start = std::chrono::steady_clock::now();
    for (int slot = 0; slot < 2; ++slot) {
        const fs::path folder = root / ("slot" + std::to_string(slot));
        if (!placePrograms(folder)) {
            played.why = "the programs could not be placed";
            return played;
        }
        std::ofstream(folder / "client.script", std::ios::binary)
            << "checksums " << (folder / "client.sums").string() << "\n"
            << "data net connect_no_wait 127.0.0.1 " << port << " " << 7001 + slot << "\n"
            << "over 60 exit\n"
            << "tick 4400 exit\n";
        ProcessArgv argv = {(folder / "bin" / "testClient").string(), (folder / "client.script").string(), "/nosound"};
        if (slot == 1) argv.insert(argv.end(), {"/visLatency", "0"});
        if (!clients[slot].Start(childIn(folder, argv), &why)) {
            played.why = "a client did not start: " + why;
            return played;
        }
    }
    bool ended = true;
    for (CChildProcess& client : clients) ended = client.Wait(kTimeoutMs) && ended;
    played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    relay.Terminate();
    relay.Wait(5000);
    if (!ended || clients[0].ExitCode() != 0 || clients[1].ExitCode() != 0) {
        for (CChildProcess& client : clients) client.Kill();
        played.why = "a client failed or ran past its time";
        return played;
    }
    played.ticks = std::min(lineCount(root / "slot0" / "client.sums"), lineCount(root / "slot1" / "client.sums"));
    g_replayFolder = root / "slot0";
    g_replayName.clear();
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(g_replayFolder / ".debug" / "replay", ec))
        if (entry.path().extension() == ".replay") g_replayName = entry.path().stem().string();
    played.ok = played.ticks > 0 && !g_replayName.empty();
    if (!played.ok) played.why = "no ticks or no replay";
    return played;
}

// The replay played headless; the ticks come from the program's closing
// line ("... for <n> frames, <t> ticks").
SPlayed playReplay() {
    SPlayed played;
    const fs::path folder = g_replayFolder / "playback";
    fs::remove_all(folder);
    CChildProcess program;
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    if (!program.Start(childIn(folder, {(g_replayFolder / "bin" / "quorvel").string(), "/nosound", "/replay",
                                        g_replayName}),
                       &why)) {
        played.why = "the program did not start: " + why;
        return played;
    }
    if (!program.Wait(kTimeoutMs)) {
        program.Kill();
        played.why = "the playback ran past its time";
        return played;
    }
    played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string output = program.Output();
    const size_t at = output.find(" ticks\n");
    const size_t from = output.rfind(", ", at);
    if (program.ExitCode() != 0 || at == std::string::npos || from == std::string::npos) {
        played.why = "the playback failed: " + output;
        return played;
    }
    played.ticks = std::strtoul(output.c_str() + from + 2, nullptr, 10);
    played.ok = played.ticks > 0;
    return played;
}

// Plays `play` once per iteration; answers the ticks per second over all of
// them (0 after an error, which skips the benchmark).
template <class Play>
double ticksPerSecond(benchmark::State& state, Play play) {
    double ticks = 0.0;
    double seconds = 0.0;
    for (auto _ : state) {
        const SPlayed played = play();
        if (!played.ok) {
            state.SkipWithError(played.why.c_str());
            return 0.0;
        }
        state.SetIterationTime(played.seconds);
        ticks += static_cast<double>(played.ticks);
        seconds += played.seconds;
    }
    const double rate = seconds > 0.0 ? ticks / seconds : 0.0;
    state.counters["ticks"] = rate;
    return rate;
}

void BM_TwoClientsThroughRelay(benchmark::State& state) {
    const fs::path root = kBuild / "benchScratch" / "twoClientMatch";
    g_relayTicksPerSecond = ticksPerSecond(state, [&root] { return playThroughRelay(root); });
}
BENCHMARK(BM_TwoClientsThroughRelay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SameMatchOffline(benchmark::State& state) {
    if (g_replayName.empty()) {
        state.SkipWithError("no relay match was played in this run");
        return;
    }
    const double offline = ticksPerSecond(state, playReplay);
    if (offline > 0.0) state.counters["throughRelay"] = g_relayTicksPerSecond / offline;
}
BENCHMARK(BM_SameMatchOffline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
