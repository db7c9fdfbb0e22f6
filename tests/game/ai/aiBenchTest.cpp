// Two computer players on the shipped map: every client runs every computer
// player, so two runs of the same match must issue the same commands at the
// same ticks, and keep the same sync checksum.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoSettings.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = QUORVEL_BINARY_DIR;

std::string floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(bits));
    return text;
}

// One line per command a computer player's step takes out of its queue.
void recordCommand(int slot, const CPlayerCommand& c, void* context) {
    auto* lines = static_cast<std::vector<std::string>*>(context);
    char head[96];
    std::snprintf(head, sizeof(head), "tick %u slot %d type %u exec %u arg %u obj %d ",
                  static_cast<unsigned>(stepCounter), slot, static_cast<unsigned>(c.type),
                  static_cast<unsigned>(c.execTick), static_cast<unsigned>(c.arg), c.objectId);
    lines->push_back(std::string(head) + floatBits(c.pos.x) + " " + floatBits(c.pos.y) + " " +
                     floatBits(c.pos.z) + " " + floatBits(c.value) + " " + floatBits(c.value2));
}

class AIBench : public match_test::MatchTest {
protected:
    void TearDown() override {
        setAICommandObserver(nullptr, nullptr);
        app.ClearMap(true);
        unitTypeTableResetForTest();
        physShutdown();
        gameDataResetForTest();
        MatchTest::TearDown();
    }

    void prepare() {
        for (const char* pack : {"varnBase.tpk", "varn.tpk"})
            ASSERT_TRUE(fs::exists(kBuild / pack)) << pack << " is missing: build the pack targets first";
        std::string error;
        ASSERT_TRUE(simBenchPrepare(app, settings, kBuild.string(), error)) << error;
        // The game's own unit types, from the shipped pack.
        ASSERT_TRUE(unitTypeTableLoaded());
    }

    struct SRun {
        std::vector<uint32_t>    checksums;
        std::vector<std::string> commands;
    };

    SRun run(int ticks) {
        SRun result;
        SSimBenchConfig config;
        config.ticks = ticks;
        config.computerPlayers = 2;
        // The map gives the fortresses and outposts; the players get money
        // to spend and ability points to place.
        config.afterLoad = [] {
            for (int slot = 0; slot < 2 && slot < playerCount(); ++slot) {
                CPlayer& player = *playerAt(slot);
                player.credits = 5000;
                player.abilities.pointsAvailable = 3;
                for (int i = 0; i < AbilityState::kAbilities; ++i)
                    player.abilities.maxLevel[i] = 3;
            }
        };
        setAICommandObserver(recordCommand, &result.commands);
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, result.checksums, error)) << error;
        setAICommandObserver(nullptr, nullptr);
        return result;
    }

    CGameSettings settings;
};

TEST_F(AIBench, TwoComputerPlayersIssueTheSameCommandsInTwoRuns) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    const SRun first = run(1200);
    ASSERT_EQ(first.checksums.size(), 1200u);

    // The map placed a fortress per team and two outposts.
    ASSERT_EQ(fortressCount(), 2);
    EXPECT_NE(fortressOfTeam(0), nullptr);
    EXPECT_NE(fortressOfTeam(1), nullptr);
    EXPECT_EQ(outpostCount(), 2);

    // Both slots really are computer players and really played.
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(playerExists(slot));
        EXPECT_TRUE(playerAt(slot)->computerPlayer);
        ASSERT_NE(playerAt(slot)->aiController, nullptr);
        EXPECT_EQ(playerAt(slot)->aiSettings->fileName, "AI/aiSettingsCommon.txt");
        const std::string mark = " slot " + std::to_string(slot) + " ";
        int issued = 0;
        for (const std::string& line : first.commands)
            issued += line.find(mark) != std::string::npos ? 1 : 0;
        EXPECT_GT(issued, 0);
    }

    const SRun second = run(1200);
    for (size_t i = 0; i < first.commands.size() && i < second.commands.size(); ++i)
        ASSERT_EQ(second.commands[i], first.commands[i]) << "the runs part at command " << i;
    ASSERT_EQ(second.commands.size(), first.commands.size());
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    for (size_t tick = 0; tick < first.checksums.size(); ++tick)
        ASSERT_EQ(second.checksums[tick], first.checksums[tick]) << "the runs part at tick " << tick + 1;
}

}  // namespace
