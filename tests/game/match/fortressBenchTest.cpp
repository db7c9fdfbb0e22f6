// Fortresses on the shipped map: the order of the sync checksum's
// contributions pinned by a golden checksum stream, and a fortress felled
// by damage ending the match through the end rules, alike in two runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;

// The golden stream: the first ticks of the shipped map as the simBench
// tool writes them. Every contribution to the checksum, and its place in
// the order, shows in it; a change that alters them on purpose writes the
// file anew with "build/simBench --ticks 240 --out <this file>" (run from
// inside build/).
constexpr const char* kGoldenStream = "tests/fixtures/game/match/syncStream240.txt";
constexpr int         kGoldenTicks  = 240;

std::vector<uint32_t> readStream(const std::string& text) {
    std::vector<uint32_t> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty())
            values.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    }
    return values;
}

class FortressBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    std::vector<uint32_t> run(const SSimBenchConfig& config) {
        std::vector<uint32_t> checksums;
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        return checksums;
    }
};

TEST_F(FortressBench, TheChecksumStreamKeepsItsContributionsInOrder) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    const std::vector<uint32_t> golden = readStream(test_packs::sourceText(kGoldenStream));
    ASSERT_EQ(golden.size(), static_cast<size_t>(kGoldenTicks)) << kGoldenStream << " is missing or cut short";
    SSimBenchConfig config;
    config.ticks = kGoldenTicks;
    const std::vector<uint32_t> stream = run(config);
    ASSERT_EQ(stream.size(), golden.size());
    for (size_t tick = 0; tick < golden.size(); ++tick) {
        char expected[16];
        char got[16];
        std::snprintf(expected, sizeof(expected), "%08x", static_cast<unsigned>(golden[tick]));
        std::snprintf(got, sizeof(got), "%08x", static_cast<unsigned>(stream[tick]));
        ASSERT_STREQ(got, expected) << "the stream parts from the golden one at tick " << tick + 1;
    }
}

TEST_F(FortressBench, EnoughFortressDamageEndsTheMatchThroughTheEndRules) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    struct SRun {
        std::vector<uint32_t> checksums;
        bool                  over        = false;
        bool                  fellByDamage = false;
        bool                  loserActive = true;
        int                   winnerTeam  = -2;
    };
    auto play = [this]() {
        SRun result;
        SSimBenchConfig config;
        config.ticks = 600;
        config.untilMatchOver = true;
        config.afterLoad = [&result] {
            // The enemy fortress takes hits it cannot stand: the last one
            // fells it (the shield, armour and rules apply on the way).
            CFortress* enemy = fortressOfTeam(1);
            if (enemy == nullptr)
                return;
            bool fell = false;
            for (int i = 0; i < 100 && !fell; ++i)
                fell = enemy->TakeDamage(2500.0f, nullptr, nullptr, -1, nullptr, nullptr);
            result.fellByDamage = fell && !enemy->IsAlive();
        };
        result.checksums = run(config);
        result.over = matchOver;
        result.loserActive = playerExists(1) && playerAt(1)->IsActiveInMatch();
        result.winnerTeam = matchClockState().winnerTeam;
        return result;
    };

    const SRun first = play();
    ASSERT_TRUE(first.fellByDamage) << "the shipped map's team 1 has a fortress that falls";
    EXPECT_TRUE(first.over) << "the end rules decided the match";
    EXPECT_LT(first.checksums.size(), 600u) << "soon after the fall";
    EXPECT_FALSE(first.loserActive);
    ASSERT_NE(fortressOfTeam(0), nullptr);
    EXPECT_TRUE(fortressOfTeam(0)->IsAlive());
    EXPECT_FALSE(fortressOfTeam(1)->IsAlive());
    EXPECT_STREQ(symGetPtr("BaseDestruction"), "pBase1");

    const SRun second = play();
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    for (size_t tick = 0; tick < first.checksums.size(); ++tick)
        ASSERT_EQ(second.checksums[tick], first.checksums[tick]) << "the runs part at tick " << tick + 1;
    EXPECT_EQ(second.winnerTeam, first.winnerTeam);
}

}  // namespace
