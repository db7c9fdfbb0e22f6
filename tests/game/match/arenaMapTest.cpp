// The game's arena from the build's packs: what the match needs stands
// where the level puts it, the ground and the navigation meshes hold, and
// the all-computer variant hands slot 0 to the computer while it is read,
// then plays the same match twice and again from its replays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/ai/aiController.h"
#include "game/frontend/progression.h"
#include "game/match/matchClock.h"
#include "game/match/replayStream.h"
#include "game/online/netClient.h"
#include "game/online/wallet.h"
#include "game/match/simBench.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/pad.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

// What the level's seat line found when it ran.
struct SSeatLine {
    int  runs            = 0;
    bool playerExisted   = false;   // slot 0's player with its craft
    bool computerExisted = false;   // slot 1 already a computer player
    uint32_t tick        = 0;
};
SSeatLine g_seatLine;

// "player <n> toggleai on" as the arena's variant uses it, for a build in
// which the player command is not there yet: it notes what the line
// found, then hands the seat to the computer as the real command does.
void seatLineStandIn(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (args.tokenCount < 4 || !args.ArgIs(2, "toggleai") || !args.ArgIs(3, "on"))
        return;
    const int slot = args.ArgInt(1);
    ++g_seatLine.runs;
    g_seatLine.playerExisted   = playerExists(slot) && playerAt(slot)->craft != nullptr;
    g_seatLine.computerExisted = playerExists(1) && playerAt(1)->computerPlayer;
    g_seatLine.tick            = stepCounter;
    if (playerExists(slot))
        playerAt(slot)->SwitchToAI(false);
}

// The player command, or the stand-in above when it is not registered;
// true when the stand-in serves (it then reports what the line found).
bool ensureSeatCommand() {
    static bool standIn = false;
    if (!standIn && consoleFindWord("player") == nullptr) {
        consoleRegisterFn(nameHashNoCaseConst("player"), seatLineStandIn, false, "player",
                          "test stand-in: player <n> toggleai on");
        standIn = true;
    }
    g_seatLine = SSeatLine();
    return standIn;
}

class ArenaMap : public match_test::ShippedMapTest {
protected:
    void run(const SSimBenchConfig& config) {
        std::vector<uint32_t> checksums;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        ASSERT_EQ(checksums.size(), static_cast<size_t>(config.ticks));
    }
};

int32_t archetypeBelow(float x, float y) {
    int32_t archetype = kArchetypeNone;
    const Vec3 from = {x, y, 40.0f};
    const Vec3 to = {x, y, -40.0f};
    Vec3 hit;
    float fraction = 0.0f;
    if (!physRayTest(from, to, ~0u, &hit, &fraction, nullptr, nullptr, &archetype))
        return -2;
    return archetype;
}

float groundBelow(float x, float y) {
    Vec3 hit = {0.0f, 0.0f, -1000.0f};
    float fraction = 0.0f;
    physRayTest({x, y, 40.0f}, {x, y, -40.0f}, ~0u, &hit, &fraction);
    return hit.z;
}

