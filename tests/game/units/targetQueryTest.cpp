// Target acquisition: the unit target scan (structures against crafts and
// units, vision and minimum range, the arc, cloaked and flying crafts, the
// first attacker's weighting), its line of sight through walls, the craft's
// auto-target and the craft's shot filter.

#include "game/units/targetQuery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/testPacks.h"

namespace {

// A scanner for slot 0 stands at the origin, and tests place targets along +y. The query and the
// result are kept between scans, so a field changed in one step stays changed for the next;
// googletest builds a new fixture for a new test.
class TargetScan : public test_units::UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        for (int i = 0; i < 4; ++i)
            addPlayer(i % 2);   // slots 0..3: teams 0, 1, 0, 1
        scanner = addUnit(0, {0.0f, 0.0f, 0.0f});
        scanner->VisionRange = 16.0f;
        // Range is given squared, vision as a plain distance. The vision test takes a unit at
        // 15.5, so this 100 does not limit the scan.
        scanner->rangeSq = 100.0f;
        // The cosine of 180 degrees, so no direction is shut out. Tests on ground units set 0
        // instead, which spares them the line of sight and with it the physics world.
        scanner->rangeArcCos = -1.0f;
        query.unit = scanner;
        query.canHitGround = true;
        query.hasRegularShot = true;
    }
    // The fortresses go first, while the world and physics are still up. The physics calls run
    // after tests that did not start physics as well, so that groups and materials do not leak
    // into the next one.
    void TearDown() override {
        forts.clear();
        UnitWorld::TearDown();
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
    }
    // The fixture owns the fortress and the caller borrows it until TearDown. Holding it by
    // unique_ptr keeps earlier pointers valid when the vector grows.
    CFortress* Fortress(int team, const Vec3& at) {
        forts.push_back(std::make_unique<CFortress>(team));
        forts.back()->SetPosition(at);
        return forts.back().get();
    }
    // Overwrites the shared result, so its missile and air flags, read after a call, belong to the
    // latest scan.
    CPhysObj* Scan() {
        scanTargetsWithLOS(query, result);
        return result.target;
    }
    // Gives an object a static box in a collision group (needs physics).
    static void Body(CPhysObj* object, const char* group, const char* shape) {
        CPhysBodyDesc desc;
        // The body is built from the object's present matrix, so the object has to be positioned
        // before this is called.
        desc.transform = object->worldMatrix;
        desc.AddShape(shape, {1.0f, 1.0f, 1.0f});
        // The group is found by name, which needs the collision group file that StartPhysics
        // mounts.
        desc.group = physGroupIndexByName(group);
        desc.inSecondaryWorld = 0;
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(physCreateBodies(desc, object));
    }
    static void StartPhysics() {
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")}},
            "physics");
        physInit(nullptr, nullptr);
    }

    CUnit*        scanner = nullptr;
    CTargetQuery  query;
    CTargetResult result;
    std::vector<std::unique_ptr<CFortress>> forts;
};

TEST_F(TargetScan, FortressInRangeUnlessAUnitIsAsNearOrNearer) {
    scanner->rangeArcCos = 0.0f;   // an arc: ground units need no line of sight
    // The height of 5 proves that distance is measured on the ground. In three dimensions the
    // fortress would be 64 + 25 = 89 away, squared, and would lose to the unit at 9 (81).
    CFortress* fort = Fortress(1, {0.0f, 8.0f, 5.0f});   // ground distance 8
    Fortress(0, {0.0f, 1.0f, 0.0f});                     // its own side's: never
    struct Case {
        const char* name;
        float       unitDistance;
        bool        fortressWins;
    } cases[] = {{"unit nearer", 7.0f, false}, {"unit as near", 8.0f, false}, {"unit farther", 9.0f, true}};
    for (const Case& c : cases) {
        CUnit* enemy = addUnit(1, {0.0f, c.unitDistance, 0.0f});
        CPhysObj* target = Scan();
        EXPECT_EQ(target, c.fortressWins ? static_cast<CPhysObj*>(fort) : enemy) << c.name;
        // Takes the unit out of the scan, or it would compete in the next case.
        enemy->RemoveFromLists();
    }
    fort->hitPoints = 0.0f;
    // A standing fortress at 8 would beat this unit at 12, so the result below comes from the hit
    // points.
    addUnit(1, {0.0f, 12.0f, 0.0f});
    EXPECT_NE(Scan(), fort) << "a fallen fortress is no target";
    EXPECT_FALSE(result.useMissiles);
}

