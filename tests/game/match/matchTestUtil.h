#pragma once
// Shared set-up of the match tests (map loading, the game tick, the sync
// checksum, the bench): a game object of the test's own, every piece of
// match state put back to its start around each test, levels given as text
// in a mounted pack, and map loads carried out the way the next frame does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/matchHud.h"
#include "game/frontend/matchResults.h"
#include "game/match/fog.h"
#include "game/match/gameApp.h"
#include "game/match/gameTick.h"
#include "game/match/mapLoad.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/match/simBench.h"
#include "game/match/tutorial.h"
#include "game/online/presence.h"
#include "game/player/playerRecord.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/shotSpawners.h"
#include "game/units/unitLists.h"
#include "game/units/armySlots.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/walletFeed.h"

namespace match_test {

// The slot's player, existing, with a craft (its second craft with
// `second`) at the origin: what a map start gives a slot.
inline CVarnTitan* spawnTestCraft(int slot, bool second = false) {
    ensurePlayerCount(slot);
    playerAt(slot)->SetExists(true);
    spawnPlayerCraft({0.0f, 0.0f, 0.0f}, slot, second);
    return second ? playerAt(slot)->secondCraft : playerAt(slot)->craft;
}

// The build's bench program linked (or copied) into `<folder>/bin`, so the
// replays it records land beside that folder, never in the build's; the
// path to run, or empty when the program has not been built.
inline std::filesystem::path placeSimBenchProgram(const std::filesystem::path& folder) {
    const std::filesystem::path tool = std::filesystem::path(QUORVEL_BINARY_DIR) / "simBench";
    if (!std::filesystem::exists(tool))
        return {};
    const std::filesystem::path bin = folder / "bin";
    std::filesystem::create_directories(bin);
    std::error_code ec;
    std::filesystem::create_hard_link(tool, bin / "simBench", ec);
    if (ec)
        std::filesystem::copy_file(tool, bin / "simBench");
    return bin / "simBench";
}

// The per-tick checksums of `ticks` ticks of `map` from the headless bench,
// in a process of its own (sound output off, nothing drawn), reading the
// build's packs; run under `folder`. Empty (with a failure) when the bench
// is missing or fails.
inline std::vector<uint32_t> headlessBenchChecksums(const std::filesystem::path& folder, const char* map,
                                                    int ticks) {
    const std::filesystem::path program = placeSimBenchProgram(folder);
    EXPECT_FALSE(program.empty()) << "simBench is missing: build the simBench target first";
    if (program.empty()) return {};
    const std::filesystem::path out = folder / "checksums.txt";
    const std::string command = "'" + program.string() + "' --data '" + std::string(QUORVEL_BINARY_DIR) +
                                "' --map " + map + " --ticks " + std::to_string(ticks) + " --out '" +
                                out.string() + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint32_t> checksums;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) checksums.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    return checksums;
}

// Everything a match touches, back to its start.
inline void resetMatchState() {
    matchStateReset();
    playersDestroyCrafts();
    unitListsClear();
    fogClearAll();
    clearLevel(false);
    destroyAllPlayers();
    for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i)
        deleteAllPending();
    clearObjectIds();
    mapMenuStateReset();
    levelRecordsResetForTest();
    mapLoadResetForTest();
    sessionResetForTest();
    resetClockForTest();
    replayClose();
    setNetLocalPlayerIndex(0);
    setNetConnectionState(false, false);
    setSpLatency(false);
    setDoubleRewards(false);     // a match entered without "h_game" doubles them
    walletFeedReset();
    matchResultsResetForTest();
    tutorialResetForTest();
    shotEffectsFree();
    armySlotsResetForTest();
    netClient().ResetLogForTest();
    gameTickResetForTest();
    keyStatesResetForTest();
    clearMenuCmdScripts();
    serverGameDataResetForTest();
    script_test::drainPending();
    symTableReset();
    clearConsoleReports();
}

// Map loads record replays beside the program's folder: a match test's
// program lives in "scratch/match/<suite>.<test>/prog", so its replays land
// in that scratch folder, never in the build's or the current folder.
class MatchTest : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        resetMatchState();
        scratch = test_packs::scratchFolder("match");
        osSetProgramFolder((scratch + "/prog").c_str());
        osSetUserDataFolder((scratch + "/user").c_str());
    }
    void TearDown() override {
        resetMatchState();
        unmountAllPacks();
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
    }

    // Mounts levels (name, text) under "data/levels/", with more members
    // when given.
    static void mountLevels(const std::vector<std::pair<std::string, std::string>>& levels,
                            test_packs::Members more = {}) {
        for (const auto& level : levels)
            more.emplace_back("data/levels/" + level.first, level.second);
        test_packs::mountMembers(more);
    }

    // "loadmap <line>" as the console hands it over, carried out as the
    // next frame does.
    void loadMap(const std::string& line) {
        CConsoleArgs args;
        args.TokenizeString("loadmap " + line);
        app.LoadMapWithOptions(args.Arg(1), args);
        app.UpdatePendingMapLoad();
    }

    CGameApp    app;       // the application for the test's duration
    std::string scratch;   // this test's folder; the program's is "prog" in it
};

// The shipped map as the match bench plays it, from the packs of the build
// folder; the map, physics and game data are let go after each test.
class ShippedMapTest : public MatchTest {
protected:
    void TearDown() override {
        app.ClearMap(true);
        physShutdown();
        gameDataResetForTest();
        MatchTest::TearDown();
    }

    void prepareShippedMap() {
        const std::filesystem::path build = QUORVEL_BINARY_DIR;
        for (const char* pack : {"varnBase.tpk", "varn.tpk"})
            ASSERT_TRUE(std::filesystem::exists(build / pack))
                << pack << " is missing: build the pack_varnBase target first";
        std::string error;
        ASSERT_TRUE(simBenchPrepare(app, settings, build.string(), error)) << error;
    }

    // Runs frames until `ticks` more ticks have run (at most four frames a
    // tick), keeping the checksum the frame driver took before each;
    // `beforeFrame`, when set, is called with the number of ticks run so
    // far before every frame.
    std::vector<uint32_t> runFrames(size_t ticks, const std::function<void(size_t)>& beforeFrame = {}) {
        std::vector<uint32_t> checksums;
        for (size_t frames = 0; checksums.size() < ticks && frames < 4 * ticks; ++frames) {
            if (beforeFrame)
                beforeFrame(checksums.size());
            const uint32_t before = stepCounter;
            app.Frame();
            if (stepCounter != before)
                checksums.push_back(frameDriverState().sendValue);
        }
        return checksums;
    }

    CGameSettings settings;
};

}  // namespace match_test
