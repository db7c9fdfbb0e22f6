// The shot spawners (what each weapon's projectile gets: form, search,
// shape, group, speed) and a projectile's impact and expiry effects (the
// sound by the struck kind, the blast, what a local-only projectile leaves
// out).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/projEffects.h"
#include "game/units/projectile.h"
#include "game/units/shotSpawners.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/heardSounds.h"
#include "tests/support/testPacks.h"
#include "tests/support/particleFixtures.h"

namespace {

using test_units::UnitWorld;

// A craft whose blast damage is written down.
class CSpyCraft : public CVarnTitan {
public:
    // The running total of the damage handed to this craft. A test reads it as more than 0 for
    // struck and exactly 0 for spared.
    float taken = 0.0f;
    explicit CSpyCraft(CPlayer* owner) : CVarnTitan(owner) {}
    // Adds the amount up and does not call the base class, so nothing of the craft itself changes
    // and a blast cannot kill the test's target.
    bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) override {
        taken += amount;
        return true;
    }
};

// An outpost that writes its damage down.
class CSpyOutpost : public CTestOutpost {
public:
    // The running total, as for the craft above; the impact test reads it to tell whether a blast
    // went off at all.
    float taken = 0.0f;
    explicit CSpyOutpost(int team) : CTestOutpost(team) {}
    // Only sums. The outpost's owner and state stay as the test set them, however large the blast.
    bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) override {
        taken += amount;
        return true;
    }
};

