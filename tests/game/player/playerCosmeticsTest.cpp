/*
 * Checks how single text lines are turned into a player's cosmetics: shot colour variants with
 * their effects, missile effects, contrails, destruction effects and pets. Each test feeds lines
 * through one helper into a cosmetics record and a separate list of followers, then reads both
 * back. Mistakes in a line show up as console reports, so the running report count is part of what
 * is checked. Counts and variants build up from line to line within a test, which makes the order
 * of the calls matter.
 */
#include "game/player/playerCosmetics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "game/player/follower.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

class Cosmetics : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The model and material caches outlive a test, so both are emptied before this test's own
        // files are mounted.
        modelCacheResetForTest();
        clearMaterialCache();
        script_test::mountScripts({
            {"data/obj/pets/drone.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
            {"data/materials/mat_Drone.mtl", "new $fn\n"},
        });
        // Mounting may leave reports behind; the tests count from 0.
        clearConsoleReports();
    }
    void TearDown() override {
        // The followers go first, while the caches holding their models and materials are still
        // filled.
        pets.clear();
        modelCacheResetForTest();
        clearMaterialCache();
        ScriptTest::TearDown();
    }
    // Every line is applied for owner slot 3. Leaving out the position means the player has no
    // craft.
    void apply(const char* line, const Vec3* at = nullptr) { applyCosmeticLine(cosmetics, pets, 3, at, line); }

    CPlayerCosmetics                        cosmetics;
    std::vector<std::unique_ptr<CFollower>> pets;
};

TEST_F(Cosmetics, ShotColoursFillThreeVariants) {
    // "/bothImp" fills the ground and the air list at once. The closing "/gndImp" has no effect
    // name after it, so it adds nothing and accounts for the single report.
    apply("shotColor ShotKey Green /mzlAir MzlA /bothImp Boom /gndImp");
    ASSERT_EQ(cosmetics.shotColorCount, 1);
    const CShotColorSlot& first = cosmetics.shotColors[0];
    EXPECT_EQ(first.key, nameHash("ShotKey"));
    EXPECT_EQ(first.value, nameHash("Green"));
    EXPECT_EQ(first.muzzleAir, std::vector<uint32_t>{nameHash("MzlA")});
    EXPECT_EQ(first.impactGround, std::vector<uint32_t>{nameHash("Boom")});
    EXPECT_EQ(first.impactAir, std::vector<uint32_t>{nameHash("Boom")});
    EXPECT_EQ(consoleReportCount(), 1) << "an option without its effect is reported";

    // Adds two reports to the one before: "/spin" is unknown, and "X" is then read as an option of
    // its own. The variant itself is still taken, with its key and colour.
    apply("SHOTCOLOR K2 Red /spin X");
    apply("shotColor K3 Blue");
    EXPECT_EQ(consoleReportCount(), 3) << "an unknown option is skipped alone, so its value is reported too";
    apply("shotColor K4 Gold /mzlGnd Lost");
    EXPECT_EQ(cosmetics.shotColorCount, 3) << "a fourth variant is dropped";
    for (const CShotColorSlot& slot : cosmetics.shotColors) EXPECT_TRUE(slot.muzzleGround.empty());
    // With all three variants taken, a direct request for another is refused as well.
    EXPECT_FALSE(cosmetics.AddSlot(1, 2));
}

// Each line's options go to the variant that line takes; once the three are
// taken, a further line stores neither its pair nor its effects anywhere.
TEST_F(Cosmetics, ShotColourOptionsFollowTheirOwnVariant) {
    const char* lines[] = {
        "shotColor K1 Red /bothImp BoomA",
        "shotColor K2 Green /bothImp BoomB /mzlAir MzlB",
        "shotColor K3 Blue /gndImp BoomC",
        "shotColor K4 Gold /bothImp Lost /mzlAir Lost /mzlGnd Lost /gndImp Lost /airImp Lost",
    };
    for (const char* line : lines) apply(line);
    struct Expected {
        const char*           key;
        std::vector<uint32_t> ground, air, muzzleAir;
    };
    const Expected expected[] = {
        {"K1", {nameHash("BoomA")}, {nameHash("BoomA")}, {}},
        {"K2", {nameHash("BoomB")}, {nameHash("BoomB")}, {nameHash("MzlB")}},
        {"K3", {nameHash("BoomC")}, {}, {}},
    };
    EXPECT_EQ(cosmetics.shotColorCount, 3);
    // Every list of every variant is compared, including the ones that must be empty, so an effect
    // stored with a neighbour cannot slip by.
    for (int s = 0; s < kShotColorSlots; ++s) {
        SCOPED_TRACE(s);
        const CShotColorSlot& slot = cosmetics.shotColors[s];
        EXPECT_EQ(slot.key, nameHash(expected[s].key));
        EXPECT_EQ(slot.impactGround, expected[s].ground);
        EXPECT_EQ(slot.impactAir, expected[s].air);
        EXPECT_EQ(slot.muzzleAir, expected[s].muzzleAir);
        EXPECT_TRUE(slot.muzzleGround.empty());
    }
    EXPECT_EQ(consoleReportCount(), 0) << "the fourth line's options are known words, dropped quietly";
}

TEST_F(Cosmetics, OtherLines) {
    apply("missilePfx 4 7");
    // One value is too few: the line is reported, and the 4 and 7 from the line before stay in
    // place.
    apply("missilePfx 9");
    EXPECT_EQ(cosmetics.missileEffect[0], 4);
    EXPECT_EQ(cosmetics.missileEffect[1], 7);
    apply("contrails TrailA TrailB");
    EXPECT_EQ(cosmetics.contrails.size(), 2u);
    apply("destructionFx BigBang");
    EXPECT_EQ(cosmetics.destructionEffects, std::vector<std::string>{"BigBang"});
    EXPECT_EQ(consoleReportCount(), 1) << "missilePfx wants exactly two values";
    apply("sparkles on");
    // A known word without any value is reported just like the unknown word above it, which brings
    // the count from 1 to 3. The empty line after it is skipped without a report.
    apply("contrails");
    EXPECT_EQ(consoleReportCount(), 3);
    apply("");
    EXPECT_EQ(consoleReportCount(), 3);

    cosmetics.Reset();
    // Reset goes back to the default of 2, not to 0.
    EXPECT_EQ(cosmetics.missileEffect[1], 2);
    EXPECT_TRUE(cosmetics.contrails.empty());
}

TEST_F(Cosmetics, PetsArePlacedAtTheCraft) {
    const Vec3 craft = {5.0f, 6.0f, 7.0f};
    // The craft's position wins over the "/pos" in the line, so x is 5 and not 1.
    apply("pet pets/drone.amf mat_Drone< /pos 1 1 1", &craft);
    // This model was not among the mounted files, so no follower is made and the list stays at
    // one.
    apply("pet pets/none.amf mat_Drone<", &craft);
    ASSERT_EQ(pets.size(), 1u) << "a pet that does not parse is dropped";
    EXPECT_EQ(pets[0]->position.x, 5.0f);
    EXPECT_EQ(pets[0]->ownerSlot, 3);
    apply("pet pets/drone.amf mat_Drone< /pos 1 1 1");
    EXPECT_EQ(pets[1]->position.x, 1.0f) << "without a craft the pet keeps its own position";
}

}  // namespace