// An outpost of the other side competes with units by its squared ground
// distance times the caller's weight: a unit with a capture order scans with
// 0.1, which makes the outpost ten times nearer.
TEST_F(TargetScan, CaptureOrderWeightMakesOutpostsTenTimesNearer) {
    scanner->rangeArcCos = 0.0f;
    CTestOutpost outpost(1);
    outpost.SetPosition({0.0f, 9.0f, 0.0f});   // 81 away, squared
    CUnit* enemy = addUnit(1, {0.0f, 5.0f, 0.0f});   // 25
    struct Case {
        const char* name;
        float       weight;
        bool        outpostWins;
    } cases[] = {{"plain scan", 1.0f, false}, {"capture order", 0.1f, true}, {"just not enough", 0.31f, false}};
    // The weight applies to the squared distance: 81 x 0.1 = 8.1 beats the unit's 25, while 81 x
    // 0.31 = 25.11 just loses.
    for (const Case& c : cases) {
        query.outpostWeight = c.weight;
        EXPECT_EQ(Scan(), c.outpostWins ? static_cast<CPhysObj*>(&outpost) : enemy) << c.name;
    }
    // The loop ended on 0.31. With 0.1 the outpost would win again, so the two exclusions below
    // are what makes the unit win.
    query.outpostWeight = 0.1f;
    holdOutpostWhole(outpost, 0);
    EXPECT_EQ(Scan(), enemy) << "an outpost the scanner's side holds is no target";
    // Given back to the other side, so that nocap alone can rule the outpost out.
    holdOutpostWhole(outpost, 1);
    outpost.nocap = true;
    EXPECT_EQ(Scan(), enemy) << "an outpost that cannot be taken is no target";
}

TEST_F(TargetScan, VisionRangeIsExclusiveAndMinRangeInclusive) {
    scanner->rangeArcCos = 0.0f;
    struct Case {
        const char* name;
        bool        lobbing;   // UnitSpecial Artillery: minimum range and "air unit"
        float       distance;
        bool        taken;
    } cases[] = {
        {"exactly at vision range", false, 16.0f, false},
        {"inside vision range", false, 15.5f, true},
        {"exactly at minimum range", true, 4.0f, true},
        {"inside minimum range", true, 3.5f, false},
        {"no minimum without lobbing", false, 3.5f, true},
    };
    // Set for all cases; the last one, at 3.5 without lobbing, shows that the minimum is ignored
    // unless the unit is artillery.
    scanner->MinRange = 4.0f;
    for (const Case& c : cases) {
        scanner->UnitSpecial = c.lobbing ? kUnitSpecialArtillery : kUnitSpecialNone;
        CUnit* enemy = addUnit(1, {0.0f, c.distance, 0.0f});
        EXPECT_EQ(Scan() == enemy, c.taken) << c.name;
        enemy->RemoveFromLists();
    }
}