// Gives every test a running match with physics, mounted data files, a table of projectile effects
// and two players on opposite teams. Much of what SetUp fills is global, so whatever is added
// there needs its counterpart in TearDown, or it leaks into the next test.
class ShotSpawners : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        // Each test starts from the same lockstep state, so the numbers drawn do not depend on
        // which tests ran before.
        lockstepRandomReseed();
        sound_test::resetHeard();
        // These four names are the impact sounds of the effect records mounted below. A heard name
        // therefore tells both which record was used and whether its target or its environment
        // side was played.
        sound_test::listenFor({"Bomb_Unit", "Bomb_Ground", "Shot_Unit", "Shot_Ground"});
        inGame = true;   // damage counts while a match runs
        // Groups and materials come from the game's own data, while the effect records are written
        // out here so that the tests can expect exact names and numbers. Mounting has to come
        // before physInit and loadProjectileEffects, which work from this data.
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")},
             {kProjectileEffectsFile, "ProjEffect QuorvelBomb {\n\ttargetImpactSound Bomb_Unit\n"
                                      "\tenvImpactSound Bomb_Ground\n\timpactParticles Bomb_Burst\n}\n"
                                      "ProjEffect Default {\n\ttargetImpactSound Shot_Unit\n"
                                      "\tenvImpactSound Shot_Ground\n\tterminationParticles Shot_Fizzle\n"
                                      "\tspin 90\n}\n"
                                      "ProjEffect QuorvelUnitBomb {\n\timpactSpawn \"3 0.2 0.1 1 1 4 2 Chunk\"\n}\n"}},
            "physics");
        physInit(nullptr, nullptr);
        setVisLatency(true);
        CValueMap* names = recordGetValueMap(kProjEffectValueMap, true);
        // The names go into the map before the records are loaded, so that the record names
        // QuorvelBomb, Default and QuorvelUnitBomb are already known then. The list has twenty
        // entries, so 99 and -3 in the expiry test fall outside it on either side.
        names->assign({"None", "Default", "TankShell", "TurretShell", "ChainGunTurretShell", "FlakTurretShell",
                       "ArmorCarShell", "LightInf", "Missile", "Rocket", "InfRocket", "QuorvelMissle",
                       "QuorvelBomb", "QuorvelUnitBomb", "QuorvelUnitBombJuly4th", "QuorvelUnitBombHalloween",
                       "QuorvelSwordProj", "ShotDownMissile", "AegisShotDownMissile", "Artillery"});
        loadProjectileEffects();
        shooter = addPlayer(0);   // slot 0, team 0
        addPlayer(1);             // slot 1, team 1
        // The plain and the homing values differ on purpose: 30 against 20 for the speed, 40
        // against 25 for the damage. One look at a rocket then shows which pair the spawner took.
        // The lifespan of 5 makes the 40% search delay come out at 2.0.
        CVarnDef& def = shooter->def;
        def.MissilesLifespan       = 5.0f;
        def.MissilesVelocity       = 30.0f;
        def.MissilesHomingVelocity = 20.0f;
        def.MissilesDamage         = 40.0f;
        def.MissilesHomingDamage   = 25.0f;
        def.BombLifespan           = 4.0f;
        def.BombVelocity           = 12.0f;
        // The third number is the blast radius that the bomb test expects back as splashRadius.
        def.BombDamage             = {50.0f, 80.0f, 6.0f};
        def.LvlDamageMultSpecial   = {1.0f};
    }
    void TearDown() override {
        // Counts down so that the indexes still to come stay valid when a destroyed projectile
        // leaves the pool. The simulated and the local-only projectiles sit in separate pools, and
        // both have to be emptied.
        for (int i = projectilePool.Count() - 1; i >= 0; --i)
            static_cast<CProjectile*>(projectilePool.At(i))->Destroy();
        for (int i = localProjectilePool.Count() - 1; i >= 0; --i)
            static_cast<CProjectile*>(localProjectilePool.At(i))->Destroy();
        forgetQueuedUnits();
        // Frees the destroyed projectiles while the players, units and physics worlds they refer
        // to still exist. The outposts, the base fixture and physShutdown follow in that order.
        deleteAllPending();
        outposts.clear();
        UnitWorld::TearDown();
        physShutdown();
        setVisLatency(false);
        // From here on the global tables filled by SetUp are put back, so that a later test does
        // not see these groups, materials, effects or particle records.
        physResetCollisionGroups();
        physClearMaterials();
        projEffectsResetForTest();
        recordScriptReset();
        useTestParticleRecords();
        sound_test::resetHeard();
    }

    // Puts a craft at height 2 into slot 0, the slot of the shooter. The flag is an integer in the
    // craft, hence the conversion.
    CVarnTitan* craft(bool flying) {
        CVarnTitan* c = giveCraft(0, {0.0f, 0.0f, 2.0f});
        c->flying = flying ? 1 : 0;
        return c;
    }
    // A unit of slot 0 that fires, with a shared definition of its own.
    CUnit* gunner() {
        CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
        // Replacing the shared definition frees the one of the gunner made before. Only the latest
        // gunner may fire, which is why the tests below finish with one unit before they ask for
        // the next.
        shared = std::make_unique<CUnitSharedDef>(nullptr);
        // The unit gets a plain pointer; the fixture's member keeps the definition alive.
        unit->sharedDef = shared.get();
        return unit;
    }
    static Vec3 velocityOf(CProjectile* p) { return physGetLinearVelocity(p); }

    // The player of slot 0, who fires in every test that needs a player. The pointer does not own
    // it.
    CPlayer*                                  shooter = nullptr;
    std::unique_ptr<CUnitSharedDef>           shared;
    // Owns the spy outposts. TearDown empties it before the base fixture goes.
    std::vector<std::unique_ptr<CSpyOutpost>> outposts;
};

// ---------------------------------------------------------------- the craft's weapons

