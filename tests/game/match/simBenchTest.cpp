// The simulation bench on the shipped map: two runs of 3,600 ticks give the
// same checksum at every tick, in this process and in the bench program;
// the match bench's runs and their replays, from file and from memory,
// agree tick by tick.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "game/match/simBench.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = QUORVEL_BINARY_DIR;

class SimBench : public match_test::ShippedMapTest {
protected:
    void prepare() { prepareShippedMap(); }

    std::vector<uint32_t> run(const SSimBenchConfig& config) {
        std::vector<uint32_t> checksums;
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        return checksums;
    }

};

std::string hexLines(const std::vector<uint32_t>& values) {
    std::string text;
    char line[16];
    for (const uint32_t v : values) {
        std::snprintf(line, sizeof(line), "%08x\n", static_cast<unsigned>(v));
        text += line;
    }
    return text;
}

TEST_F(SimBench, TheShippedMapRunsTheSameTwice) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    const SSimBenchConfig config;   // Simple.lvl, 3,600 ticks
    const std::vector<uint32_t> first = run(config);
    ASSERT_EQ(first.size(), 3600u);

    // The match really ran: both starts have their crafts, the level's
    // objects are placed and every tick drew from the lockstep generator.
    EXPECT_EQ(getCurrentMapName(), "Simple.lvl");
    EXPECT_EQ(stepCounter, 3600u);
    ASSERT_TRUE(playerExists(0) && playerExists(1));
    EXPECT_NE(playerAt(1)->craft, nullptr);
    EXPECT_GT(objectList(kListAllObjects).Count(), 7);
    EXPECT_NE(first[0], first[1]);

    const std::vector<uint32_t> second = run(config);
    ASSERT_EQ(second.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(second[tick], first[tick]) << "the runs part at tick " << tick + 1;

    // The bench program, in a process of its own, gives the same sequence.
    // Placed in this test's folder, it records its replay beside that
    // folder and, with no file named, writes the checksums beside the
    // replay (never into the current folder).
    const fs::path toolFolder = fs::path(scratch) / "tool";   // apart from this process's replays
    const fs::path program = match_test::placeSimBenchProgram(toolFolder);
    ASSERT_FALSE(program.empty()) << "simBench is missing: build the simBench target first";
    const fs::path current = toolFolder / "current";
    fs::create_directories(current);
    const std::string command = "cd '" + current.string() + "' && '" + program.string() +
                                "' --data '" + kBuild.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const fs::path replays = toolFolder / ".debug" / "replay";
    EXPECT_TRUE(fs::exists(replays / "replay001.replay"));
    EXPECT_EQ(test_packs::readTextFile(replays / "replay001.simBench.txt"), hexLines(first));
    EXPECT_TRUE(fs::is_empty(current));
}

// A recorded match played back gives the checksum of every tick again.
TEST_F(SimBench, TheRecordingPlaysBackWithTheSameChecksums) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    SSimBenchConfig config;
    config.ticks = 1200;
    const std::vector<uint32_t> recorded = run(config);
    ASSERT_EQ(recorded.size(), 1200u);
    const std::string replay = replayFilePath();
    ASSERT_FALSE(replay.empty());
    const std::string name = fs::path(replay).stem().string();

    consoleExecute(("loadmap " + name + " nowait nodraw").c_str());
    app.UpdatePendingMapLoad();
    ASSERT_TRUE(replayIsPlaying());
    EXPECT_EQ(getCurrentMapName(), "Simple.lvl");
    const std::vector<uint32_t> played = runFrames(recorded.size());
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t tick = 0; tick < recorded.size(); ++tick)
        ASSERT_EQ(played[tick], recorded[tick]) << "playback parts from the recording at tick " << tick + 1;
    EXPECT_FALSE(replayIsReading()) << "played to its end";
}