TEST_F(TargetScan, ArcWeightsAndExcludedUnits) {
    scanner->rangeArcCos = 0.5f;   // 60 degrees to either side of +y
    CUnit* behind = addUnit(1, {0.0f, -3.0f, 0.0f});
    // The cosine is 1 / sqrt(26), about 0.196, below the 0.5 the arc asks for.
    CUnit* aside = addUnit(1, {5.0f, 1.0f, 0.0f});    // about 79 degrees off
    EXPECT_EQ(Scan(), nullptr) << "outside the arc";
    // Straight ahead and nearest, so nothing but the killed flag keeps it from being chosen.
    CUnit* dead = addUnit(1, {0.0f, 2.0f, 0.0f});
    dead->unitFlags |= kUnitFlagKilled;
    CUnit* mine = addUnit(3, {0.0f, 3.0f, 0.0f}, "Mine");
    EXPECT_EQ(Scan(), nullptr) << "dead units and idle mines are no targets";
    query.includeMines = true;
    EXPECT_EQ(Scan(), mine);
    // Left on, the mine at 3 would beat the soldier at 5.
    query.includeMines = false;
    CUnit* soldier = addUnit(1, {0.0f, 5.0f, 0.0f}, "Soldier");
    CUnit* tank = addUnit(3, {0.0f, 6.0f, 0.0f});
    EXPECT_EQ(Scan(), soldier);
    query.infantryWeight = 2.0f;   // 50 against 36
    EXPECT_EQ(Scan(), tank);
    EXPECT_FALSE(result.useMissiles);
    EXPECT_FALSE(result.airTarget);
    (void)behind;
    (void)aside;
}

TEST_F(TargetScan, CloakedAndFlyingCraftsAndTheFirstAttacker) {
    // Lobbed missiles need no line of sight to a craft.
    query.considerCrafts = true;
    query.hasMissiles = true;
    query.lob = true;
    // Slots 1 and 3 are both on the other team. Squared, the crafts are 25 and 64 away, so the
    // near one wins while no weight applies.
    CVarnTitan* near = giveCraft(1, {0.0f, 5.0f, 0.0f});
    CVarnTitan* far = giveCraft(3, {0.0f, 8.0f, 0.0f});
    near->flying = 0;
    far->flying = 0;
    EXPECT_EQ(Scan(), near);
    EXPECT_TRUE(result.useMissiles);

    // The first attacker's craft counts at 0.35 of its distance once its
    // timer has run out (64 x 0.35 = 22.4 against 25).
    scanner->firstAttacker = 3;
    scanner->firstAttackerTimer = 0.2f;
    EXPECT_EQ(Scan(), near);
    scanner->firstAttackerTimer = 0.0f;
    EXPECT_EQ(Scan(), far);
    // Without this the far craft would win by its weight, and the cloak check below would prove
    // nothing.
    scanner->firstAttacker = -1;

    near->groundSpecialKind = kAbilityCloak;
    // The cloak counts while the special is active; having the ability is not enough, as the near
    // craft is taken again once this is cleared.
    near->specialActive = 1;
    EXPECT_EQ(Scan(), far) << "a cloaked craft is never proposed";
    near->specialActive = 0;

    near->flying = 1;
    far->flying = 1;
    EXPECT_EQ(Scan(), near);
    // The same two flying crafts were accepted a moment ago, so the change of special is what
    // excludes them.
    scanner->UnitSpecial = kUnitSpecialArtillery;
    EXPECT_EQ(Scan(), nullptr) << "no flying craft for an air unit";
}

TEST_F(TargetScan, WallsHideCraftsUnlessMissilesAreLobbed) {
    StartPhysics();
    query.considerCrafts = true;
    query.canHitCraftAnyForm = true;
    CVarnTitan* craft = giveCraft(1, {0.0f, 10.0f, 0.0f});
    craft->flying = 0;
    // The sight test needs a body to work with. The craft's own body must not count as an obstacle
    // to seeing it.
    Body(craft, "1QV", "Box 1 1 1");
    EXPECT_EQ(Scan(), craft) << "in plain sight";
    EXPECT_FALSE(result.airTarget);

    CFortress* wall = Fortress(0, {0.0f, 5.0f, 0.0f});   // its own side's: a wall, no target
    // The box stands at y = 5, across the line from the scanner to the craft at 10.
    Body(wall, "Structure", "Box 4 0.5 5");
    EXPECT_EQ(Scan(), nullptr) << "behind the wall";
    query.hasMissiles = true;
    EXPECT_EQ(Scan(), nullptr) << "missiles that do not lob need sight too";
    query.lob = true;
    EXPECT_EQ(Scan(), craft);
    EXPECT_TRUE(result.useMissiles);

    // A unit of the target's side in the way still shows the target.
    query.lob = false;
    query.hasMissiles = false;
    wall->SetPosition({0.0f, 50.0f, 0.0f});
    // Removes the obstacle at once, leaving the escort as the one body between scanner and craft.
    physDestroyBodiesNow(wall);
    CUnit* escort = addUnit(3, {0.0f, 6.0f, 0.0f});
    escort->unitFlags |= kUnitFlagKilled;   // in the way, but no target itself
    Body(escort, "1TU", "Box 1 1 1");
    EXPECT_EQ(Scan(), craft);
}