TEST_F(ArenaMap, TheArenaLoadsWithEverythingInPlace) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.mapName = "Arena.lvl";
    config.ticks = 5;
    ASSERT_NO_FATAL_FAILURE(run(config));
    EXPECT_EQ(getCurrentMapName(), "Arena.lvl");

    // The seats: the local player at slot 0 and a computer player at slot
    // 1, each with its craft near its start. Offline the account has no
    // experience (level 1), so slot 0 starts at level 7 and slot 1 at 1.
    ASSERT_TRUE(playerExists(0) && playerExists(1));
    EXPECT_FALSE(playerAt(0)->computerPlayer);
    EXPECT_TRUE(playerAt(1)->computerPlayer);
    const float startX[2] = {-62.0f, 62.0f};
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const CVarnTitan* craft = playerAt(slot)->craft;
        ASSERT_NE(craft, nullptr);
        EXPECT_NEAR(craft->Position().x, startX[slot], 4.0f);
        EXPECT_NEAR(craft->Position().y, 0.0f, 4.0f);
    }
    EXPECT_EQ(playerAt(0)->record.level, 7);
    EXPECT_EQ(playerAt(1)->record.level, 1);

    // Two fortresses, team 0 in the west, whole, with all their sub-models.
    ASSERT_EQ(fortressCount(), 2);
    for (int i = 0; i < fortressCount(); ++i) {
        const CFortress* fortress = fortressAt(i);
        SCOPED_TRACE(fortress->name);
        EXPECT_EQ(fortress->team, fortress->Position().x < 0.0f ? 0 : 1);
        EXPECT_GT(fortress->hitPoints, 0.0f);
        EXPECT_EQ(fortress->hitPoints, fortress->maxHitPoints);
        EXPECT_EQ(fortress->subModels.size(), 16u);
        EXPECT_NE(fortress->stateController, nullptr);
    }

    // Two neutral outposts, each with two pads; three landing pads before
    // each fortress, of its side.
    ASSERT_EQ(outpostCount(), 2);
    for (int i = 0; i < outpostCount(); ++i)
        EXPECT_EQ(outpostAt(i)->GetTeam(), -1) << outpostAt(i)->name;
    ASSERT_EQ(padCount(), 10);
    int landing[2] = {0, 0};
    std::vector<int> outpostPads(outpostCount(), 0);
    for (int i = 0; i < padCount(); ++i) {
        const CPad* pad = padAt(i);
        SCOPED_TRACE(pad->name);
        EXPECT_NE(pad->stateController, nullptr);
        if (pad->mPadKind == kPadKindPad) {
            ASSERT_NE(pad->mLinkedFortress.Get(), nullptr);
            const int side = pad->Position().x < 0.0f ? 0 : 1;
            EXPECT_EQ(pad->iTeamID, side);
            ++landing[side];
        } else {
            ASSERT_EQ(pad->mPadKind, kPadKindOutpost);
            const COutpost* outpost = pad->mLinkedOutpost.Get();
            ASSERT_NE(outpost, nullptr);
            for (int o = 0; o < outpostCount(); ++o)
                if (outpostAt(o) == outpost)
                    ++outpostPads[static_cast<size_t>(o)];
        }
    }
    EXPECT_EQ(landing[0], 3);
    EXPECT_EQ(landing[1], 3);
    EXPECT_EQ(outpostPads, std::vector<int>(2, 2));

    // Game locations: the bases, and for each side the fortify spots its
    // computer players are handed (named after unit types).
    int fortifySpots[2] = {0, 0};
    bool bases[2] = {false, false};
    for (const CGameLocation& location : gameLocations()) {
        if (location.name == "Base0" || location.name == "Base1")
            bases[location.name == "Base1"] = true;
        if (unitTypeIdByName(location.name.c_str()) >= 0) {
            ASSERT_TRUE(location.team == 0 || location.team == 1) << location.name;
            EXPECT_EQ(location.position.x < 0.0f ? 0 : 1, location.team) << location.name;
            ++fortifySpots[location.team];
        }
    }
    EXPECT_TRUE(bases[0] && bases[1]);
    EXPECT_EQ(fortifySpots[0], 3);
    EXPECT_EQ(fortifySpots[1], 3);

    // The level cameras and the scenery.
    for (const char* camera : {"Overview", "Base0", "Base1", "OutpostNorth", "OutpostSouth"})
        EXPECT_GE(findLevelCamera(camera), 0) << camera;
    for (const char* object : {"Ground", "Cliffs", "CentreMonument", "Windmill0North", "Windmill1South",
                               "Wall0North", "Wall1South"})
        EXPECT_NE(findWorldObject(object), nullptr) << object;

    // The ground: the field is grass at z = 0 out to its corners; the
    // cliffs round it rise and nothing may set down on them.
    struct Point { const char* name; float x, y; int32_t archetype; float lowest, highest; };
    const Point points[] = {
        {"the field's middle, beside the monument", 3.0f, 3.0f, kArchetypeGrass, -0.01f, 0.01f},
        {"before the west fortress", -60.0f, 20.0f, kArchetypeGrass, -0.01f, 0.01f},
        {"the field's north-east corner", 95.0f, 63.0f, kArchetypeGrass, -0.01f, 0.01f},
        {"the west cliff's face", -98.0f, 0.0f, kArchetypeOffLimits, 5.0f, 7.0f},
        {"the south cliff's top", 0.0f, -74.0f, kArchetypeOffLimits, 11.99f, 12.01f},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(archetypeBelow(p.x, p.y), p.archetype);
        const float z = groundBelow(p.x, p.y);
        EXPECT_GE(z, p.lowest);
        EXPECT_LE(z, p.highest);
    }

    // Both navigation meshes are there and lead from base to base round
    // the monument in the middle.
    for (int mesh = 0; mesh < 2; ++mesh) {
        SCOPED_TRACE(mesh);
        float length = 0.0f;
        ASSERT_TRUE(navPathLength(mesh, {-64.0f, 0.0f, 0.0f}, {64.0f, 0.0f, 0.0f}, length)) << navLastError();
        EXPECT_GT(length, 128.0f);
        EXPECT_LT(length, 140.0f);
        ASSERT_TRUE(navPathLength(mesh, {-60.0f, -30.0f, 0.0f}, {0.0f, 36.0f, 0.0f}, length));
        Vec3 nearest;
        EXPECT_FALSE(navNearestPoint(mesh, false, {-36.0f, 12.0f, 3.0f}, {0.2f, 0.2f, 0.2f}, nearest))
            << "no walking over the walls";
    }
}