// Aimed or from the flying form: homing and for fliers only. From the
// walking form without a target: a rocket biased upward that may strike
// any unit and looks for one after 40% of its life.
TEST_F(ShotSpawners, TheMiniRocketsFormDecidesHomingAndSearch) {
    // Only the first row takes the plain values: speed 30 and a search after 0.4 * 5 = 2.0
    // seconds. A target or the flying form alone is enough for the homing speed of 20, and then
    // the retarget timer stays at 0.
    const struct {
        const char* name;
        bool        flying;
        bool        target;
        bool        aaOnly;
        float       speed;
        float       retarget;
    } kCases[] = {
        {"walking, no target", false, false, false, 30.0f, 2.0f},
        {"walking, at a target", false, true, true, 20.0f, 0.0f},
        {"flying, no target", true, false, true, 20.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Drops the craft of the previous pass, so that each row has a single craft, in its own
        // form.
        crafts.clear();
        CVarnTitan* from = craft(c.flying);
        CUnit* aim = c.target ? addUnit(1, {0.0f, 10.0f, 0.0f}) : nullptr;
        CProjectileMissile* rocket = spawnMiniRocket(from, {0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f},
                                                     {0.0f, 0.0f, 0.0f}, shooter, aim, kDamageKindRocket);
        ASSERT_NE(rocket, nullptr);
        EXPECT_EQ(rocket->aaOnly, c.aaOnly ? 1 : 0);
        EXPECT_FLOAT_EQ(rocket->retargetTimer, c.retarget);
        EXPECT_EQ(rocket->target.Get(), aim);
        EXPECT_EQ(rocket->effectIndex, kProjEffectQuorvelMissle);
        EXPECT_EQ(rocket->fortReduced, 1);
        EXPECT_EQ(rocket->teamID, 0);
        EXPECT_EQ(rocket->alliedTeamID, 0);
        // The spawner's damage is compared with the same scaling applied to the definition's
        // number, so the test does not depend on the scaling itself. Homing rockets start from 25,
        // the others from 40.
        EXPECT_EQ(rocket->damage, shooter->ScaleDamage(c.aaOnly ? 25.0f : 40.0f, true));
        const Vec3 v = velocityOf(rocket);
        EXPECT_NEAR(vec3Length(v), c.speed, 1e-3f);
        // The given direction (0, 1, 0) is level, so any height in the velocity can come only from
        // the bias, and a homing rocket must have none.
        if (c.aaOnly) {
            EXPECT_EQ(v.z, 0.0f);
        } else {
            // (0, 1, 0.08) normalised.
            EXPECT_NEAR(v.z / vec3Length(v), 0.08f / mSqrt(1.0f + 0.08f * 0.08f), 1e-5f) << "the upward bias";
        }
        rocket->Destroy();
    }
}

// The bomb: no direct damage on a flying craft, a blast that reaches the
// walking crafts and the ground units of the other side.
TEST_F(ShotSpawners, ABombsBlastReachesWalkingCraftsAndGroundUnits) {
    // spawnBomb is given the player and not this craft, so the pointer is not needed again.
    CVarnTitan* from = craft(true);
    CProjectileMissile* bomb = spawnBomb({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, shooter);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->shotKind, kDamageKindBomb);
    EXPECT_EQ(bomb->flyingCraftMult, 0.0f);
    EXPECT_EQ(bomb->decalType, defaultBlastDecalType());
    EXPECT_EQ(bomb->splashRadius, 6.0f);
    EXPECT_GT(bomb->splashDamage, 0.0f);
    (void)from;

    auto* enemy = new CSpyCraft(playerAt(1));
    // crafts takes ownership. The blast finds a craft through its player, so the spy must also be
    // set as the craft of player 1, or it would never be visited.
    crafts.emplace_back(enemy);
    playerAt(1)->craft = enemy;
    enemy->SetPosition({1.0f, 0.0f, 0.0f});
    enemy->flying = 0;
    float unitTaken = 0.0f;
    // Stands 2 units from the blast, well inside the radius of 6. The callback also checks that
    // the blast passes the bomb's damage kind on to its targets.
    addRecordingUnit(1, {2.0f, 0.0f, 0.0f}, kUnitCategoryCombat,
                     [&](float amount, int kind, CPhysObj*, CPhysObj*) {
                         EXPECT_EQ(kind, kDamageKindBomb);
                         unitTaken += amount;
                     });
    float flierTaken = 0.0f;
    // At 1 unit this flier is nearer than the ground unit that is struck, so distance cannot be
    // the reason it is spared.
    addRecordingUnit(1, {0.0f, 1.0f, 0.0f}, kUnitCategoryFlier,
                     [&](float amount, int, CPhysObj*, CPhysObj*) { flierTaken += amount; });

    // The bomb was spawned at height 5. It is moved to the point of impact and the impact is
    // called directly, so no physics step has to bring it down.
    bomb->SetPosition({0.0f, 0.0f, 0.0f});
    bomb->ImpactEffects({0.0f, 0.0f, 0.0f}, 1);
    EXPECT_GT(enemy->taken, 0.0f) << "the walking craft";
    EXPECT_GT(unitTaken, 0.0f) << "the ground unit";
    EXPECT_EQ(flierTaken, 0.0f) << "fliers are out of a blast's reach";
    const auto heard = sound_test::heardVoices();
    // Exactly one voice: the target sound and the environment sound exclude each other.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "Bomb_Ground") << "ground: the environment sound";
}

// An outpost: a bomb shows its particles but neither sounds nor blasts;
// any other projectile blasts without a sound. Units and crafts hear the
// target sound.
TEST_F(ShotSpawners, TheImpactSoundAndBlastByTheStruckKind) {
    // Sound and blast are decided separately. On an outpost there is no sound for either kind of
    // shot, but only the bomb loses its blast as well. A fortress counts as ground for the sound,
    // not as a target.
    const struct {
        const char* name;
        int         shotKind;
        int         struckKind;
        bool        blast;
        const char* sound;   // null: none
    } kCases[] = {
        {"a bomb on an outpost", kDamageKindBomb, kOutpostKind, false, nullptr},
        {"a rocket on an outpost", kDamageKindRocket, kOutpostKind, true, nullptr},
        {"a bomb on a unit", kDamageKindBomb, kUnitKind, true, "Bomb_Unit"},
        {"a bomb on a craft", kDamageKindBomb, kCraftKind, true, "Bomb_Unit"},
        {"a bomb on a fortress", kDamageKindBomb, kFortressKind, true, "Bomb_Ground"},
        {"a bomb on the ground", kDamageKindBomb, 0, true, "Bomb_Ground"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Voices and emitters are cleared in each pass, so the counts below belong to this row
        // alone.
        sound_test::silence();
        useTestParticleRecords();
        outposts.clear();
        // The outpost serves as the blast detector in every row, also where something else is
        // struck: it stands 1 unit away, inside the radius of 5. What was struck is told by the
        // kind handed to ImpactEffects alone.
        outposts.push_back(std::make_unique<CSpyOutpost>(1));
        CSpyOutpost* target = outposts.back().get();
        target->SetPosition({1.0f, 0.0f, 0.0f});
        // Built by hand and not by a spawner, so that the kind of shot can be varied while team,
        // effect and blast stay equal.
        auto* shot = new CProjectileMissile(5.0f, shooter, nullptr, {0.0f, 0.0f, 0.0f}, false);
        shot->teamID = 0;
        shot->alliedTeamID = 0;
        shot->shotKind = c.shotKind;
        // The rocket row uses the bomb's record too. Its silence on an outpost is then due to the
        // struck kind and not to a record without sounds.
        shot->effectIndex = kProjEffectQuorvelBomb;
        shot->splashDamage = 40.0f;
        shot->splashRadius = 5.0f;
        shot->ImpactEffects({0.0f, 0.0f, 0.0f}, c.struckKind);
        EXPECT_EQ(target->taken > 0.0f, c.blast);
        EXPECT_EQ(liveSpawnedEmitters(), 1) << "the impact particles show in every case";
        const auto heard = sound_test::heardVoices();
        if (c.sound == nullptr) {
            EXPECT_TRUE(heard.empty());
        } else {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].name, c.sound);
        }
        shot->Destroy();
        // Destroy leaves the object pending; this frees it before the next pass.
        deleteAllPending();
    }
}