// Every map change after a match frees the match's crafts in the level
// clear, after the players were taken off the list: a second match, a
// replay of the first and the end screen's "Back" each meet the crafts of
// the match before. Each gives its checksums again and leaves no player
// waiting behind it (the address sanitizer sees any freed player read).
TEST_F(SimBench, TwoMatchesAndAReplayInOneProcess) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    SSimBenchConfig config;
    config.ticks = 300;
    const std::vector<uint32_t> first = run(config);
    ASSERT_EQ(first.size(), 300u);
    const std::string replay = replayFilePath();
    ASSERT_FALSE(replay.empty());
    ASSERT_EQ(craftList().size(), 2u);

    const std::vector<uint32_t> second = run(config);
    EXPECT_EQ(second, first) << "the second match in the process plays as the first";
    EXPECT_EQ(retiredPlayerCount(), 0);
    EXPECT_EQ(craftList().size(), 2u) << "only the new match's crafts";

    consoleExecute(("loadmap " + fs::path(replay).stem().string() + " nowait nodraw").c_str());
    app.UpdatePendingMapLoad();
    ASSERT_TRUE(replayIsPlaying());
    EXPECT_EQ(retiredPlayerCount(), 0);
    const std::vector<uint32_t> played = runFrames(first.size());
    EXPECT_EQ(played, first) << "the replay after two matches";

    app.ClearMap(true);   // the end screen's "Back"
    EXPECT_TRUE(craftList().empty());
    EXPECT_EQ(retiredPlayerCount(), 0);
    EXPECT_EQ(playerCount(), 0);
    fs::remove_all(replayFolder());
}

TEST_F(SimBench, TheMatchWithItsComputerPlayerAndItsReplaysAgree) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    SSimBenchConfig config;             // Simple.lvl with the computer player it places
    config.ticks = 2400;
    config.untilMatchOver = true;
    SMatchBenchResult result;
    std::string error;
    ASSERT_TRUE(matchBenchRun(app, config, result, error)) << error;
    ASSERT_TRUE(playerExists(1));
    EXPECT_TRUE(playerAt(1)->computerPlayer);
    EXPECT_GT(playerAt(1)->aiCommandsTaken, 0);       // it played: the replay had to reproduce it
    EXPECT_FALSE(result.matchOver);                   // 40 s decide nothing: the limit stopped it
    ASSERT_EQ(result.first.size(), 2400u);
    EXPECT_EQ(result.fromFile.size(), result.first.size());
    EXPECT_EQ(result.fromMemory.size(), result.first.size());
    EXPECT_EQ(result.runsPart, 0);
    EXPECT_EQ(result.filePart, 0);
    EXPECT_EQ(result.memoryPart, 0);
    EXPECT_TRUE(result.Agree());
    EXPECT_TRUE(fs::exists(result.replayPath)) << result.replayPath;
    fs::remove_all(replayFolder());
}

// Eight players, six of them placed after the map's two, all computer
// players: two runs of 600 ticks and both replays agree at every tick.
TEST_F(SimBench, EightPlayersRunTheSameTwice) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    SSimBenchConfig config;
    config.ticks = 600;
    config.computerPlayers = 2;
    config.afterLoad = [] {
        for (int slot = 2; slot < kMaxPlayerSlots; ++slot) {
            Vec3 position = playerStart(slot % 2).position;
            position.x += 6.0f * static_cast<float>(slot);
            ensurePlayerCount(slot);
            playerAt(slot)->SetExists(true);
            spawnPlayerCraft(position, slot, false);
            playerAt(slot)->SetupAI(position, nullptr, nullptr, false);
        }
    };
    SMatchBenchResult result;
    std::string error;
    ASSERT_TRUE(matchBenchRun(app, config, result, error)) << error;
    ASSERT_EQ(playerCount(), kMaxPlayerSlots);
    for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
        EXPECT_TRUE(playerExists(slot)) << slot;
        EXPECT_NE(playerAt(slot)->craft, nullptr) << slot;
    }
    ASSERT_EQ(result.first.size(), 600u);
    ASSERT_EQ(result.second.size(), 600u);
    for (size_t tick = 0; tick < result.first.size(); ++tick)
        ASSERT_EQ(result.second[tick], result.first[tick]) << "the runs part at tick " << tick + 1;
    EXPECT_TRUE(result.Agree()) << "runs " << result.runsPart << ", file " << result.filePart << ", memory "
                                << result.memoryPart;
    fs::remove_all(replayFolder());
}

