#pragma once
// The simulation bench: a headless run of a match that records the sync
// checksum of every tick.
//
// Two runs of the same match must give the same checksum at every tick (the
// lockstep contract); the bench is how that is checked, by a test in this
// process and by the tool "simBench" from the command line, which writes
// the checksums to a file, one per line as eight hex digits, so that runs
// of two builds or two machines can be compared with diff.
//
// `simBenchPrepare` loads the game data the way the program does once the
// log-in is authorized: the settings mount "varnBase.tpk" from the data
// folder and read the engine configuration, then the game object's version
// step and its game data load (which mounts "varn.tpk" beside it, loads the
// record database and starts physics). Sound output stays off. False, with
// the reason, when the engine configuration cannot be read (the base pack
// is missing).
//
// `simBenchRun` loads the map with "loadmap <map> <options>" (the options
// default to "nowait nodraw": no pacing, nothing drawn), carries the load
// out as the next frame does, then runs frames through the real frame
// driver until `ticks` ticks have run, keeping the checksum the driver took
// before each tick. A frame that runs no tick because the network pump ran
// over its time budget (a busy machine) is followed by more frames until
// the tick has run. False, with the reason, when the map did not load or a
// tick did not run in eight frames (paused, or the driver is stuck). The
// match is left loaded; the next run's map load ends it (or the game
// object's `ClearMap`).
//
// Computer players: with `computerPlayers` n > 0, the existing players of
// slots 0..n-1 become computer players (the game object's `MakePlayerAI`
// at their start positions, default settings) once the map is loaded and
// before the first tick. `afterLoad`, when set, runs after that, still
// before the first tick (a test places what the map does not give yet).
//
// The match bench grows the run into the lockstep check of a whole match
// (`matchBenchRun`): the map runs until the match is over or the tick limit
// (`untilMatchOver`), twice, and the per-tick checksums of the two runs are
// compared; then the replay the first run recorded is played back from its
// file, and the replay the second run left in memory ("replay999_last__")
// from memory, each for as many ticks as the runs had, and their per-tick
// checksums are compared with the runs' again. A replay plays the recorded
// players' commands; computer players think again and give the same
// commands, so a replay that agrees shows the whole match is reproduced.
// The result says where two sequences first part (tick 1 is the first).
//
// The arena bench (`arenaBenchConfig`) is the match bench on the game's
// arena as the program plays it without a display: "ArenaAI.lvl", whose
// level hands slot 0 to the computer while it is read, so both seats are
// computer players from the first tick; it runs until the match is decided
// or the tick limit (by default the headless match's 20 minutes of play).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGameApp;
class CGameSettings;

struct SSimBenchConfig {
    std::string mapName     = "Simple.lvl";
    std::string loadOptions = "nowait nodraw";
    int         ticks       = 3600;
    int         computerPlayers = 0;          // slots 0..n-1 played by the computer
    bool        untilMatchOver = false;       // stop after the tick that decides the match
    std::function<void()> afterLoad;          // before the first tick; may be empty
};

constexpr const char* kArenaBenchMap        = "ArenaAI.lvl";
constexpr int         kArenaBenchTickLimit  = 20 * 60 * 60;   // 20 minutes of match time

// The arena bench's set-up: `ticks` at most (the limit when 0 or less),
// stopping after the tick that decides the match.
SSimBenchConfig arenaBenchConfig(int ticks = 0);

// A sequence compared with the first run's: 0 when they agree, else the
// first tick (from 1) where they part, or the length of the shorter.
int simBenchFirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

struct SMatchBenchResult {
    std::vector<uint32_t> first;          // the two runs
    std::vector<uint32_t> second;
    std::vector<uint32_t> fromFile;       // the first run's replay, from its file
    std::vector<uint32_t> fromMemory;     // the second run's replay, from memory
    std::string           replayPath;     // the first run's recording
    bool                  matchOver  = false;   // the first run ended with the match decided
    std::string           resultLine;           // the first run's result (headlessMatch.h's matchResultText)
    int                   runsPart   = 0;       // simBenchFirstDifference of each against the first
    int                   filePart   = 0;
    int                   memoryPart = 0;

    bool                  Agree() const  { return runsPart == 0 && filePart == 0 && memoryPart == 0; }
};

// False, with the reason, when a run cannot be made (no map, a frame
// without a tick, no recording to play); disagreeing checksums are a
// result, not a failure.
bool matchBenchRun(CGameApp& app, const SSimBenchConfig& config, SMatchBenchResult& result, std::string& error);

bool simBenchPrepare(CGameApp& app, CGameSettings& settings, const std::string& dataFolder,
                     std::string& error);
bool simBenchRun(CGameApp& app, const SSimBenchConfig& config, std::vector<uint32_t>& checksums,
                 std::string& error);
// One line per tick: the checksum as eight lower-case hex digits.
bool simBenchWriteChecksums(const std::string& path, const std::vector<uint32_t>& checksums);
// Where the checksums go when no file is named: beside the replay the run
// recorded, as "<replay name>.simBench.txt", or "simBench.txt" in the
// replay folder (made when missing) when the run left no replay file. Never
// the current folder.
std::string simBenchDefaultOutput();