// With a pre-game countdown the level's set-up lines hand each side's
// fortify spots to its computer players: the computer at slot 1 learns its
// three (no core pad covers them), the human seat nothing.
TEST_F(ArenaMap, TheComputerPlayerLearnsItsFortifySpotsInThePreGame) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.mapName = "Arena.lvl";
    config.loadOptions = "nowait nodraw prep 10";
    config.ticks = 1;
    ASSERT_NO_FATAL_FAILURE(run(config));
    ASSERT_TRUE(playerExists(1));
    ASSERT_NE(playerAt(1)->aiController, nullptr);
    std::vector<std::pair<std::string, Vec3>> spots;
    for (const SAINotice& notice : playerAt(1)->aiController->notices) {
        EXPECT_EQ(notice.order, 2);
        const CUnitTypeInfo* type = unitTypeByIndex(notice.unitType);
        ASSERT_NE(type, nullptr);
        spots.emplace_back(type->name, notice.position);
    }
    ASSERT_EQ(spots.size(), 3u);
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.first);
        EXPECT_TRUE(spot.first == "TurretDual" || spot.first == "ArmoredCar");
        EXPECT_GT(spot.second.x, 0.0f) << "on its own side";
    }
    EXPECT_EQ(playerAt(0)->aiController, nullptr);
}

TEST_F(ArenaMap, TheComputerTakesSlotZeroWhileTheVariantIsRead) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    const bool standIn = ensureSeatCommand();
    loadMap("ArenaAI.lvl nowait nodraw");
    ASSERT_EQ(getCurrentMapName(), "ArenaAI.lvl");
    EXPECT_EQ(stepCounter, 0u) << "no tick has run yet";
    if (standIn) {
        // The line ran once, after the imported arena had made both seats.
        EXPECT_EQ(g_seatLine.runs, 1);
        EXPECT_TRUE(g_seatLine.playerExisted);
        EXPECT_TRUE(g_seatLine.computerExisted);
        EXPECT_EQ(g_seatLine.tick, 0u);
    }
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(playerExists(slot));
        EXPECT_TRUE(playerAt(slot)->computerPlayer);
        EXPECT_NE(playerAt(slot)->aiController, nullptr);
        EXPECT_NE(playerAt(slot)->craft, nullptr);
    }
    // The variant is read under its own name, and so are its meshes.
    float length = 0.0f;
    EXPECT_TRUE(navPathLength(0, {-64.0f, 0.0f, 0.0f}, {64.0f, 0.0f, 0.0f}, length)) << navLastError();
    EXPECT_TRUE(navPathLength(1, {-64.0f, 0.0f, 0.0f}, {64.0f, 0.0f, 0.0f}, length)) << navLastError();
}