TEST(SimBenchCompare, WhereTwoSequencesPart) {
    using Seq = std::vector<uint32_t>;
    struct Case {
        const char* name;
        Seq         a;
        Seq         b;
        int         part;
    };
    const Case cases[] = {
        {"equal", {1, 2, 3}, {1, 2, 3}, 0},
        {"both empty", {}, {}, 0},
        {"first tick", {9, 2}, {1, 2}, 1},
        {"last tick", {1, 2, 3}, {1, 2, 4}, 3},
        {"one is shorter", {1, 2}, {1, 2, 3}, 3},
        {"the other is shorter", {1, 2, 3}, {1}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simBenchFirstDifference(c.a, c.b), c.part) << c.name;
}

// The game's network client, except that every seventh frame's pump runs
// out of its time budget before anything comes back, as when a busy
// machine takes the process off the processor inside the pump.
class CSlowPumpServices : public INetServices {
public:
    explicit CSlowPumpServices(INetServices& real) : real_(real) {}

    bool Update(uint32_t value, bool valid) override {
        over_ = ++frames_ % 7 == 0;
        if (over_) {
            ++overruns;
            return false;
        }
        return real_.Update(value, valid);
    }
    bool  PumpOverBudget() const override       { return over_; }
    void  Init() override                       { real_.Init(); }
    void  LeaveGame() override                  { real_.LeaveGame(); }
    int   FramesUnacknowledged() const override { return real_.FramesUnacknowledged(); }
    int   FramesBehindServer() const override   { return real_.FramesBehindServer(); }
    bool  IsConnected() const override          { return real_.IsConnected(); }
    bool  IsSpectating() const override         { return real_.IsSpectating(); }
    float PingMs() const override               { return real_.PingMs(); }
    int   LocalPlayerIndex() const override     { return real_.LocalPlayerIndex(); }
    int   LocalPlayerCount() const override     { return real_.LocalPlayerCount(); }
    int   CommandDelay() const override         { return real_.CommandDelay(); }

    int overruns = 0;

private:
    INetServices& real_;
    int           frames_ = 0;
    bool          over_   = false;
};

// A frame whose pump ran over its budget runs no tick; the bench runs
// another frame and the match goes on exactly as without the hitch. A
// match that never ticks (paused) is a failure that says so.
TEST_F(SimBench, FramesWithoutATickAreWaitedForButAStuckMatchFails) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    SSimBenchConfig config;
    config.ticks = 300;
    const std::vector<uint32_t> smooth = run(config);
    ASSERT_EQ(smooth.size(), 300u);

    INetServices& real = netServices();
    CSlowPumpServices slow(real);
    installNetServices(&slow);
    const std::vector<uint32_t> hitched = run(config);
    installNetServices(&real);
    EXPECT_GT(slow.overruns, 40);
    EXPECT_EQ(simBenchFirstDifference(smooth, hitched), 0);

    config.afterLoad = [this] { app.pauseLevel = 1; };
    std::vector<uint32_t> checksums;
    std::string error;
    EXPECT_FALSE(simBenchRun(app, config, checksums, error));
    EXPECT_EQ(error, "tick 1 did not run in 8 frames");
    EXPECT_TRUE(checksums.empty());
    app.pauseLevel = 0;
}

TEST_F(SimBench, AMapThatDoesNotLoadIsAFailure) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    SSimBenchConfig config;
    config.mapName = "NoSuchMap.lvl";
    std::vector<uint32_t> checksums;
    std::string error;
    EXPECT_FALSE(simBenchRun(app, config, checksums, error));
    EXPECT_EQ(error, "the map NoSuchMap.lvl did not load");
    EXPECT_TRUE(checksums.empty());
}

}  // namespace