// A projectile that runs out of life plays the target sound of its entry
// and shows its termination particles; an entry outside the table is the
// "Default" one.
TEST_F(ShotSpawners, ExpiryPlaysTheTargetSound) {
    // The two indexes outside the table, one too high and one negative, must behave just like the
    // first.
    for (int index : {static_cast<int>(kProjEffectDefault), 99, -3}) {
        SCOPED_TRACE(index);
        sound_test::silence();
        useTestParticleRecords();
        // A life of 0.01 seconds is shorter than one step of 1/60, about 0.0167, so the single
        // Update below ends it.
        auto* shot = new CProjectile(0.01f, shooter, nullptr, {3.0f, 4.0f, 5.0f}, false);
        shot->effectIndex = index;
        // The spin of 90 is written only in the Default record, so the fallback covers the spin
        // rate as well as sounds and particles.
        EXPECT_EQ(shot->SpinRate(), 90.0f);
        shot->Update(1.0f / 60.0f);
        EXPECT_TRUE(shot->IsDead());
        const auto heard = sound_test::heardVoices();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, "Shot_Unit");
        // The sound is placed where the projectile expired, here at height 5.
        EXPECT_EQ(heard[0].voice.z, 5.0f);
        ASSERT_EQ(spawnedEmitters().size(), 1u);
        EXPECT_EQ(particleEmitterName(spawnedEmitters()[0]), "Shot_Fizzle");
        // No Destroy call is needed, since the expiry has already marked the projectile dead.
        deleteAllPending();
    }
}

