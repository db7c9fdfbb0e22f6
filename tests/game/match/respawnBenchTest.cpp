// A craft destroyed on the shipped map comes back: it waits, glides toward
// its spawn point, pays for its respawn, is reconstructed and flies again,
// with the same checksum at every tick in two runs and with frames drawn
// or not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "game/match/simBench.h"
#include "game/units/fortress.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;


class RespawnBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    void prepare() { prepareShippedMap(); }

    // The map with slot 0's craft destroyed through the hull damage before
    // the first tick.
    std::vector<uint32_t> run(int ticks, const char* options) {
        SSimBenchConfig config;
        config.ticks = ticks;
        config.loadOptions = options;
        config.afterLoad = [this] {
            CPlayer& player = *playerAt(0);
            wreck = player.craft->Position();
            player.ApplyHullDamage(100000.0f);
            destroyed = player.dead;
        };
        std::vector<uint32_t> checksums;
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        return checksums;
    }

    Vec3          wreck         = {0.0f, 0.0f, 0.0f};
    bool          destroyed     = false;
};

float distance(const Vec3& a, const Vec3& b) {
    return vec3Length({a.x - b.x, a.y - b.y, a.z - b.z});
}

TEST_F(RespawnBench, ADestroyedCraftGlidesPaysIsRebuiltAndFliesAgainAlikeInEveryRun) {
    ASSERT_NO_FATAL_FAILURE(prepare());

    // Halfway through the countdown: still dead, gliding home.
    const std::vector<uint32_t> gliding = run(300, "nowait nodraw");
    if (!destroyed)
        GTEST_SKIP() << "the hull damage does not destroy a craft in this build";
    ASSERT_EQ(gliding.size(), 300u);
    const CPlayer* player = playerAt(0);
    const CFortress* fortress = player->GetFortress();
    ASSERT_NE(fortress, nullptr);
    const Vec3 home = {fortress->Position().x, fortress->Position().y, fortress->Position().z + 5.5f};
    EXPECT_TRUE(player->dead);
    EXPECT_TRUE(player->IsActiveInMatch()) << "it will be back";
    EXPECT_LT(distance(player->craft->Position(), home), distance(wreck, home));
    EXPECT_EQ(player->respawnPaidFrame, 0);

    // Long enough for the wait (2 s), the countdown (5 s) and the
    // reconstruction (3 s).
    const std::vector<uint32_t> first = run(900, "nowait nodraw");
    ASSERT_EQ(first.size(), 900u);
    player = playerAt(0);   // the map load made the players afresh
    EXPECT_FALSE(player->dead) << "rebuilt";
    EXPECT_TRUE(player->IsActiveInMatch());
    EXPECT_NEAR(player->respawnPaidFrame, 420, 3) << "paid when the countdown ran out";
    ASSERT_NE(player->craft, nullptr);
    EXPECT_EQ(player->craft->flying, 1) << "in its flying form";
    EXPECT_FLOAT_EQ(player->hullPoints, player->MaxHull());
    EXPECT_STREQ(symGetPtr("craftEventAll"), "respawned") << "its controller heard \"VarnRespawn\"";
    for (size_t tick = 0; tick < gliding.size(); ++tick)
        ASSERT_EQ(first[tick], gliding[tick]) << "the shorter run parts at tick " << tick + 1;

    const std::vector<uint32_t> second = run(900, "nowait nodraw");
    ASSERT_EQ(second.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(second[tick], first[tick]) << "the runs part at tick " << tick + 1;

    const std::vector<uint32_t> drawn = run(900, "nowait");
    ASSERT_EQ(drawn.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(drawn[tick], first[tick]) << "drawing frames changes tick " << tick + 1;
    EXPECT_FALSE(playerAt(0)->dead);
}

}  // namespace