TEST_F(TargetScan, CraftAutoTargetTakesTheNearestInItsForm) {
    CPlayer* me = playerAt(0);
    // Walking and flying have ranges of their own, 10 and 20, and the targets below lie within
    // both.
    me->def.GndAutoTargetRange = 10.0f;
    me->def.AirAutoTargetRange = 20.0f;
    CVarnTitan* mine = giveCraft(0, {0.0f, 0.0f, 0.0f});
    mine->flying = 0;
    CVarnTitan* walker = giveCraft(1, {0.0f, 8.0f, 0.0f});
    walker->flying = 0;
    CVarnTitan* flier = giveCraft(3, {0.0f, 4.0f, 0.0f});
    flier->flying = 1;
    // The flier at 4 is nearer than the walker at 8, so distance alone would give the other
    // answer.
    EXPECT_EQ(mine->FindAutoTarget(), walker) << "only crafts in its own form";
    CUnit* unit = addUnit(7, {0.0f, 7.0f, 0.0f});
    EXPECT_EQ(mine->FindAutoTarget(), unit) << "slot 7's units count, the nearer wins";
    // Nearest of all at 1, and still passed over because slot 2 is on the craft's own team.
    addUnit(2, {0.0f, 1.0f, 0.0f});   // an ally's unit
    EXPECT_EQ(mine->FindAutoTarget(), unit);
    // Targets are still in range; changing form alone stops the search.
    mine->transforming = 1;
    EXPECT_EQ(mine->FindAutoTarget(), nullptr);
    mine->transforming = 0;
    mine->flying = 1;
    EXPECT_EQ(mine->FindAutoTarget(), flier);
    flier->airSpecialKind = kAbilityCloak;
    flier->specialActive = 1;
    // The walker at 8 and the unit at 7 are inside the air range of 20, so the null also shows
    // that a flying craft takes neither.
    EXPECT_EQ(mine->FindAutoTarget(), nullptr) << "a cloaked craft is never taken";
}

TEST_F(TargetScan, CraftShotFilterPassesTheAskedFormAndNeverTheShooter) {
    CVarnTitan* shooter = giveCraft(0, {0.0f, 0.0f, 0.0f});
    CVarnTitan* walker = giveCraft(1, {0.0f, 5.0f, 0.0f});
    walker->flying = 0;
    CUnit* idleMine = addUnit(1, {0.0f, 3.0f, 0.0f}, "Mine");
    CUnit* tank = addUnit(1, {0.0f, 4.0f, 0.0f});
    CCraftShotContext air;
    air.shooter = shooter;
    air.flying = true;
    // A copy, so the two contexts differ in the form asked for and in nothing else.
    CCraftShotContext ground = air;
    ground.flying = false;
    EXPECT_FALSE(craftShotFilter(shooter, &air));
    EXPECT_FALSE(craftShotFilter(walker, &air));
    EXPECT_TRUE(craftShotFilter(walker, &ground));
    EXPECT_FALSE(craftShotFilter(idleMine, &ground));
    // Units are not held to the form: the tank passes the air context that refused the walker.
    EXPECT_TRUE(craftShotFilter(tank, &air));
    // This filter takes the shooter itself as its context, not a CCraftShotContext.
    EXPECT_TRUE(notSelfFilter(tank, shooter));
    EXPECT_FALSE(notSelfFilter(shooter, shooter));
}

}  // namespace