// Both seats played by the computer, to the end of the match: a fortress
// falls well inside the time limit, and two runs, the first run's replay
// from its file and the second's from memory are alike at every tick. The
// playback from the file reads the stream the run wrote: the seats' craft
// picks ahead of the first tick and nothing but records within a tick, or
// it would part from the run at once.
TEST_F(ArenaMap, TheAllComputerMatchEndsWithAFallenFortressAlikeTwiceAndFromItsReplays) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    ensureSeatCommand();
    const SSimBenchConfig config = arenaBenchConfig(0);
    EXPECT_EQ(config.mapName, "ArenaAI.lvl");
    EXPECT_TRUE(config.untilMatchOver);
    EXPECT_EQ(config.ticks, kArenaBenchTickLimit);
    SMatchBenchResult result;
    std::string error;
    const int pumpsBefore = netClient().Log().pumps;
    ASSERT_TRUE(matchBenchRun(app, config, result, error)) << error;
    // Every frame of the two runs and the two replays went through the
    // game's network client, its pump and its local packet loop.
    EXPECT_EQ(&netServices(), static_cast<INetServices*>(&netClient()));
    EXPECT_GE(static_cast<size_t>(netClient().Log().pumps - pumpsBefore), 4 * result.first.size());
    EXPECT_EQ(netLocalMessagesPending(), 0);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(playerExists(slot));
        EXPECT_TRUE(playerAt(slot)->computerPlayer);
        EXPECT_GT(playerAt(slot)->aiCommandsTaken, 0) << "it played: the replays had to reproduce it";
    }

    // Decided by a fallen fortress, well inside the 20 minutes.
    ASSERT_TRUE(result.matchOver) << result.resultLine;
    EXPECT_EQ(result.resultLine.rfind("match over: slot ", 0), 0u) << result.resultLine;
    EXPECT_LT(result.first.size(), static_cast<size_t>(15 * 60 * 60)) << result.resultLine;
    const int winner = matchClockState().winnerTeam;
    ASSERT_TRUE(winner == 0 || winner == 1) << winner;
    const CFortress* lost = fortressOfTeam(1 - winner);
    const CFortress* won = fortressOfTeam(winner);
    ASSERT_NE(lost, nullptr);
    ASSERT_NE(won, nullptr);
    EXPECT_LE(lost->hitPoints, 0.0f);
    EXPECT_GT(won->hitPoints, 0.0f);

    EXPECT_EQ(result.second.size(), result.first.size());
    EXPECT_EQ(result.fromFile.size(), result.first.size());
    EXPECT_EQ(result.fromMemory.size(), result.first.size());
    EXPECT_EQ(result.runsPart, 0);
    EXPECT_EQ(result.filePart, 0);
    EXPECT_EQ(result.memoryPart, 0);
    EXPECT_FALSE(replayFailed()) << replayFailure();
    EXPECT_NE(result.resultLine.find("2 computer players gave"), std::string::npos) << result.resultLine;
    fs::remove_all(replayFolder());
}