// A local-only projectile never changes the match: no destruction effect
// (they draw lockstep numbers) and no blast.
TEST_F(ShotSpawners, ALocalOnlyImpactSpawnsNothingAndDoesNotBlast) {
    float taken = 0.0f;
    addRecordingUnit(1, {1.0f, 0.0f, 0.0f}, kUnitCategoryCombat,
                     [&](float amount, int, CPhysObj*, CPhysObj*) { taken += amount; });
    // The simulated pass is the control. With the same setup it must draw numbers and hurt the
    // unit, which shows that the local pass is silent because it is local and not because nothing
    // was in reach.
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "simulated");
        taken = 0.0f;
        const LockstepLanes before = lockstepRandomLanes();
        auto* shot = new CProjectileMissile(5.0f, shooter, nullptr, {0.0f, 0.0f, 0.0f}, local);
        shot->alliedTeamID = 0;
        // Of the records mounted in SetUp this is the one with an impactSpawn line, so it has
        // destruction pieces to throw.
        shot->effectIndex = kProjEffectQuorvelUnitBomb;
        shot->splashDamage = 40.0f;
        shot->splashRadius = 5.0f;
        shot->ImpactEffects({0.0f, 0.0f, 0.0f}, 0);
        const LockstepLanes after = lockstepRandomLanes();
        // The draw shows as a change in the z or w lane; those two are all that is compared.
        const bool drew = before.z != after.z || before.w != after.w;
        EXPECT_EQ(drew, !local) << "destruction pieces draw lockstep numbers";
        EXPECT_EQ(taken > 0.0f, !local);
        shot->Destroy();
        deleteAllPending();
    }
}

// ---------------------------------------------------------------- the units' weapons

// The collision shape of a projectile's body (the first child of a
// compound).
const btCollisionShape* shapeOf(CProjectile* p) {
    // A projectile's body lies in one world only: the secondary one for a local-only projectile,
    // the primary one for all others. The other slot is null.
    const CPhysBody* body = p->bodies[p->IsLocalOnly() ? kPhysWorldSecondary : kPhysWorldPrimary];
    if (body == nullptr) return nullptr;
    const btCollisionShape* shape = body->getCollisionShape();
    // Looks one level deep. An empty compound gives null, which the caller has to check before it
    // reads the type.
    if (shape != nullptr && shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        shape = compound->getNumChildShapes() > 0 ? compound->getChildShape(0) : nullptr;
    }
    return shape;
}

