// Pets are seen only: the arena's all-computer match gives the same
// checksum at every tick whether or not both seats have pets following,
// perching on and spinning about their crafts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "game/match/simBench.h"
#include "game/player/follower.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

class ArenaPets : public match_test::ShippedMapTest {};

TEST_F(ArenaPets, PetsLeaveEveryChecksumOfTheMatchAlone) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    test_packs::mountMembers({{"data/materials/mat_Pet.mtl", "new $fn\n"}}, "pets");
    SSimBenchConfig config = arenaBenchConfig(1500);
    if (consoleFindWord("player") == nullptr)
        config.computerPlayers = 2;   // the level's seat line needs the player command

    std::vector<uint32_t> plain;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, plain, error)) << error;

    // Four pets a seat: every option that moves, turns, animates, switches
    // models or perches.
    const char* lines[] = {
        "pet units/tank.amf mat_Pet< /hat /turnToMove 180 /moveVelThresh 0.5 /zSpinDef Turret 90 "
        "/altModel units/bike.amf /altToggle cycle /boneScoreTracker Barrel 2",
        "pet units/tank.amf mat_Pet< /hat /movieCam /turnToMove 360 /moveSlew 0.05 "
        "/altModel units/bike.amf /altToggle miser 1 /animation units/walk.aaf 1 looping 1",
        "pet units/tank.amf mat_Pet< /followDist 4 /rotX 10 /reverseRot /scaleMult 0.5",
        "pet units/tank.amf mat_Pet< /hat /zOffRobot 2",
    };
    int made = 0;
    config.afterLoad = [&] {
        for (int slot = 0; slot < 2; ++slot) {
            if (!playerExists(slot))
                continue;
            CPlayer* player = playerAt(slot);
            for (const char* line : lines) {
                auto pet = std::make_unique<CFollower>(slot);
                if (!pet->Parse(CConsoleArgs(line)))
                    continue;
                player->followers.push_back(std::move(pet));
                ++made;
            }
        }
    };
    std::vector<uint32_t> withPets;
    ASSERT_TRUE(simBenchRun(app, config, withPets, error)) << error;
    ASSERT_EQ(made, 8) << "both seats have their pets";
    EXPECT_EQ(withPets.size(), plain.size());
    EXPECT_EQ(simBenchFirstDifference(plain, withPets), 0) << "the first tick where the runs part";

    // The pets did their work: they kept up with their crafts.
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const CPlayer* player = playerAt(slot);
        ASSERT_EQ(player->followers.size(), 4u);
        const CVarnTitan* craft = player->GetActiveCraft();
        ASSERT_NE(craft, nullptr);
        const Vec3 gap = player->followers[0]->position - craft->Position();
        EXPECT_LT(vec3Length(gap), 40.0f);
        EXPECT_GT(player->followers[0]->followRate, 0.0f);
    }
}

}  // namespace