// The account level decides where an offline match's slot 0 starts (8 less
// the level), so a replay carries the level its match began with: one
// recorded at level 1 plays back alike after the account has reached level
// 5, while a new match at level 5 goes otherwise.
TEST_F(ArenaMap, AReplayRecordedAtLevelOnePlaysBackAlikeAtLevelFive) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    ensureSeatCommand();
    ASSERT_EQ(localPlayerLevel(), 1) << "offline the data load computes the level from no experience";
    int startLevel = 0;
    SSimBenchConfig config = arenaBenchConfig(3600);
    config.afterLoad = [&] { startLevel = playerExists(0) ? playerAt(0)->record.level : 0; };
    std::vector<uint32_t> recorded;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, recorded, error)) << error;
    EXPECT_EQ(startLevel, 7);

    storeState().experience = 816;   // level 5 begins
    updateXp();
    ASSERT_EQ(localPlayerLevel(), 5);

    consoleExecute("loadmap \"replay999_last__\" nowait nodraw");
    app.UpdatePendingMapLoad();
    ASSERT_TRUE(inGame);
    ASSERT_TRUE(replayIsPlaying());
    ASSERT_TRUE(playerExists(0));
    EXPECT_EQ(playerAt(0)->record.level, 7) << "the replay's level, not the account's";
    const std::vector<uint32_t> played = runFrames(recorded.size());
    EXPECT_EQ(simBenchFirstDifference(recorded, played), 0);

    std::vector<uint32_t> fresh;
    ASSERT_TRUE(simBenchRun(app, config, fresh, error)) << error;
    EXPECT_EQ(startLevel, 3);
    EXPECT_NE(simBenchFirstDifference(recorded, fresh), 0) << "the level changes the match";
    EXPECT_EQ(localPlayerLevel(), 5);

    storeStateResetForTest();
    fs::remove_all(replayFolder());
}

// The follow camera runs once per drawn frame and changes nothing the match
// reads: the all-computer arena with the watched player's game camera and
// every player's own camera updated before each frame gives the same
// checksum at every tick as without.
TEST_F(ArenaMap, TheFollowCameraLeavesTheMatchAlone) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    ensureSeatCommand();
    SSimBenchConfig config = arenaBenchConfig(1800);
    config.untilMatchOver = false;
    std::vector<uint32_t> plain;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, plain, error)) << error;
    ASSERT_EQ(plain.size(), 1800u);

    config.ticks = 0;   // the same map load, then frames of our own
    std::vector<uint32_t> none;
    ASSERT_TRUE(simBenchRun(app, config, none, error)) << error;
    int views = 0;
    Vec3 firstLook = {0.0f, 0.0f, 0.0f};
    Vec3 lastLook = {0.0f, 0.0f, 0.0f};
    const std::vector<uint32_t> withCamera = runFrames(plain.size(), [&](size_t) {
        CGameCameraPose pose;
        if (app.UpdateGameCamera(pose)) {
            if (views++ == 0)
                firstLook = pose.lookAt;
            lastLook = pose.lookAt;
        }
        for (int slot = 0; slot < playerCount(); ++slot) {
            CGameCameraPose own;
            if (playerExists(slot))
                playerAt(slot)->UpdateCamera(own);
        }
    });
    EXPECT_GT(views, 0);
    EXPECT_GT(vec3Length(lastLook - firstLook), 1.0f) << "the camera followed a craft that moved";
    EXPECT_EQ(withCamera.size(), plain.size());
    EXPECT_EQ(simBenchFirstDifference(plain, withCamera), 0);
}

// The bench program's arena option: the match bench on the variant, with
// the ticks as the limit.
TEST_F(ArenaMap, TheBenchProgramRunsTheArena) {
    const fs::path folder = fs::path(scratch) / "tool";
    const fs::path program = match_test::placeSimBenchProgram(folder);
    ASSERT_FALSE(program.empty()) << "simBench is missing: build the simBench target first";
    const fs::path output = folder / "out.txt";
    const std::string command = "cd '" + folder.string() + "' && '" + program.string() + "' --data '" +
                                QUORVEL_BINARY_DIR + "' --arena --ticks 600 > '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string text = test_packs::readTextFile(output);
    EXPECT_NE(text.find("simBench: ArenaAI.lvl, 600 ticks (tick limit)"), std::string::npos) << text;
    EXPECT_NE(text.find("simBench: match stopped after "), std::string::npos) << text;
    EXPECT_NE(text.find("simBench: runs and replays agree"), std::string::npos) << text;
}

}  // namespace