// A shot at no target is a sphere of ShotSize x, or a capsule when ShotSize
// y is set; a target makes it a missile.
TEST_F(ShotSpawners, AUnitShotsShapeAndSide) {
    const struct {
        const char* name;
        Vec3        size;
        bool        target;
        bool        capsule;
    } kCases[] = {
        {"sphere 0.4", {0.4f, 0.0f, 0.0f}, false, false},
        {"capsule 0.4 2.0", {0.4f, 2.0f, 0.0f}, false, true},
        {"a missile at a target", {0.4f, 0.0f, 0.0f}, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = gunner();
        unit->ShotSize = c.size;
        // The two speeds differ so that the velocity check at the end shows which one was taken:
        // 12 for a plain shot, 22 for a missile.
        unit->ShotSpeed = 12.0f;
        unit->MissileSpeed = 22.0f;
        CUnit* aim = c.target ? addUnit(1, {0.0f, 20.0f, 0.0f}) : nullptr;
        CProjectile* shot = spawnUnitShot(unit, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, aim, "", "", false);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->IsProjectile(), true);
        // The cast tells the real class of the shot, which must be a missile exactly when there
        // was a target.
        EXPECT_EQ(dynamic_cast<CProjectileMissile*>(shot) != nullptr, c.target);
        EXPECT_EQ(shot->shooter.Get(), unit);
        EXPECT_EQ(shot->alliedTeamID, unit->alliedTeamID);
        EXPECT_EQ(shot->effectIndex, c.target ? unit->MissileProjEffects : unit->ShotProjEffects);
        EXPECT_EQ(shot->model, nullptr) << "no names: invisible";
        const CPhysBody* body = shot->bodies[kPhysWorldPrimary];
        ASSERT_NE(body, nullptr);
        // The index is looked up by name because the groups come from the mounted file.
        EXPECT_EQ(body->group, physGroupIndexByName("0TP"));
        EXPECT_EQ(shot->bodies[kPhysWorldSecondary], nullptr) << "the primary world only";
        const btCollisionShape* shape = shapeOf(shot);
        ASSERT_NE(shape, nullptr);
        if (c.capsule) {
            ASSERT_EQ(shape->getShapeType(), CAPSULE_SHAPE_PROXYTYPE);
            // The radius is the ShotSize x for both shapes. The length of the capsule is not
            // checked here.
            EXPECT_NEAR(static_cast<const btCapsuleShape*>(shape)->getRadius(), 0.4f, 1e-5f);
        } else {
            ASSERT_EQ(shape->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
            EXPECT_NEAR(static_cast<const btSphereShape*>(shape)->getRadius(), 0.4f, 1e-5f);
        }
        // The shot is fired along y, so that component is the whole speed. It also shows that a
        // missile leaves along the given direction: aimed from height 1 straight at its target it
        // would have only about 21.97 here.
        EXPECT_NEAR(velocityOf(shot).y, c.target ? 22.0f : 12.0f, 1e-4f);
        shot->Destroy();
        deleteAllPending();
    }
}

// The artillery shell: 30 units away on level ground at 45 degrees lands
// within half a unit; straight down it still fires, up at its elevation.
TEST_F(ShotSpawners, TheArtilleryShellsSpeedAndElevation) {
    // The first three rows aim at the same point 30 units away, so the angle alone changes the
    // elevation. In the last row there is no horizontal direction to lean towards, and the shell
    // goes straight up, at 90 degrees, although the angle is 45.
    const struct {
        const char* name;
        Vec3        aim;
        float       angle;
        float       elevation;   // of the start velocity, degrees
    } kCases[] = {
        {"30 units at 45 degrees", {30.0f, 0.0f, 0.0f}, 45.0f, 45.0f},
        {"the angle clamped to 80", {30.0f, 0.0f, 0.0f}, 89.0f, 80.0f},
        {"the angle clamped to 10", {30.0f, 0.0f, 0.0f}, 2.0f, 10.0f},
        {"straight down", {0.0f, 0.0f, -10.0f}, 45.0f, 90.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = gunner();
        unit->ShotSize = {0.3f, 0.0f, 0.0f};
        // The second value is the blast radius, expected back as 7 below.
        unit->FiringConfig = {0.0f, 7.0f, 0.0f, 0.0f};
        CProjectileMissile* shell =
            spawnArtilleryShell(unit, {0.0f, 0.0f, 0.0f}, 0.0f, c.aim, {0.0f, 0.0f, 0.0f}, c.angle);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->shotKind, kDamageKindUnitArtillery);
        EXPECT_EQ(shell->splashRadius, 7.0f);
        EXPECT_EQ(shell->interceptable, 0);
        EXPECT_EQ(shell->decalType, defaultBlastDecalType());
        const Vec3 v = velocityOf(shell);
        const float speed = vec3Length(v);
        EXPECT_NEAR(speed, shell->fullDamageSpeed, 1e-3f);
        // The sine of the elevation is the upward share of the speed.
        EXPECT_NEAR(mAsin(v.z / speed) * kRadToDeg, c.elevation, 0.01f);
        // Repeats the limits the spawner keeps, 10 to 80 degrees: 89 becomes 80 and 2 becomes 10.
        // Without it the range check would work with an angle the shell never had.
        const float clamped = c.angle < 10.0f ? 10.0f : (c.angle > 80.0f ? 80.0f : c.angle);
        const float range = vec3Length({c.aim.x, c.aim.y, 0.0f});
        // Feeds the speed back into the range function, with the height of the start above the
        // aim: 0 for the level rows, 10 for the last. The result must come within half a unit of
        // the horizontal distance, which is 30 or, straight down, 0.
        EXPECT_LE(mAbs(artilleryRange(speed, -c.aim.z, clamped) - range), 0.5f);
        shell->Destroy();
        deleteAllPending();
    }
}

// The booster pod lives in the secondary world and changes nothing of the
// match.
TEST_F(ShotSpawners, TheBoosterPodIsLocalOnly) {
    CVarnTitan* from = craft(true);
    // Taken before the spawn, so that a number drawn while the pod is being made would show as
    // well.
    const LockstepLanes before = lockstepRandomLanes();
    CProjectileMissile* pod =
        spawnBoosterTrail(from, {0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, shooter, nullptr);
    ASSERT_NE(pod, nullptr);
    EXPECT_TRUE(pod->IsLocalOnly());
    // The pod counts in the local pool alone; projectileCount, which covers the simulated ones,
    // must stay at 0.
    EXPECT_EQ(localProjectilePool.Count(), 1);
    EXPECT_EQ(projectileCount(), 0);
    EXPECT_EQ(pod->damage, 0.0f);
    EXPECT_EQ(pod->bodies[kPhysWorldPrimary], nullptr);
    EXPECT_NE(pod->bodies[kPhysWorldSecondary], nullptr);
    // The pod has a speed of its own, none of the 30, 20 or 12 that SetUp writes into the
    // definition.
    EXPECT_NEAR(velocityOf(pod).y, 16.0f, 1e-4f);
    const LockstepLanes after = lockstepRandomLanes();
    EXPECT_TRUE(before.z == after.z && before.w == after.w);
}

// The big bomb's effect entry by its unit type's special skin.
TEST_F(ShotSpawners, TheBigBombsEffectBySkin) {
    // A skin without an entry of its own, such as Gold, falls back to the standard bomb effect.
    const struct {
        const char* skin;
        int         effect;
    } kCases[] = {
        {"", kProjEffectQuorvelUnitBomb},
        {"July", kProjEffectUnitBombJuly4th},
        {"Halloween", kProjEffectUnitBombHalloween},
        {"Gold", kProjEffectQuorvelUnitBomb},
    };
    for (const auto& c : kCases) {
        CUnitTypeInfo type;
        type.specialSkin = c.skin;
        CUnit* unit = gunner();
        // The type lives on the stack of this pass while the unit stays in the world until
        // TearDown. The old pointer must therefore be put back before the pass ends.
        const CUnitTypeInfo* kept = unit->typeInfo;
        unit->typeInfo = &type;
        EXPECT_EQ(bigBombEffectIndex(unit), c.effect) << c.skin;
        unit->typeInfo = kept;
    }
}

}  // namespace
