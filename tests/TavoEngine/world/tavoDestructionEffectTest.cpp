// Destruction effects: the effect text and its tags, the pieces and their
// bodies, lite pieces, cosmetic pieces left out for detail or visibility
// without changing the lockstep draws, deferral during the physics step
// (also from a real contact), and the three console commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoDestructionDetail.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoShotCamera.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoDebris.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/TavoEngine/world/physicsTestUtil.h"
#include "tests/support/testGameApp.h"
#include "tests/support/particleFixtures.h"

namespace {

using phys_test::PhysicsTest;

// An object made by the test application for "spawn" and "/obj:".
class CMadeObj : public CPhysObj {
public:
    // CreateWorldObject copies its arguments into these fields, so a test can read back what
    // "spawn" or "/obj:" passed on: the scale, the config lines and the team.
    std::string              recordName;
    Vec3                     scale = {0.0f, 0.0f, 0.0f};
    std::vector<std::string> configLines;
    int                      madeTeam = 0;
    CMadeObj() : CPhysObj(false) {}
};

// Stands in for the game wherever the effect code asks the application something: team colour
// names, objects by name, and new world objects. It also reports two players in a running match.
class CEffectTestApp : public CTestGameApp {
public:
    // Borrowed pointers, used just for lookups. The test that registers an object here also
    // destroys it.
    std::map<std::string, CPhysObj*> named;
    int      PlayerCount() const override { return 2; }
    bool     IsInGame() const override { return true; }
    bool     IsInMatch() const override { return true; }

    // Team 1 is "Blue" and any other number is "Red". The material tests rely on this: with team 1
    // the name "Rock" grows to "RockBlue".
    void GetTeamColorName(std::string& out, int team, bool) override { out = team == 1 ? "Blue" : "Red"; }
    // Names must match exactly, and an unknown one gives null. The spawnDestructionEffect cases
    // use both outcomes, with "pBase1" registered and "nobody" not.
    CPhysObj* FindNamedGameObject(const char* name) override {
        auto it = named.find(name);
        return it != named.end() ? it->second : nullptr;
    }
    // Only "Thing" exists.
    CPhysObj* CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                                const std::vector<std::string>& configLines, int team,
                                const std::vector<std::string>&, const std::vector<float>&,
                                const std::vector<float>&) override {
        // The null result drives two paths: "/obj:Nope" falls back to a plain chunk, and "spawn
        // Nope" reports that the object was not found.
        if (std::string(recordName) != "Thing") return nullptr;
        // Nothing here keeps the new object. It stays in the world's object lists until
        // DestroyMadeObjects, or the test itself, hands it to destroyPlacedObject.
        auto* object = new CMadeObj();
        object->recordName  = recordName;
        object->scale       = scale;
        object->configLines = configLines;
        object->madeTeam    = team;
        object->SetWorldMatrix(transform);
        return object;
    }
};

// The translation sits in elements 12 to 14, and the first three rows are the object's axes. That
// is why the tests find the turned X axis in m[0] to m[2].
Vec3 position(const CPhysObj* object) {
    return {object->worldMatrix.m[12], object->worldMatrix.m[13], object->worldMatrix.m[14]};
}

// A macro instead of a function, so that a failure is reported at the line of the test that used
// it. The argument is evaluated once, and the do/while form lets it stand as the single statement
// of an unbraced if.
#define EXPECT_VEC3_NEAR(v, ex, ey, ez)        \
    do {                                       \
        const Vec3 v_ = (v);                   \
        EXPECT_NEAR(v_.x, (ex), 1e-4f);        \
        EXPECT_NEAR(v_.y, (ey), 1e-4f);        \
        EXPECT_NEAR(v_.z, (ez), 1e-4f);        \
    } while (0)

// Shared fixture for the effects that need a running physics world. Particle records, materials,
// the pending effects, the detail setting, the shot camera and the session are global state, so
// SetUp and TearDown put them back around each test.
class DestructionEffectTest : public PhysicsTest {
protected:
    std::unique_ptr<CEffectTestApp> app;

    void SetUp() override {
        PhysicsTest::SetUp();
        sessionResetForTest();
        useTestParticleRecords();
        clearMaterialCache();
        // The queue of waiting effects is global. A request left over from an earlier test would
        // otherwise spawn its pieces at this test's first transform sync.
        clearPendingDestructionEffects();
        setGfxDestructionDetail(100);      // every cosmetic piece is shown unless a test says otherwise
        stepCounter = 0;
        app = std::make_unique<CEffectTestApp>();
    }
    // The order matters. Waiting requests go first so that none can spawn any more, then the made
    // objects are destroyed while the application and the physics still exist, and the base
    // fixture shuts down after that.
    void TearDown() override {
        clearPendingDestructionEffects();
        DestroyMadeObjects();
        app.reset();
        PhysicsTest::TearDown();
        // The detail setting outlives the fixture, so tests that run later in the same program get
        // the default back instead of the 100 from SetUp or a value set by one case.
        setGfxDestructionDetail(kDefaultDestructionDetail);
        useTestParticleRecords();
        clearMaterialCache();
        shotCameraResetForTest();
        sessionResetForTest();
    }

    // Everything the effects made (the fixture's own objects excepted).
    void DestroyMadeObjects() {
        // Both object lists are walked, because cosmetic and simulated pieces belong to different
        // worlds and a test may have made either kind.
        for (EObjectList which : {kListAllObjects, kListAllObjects2}) {
            CObjectList& list = objectList(which);
            for (int i = 0; i < list.Count(); ++i) {
                CPhysObj* o = list.At(i);
                // Bodies made through the base fixture are owned by unique pointers in its objects
                // vector. Destroying them here as well would free them twice, so they are
                // recognised by address and left alone.
                const bool fixtures = std::any_of(objects.begin(), objects.end(),
                                                  [o](const std::unique_ptr<phys_test::CBodyObj>& b) { return b.get() == o; });
                // A destroyed object can stay listed as dead until the pending deletes run, so
                // dead ones are skipped and none is destroyed a second time.
                if (!fixtures && !o->IsDead()) destroyPlacedObject(o);
            }
        }
        // Runs the deferred deletes again while some are still pending. The limit of 8 rounds
        // keeps a queue that never empties from hanging the test run.
        for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i) deleteAllPending();
    }

    // Physics on the game's own groups and materials, with the contact
    // callbacks, and extra members in the same pack.
    void StartGame(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        // The groups and materials come from the game's own data files, so the group numbers
        // checked below (12 for "Debris", 2 for "Scenery") and the "Chunks" material follow that
        // data. Reordering the groups file breaks those checks.
        std::vector<std::pair<std::string, std::string>> files = {
            {kCollisionGroupsFile, phys_test::readSourceFile(kCollisionGroupsFile)},
            {kMaterialsFile, phys_test::readSourceFile(kMaterialsFile)}};
        files.insert(files.end(), extra.begin(), extra.end());
        // A fatal failure here leaves just StartGame, not the test that called it. That is why the
        // tests wrap StartGame in the same macro again.
        ASSERT_NO_FATAL_FAILURE(phys_test::mountFiles(files));
        // Comes after the mount so that the group and material files are in place when physics
        // starts. The two callbacks pass contacts on to the objects, which the breaking rock test
        // needs to get its OnContactBegin call.
        physInit(physContactBeginToObjects, physContactToObjects);
    }

    // Builds a default request, lets tweak change it and returns the pieces made. The tweak is a
    // plain function pointer, so the lambdas passed in cannot capture anything. The world keeps
    // the pieces; the returned pointers are valid until the objects are deleted.
    static std::vector<CPhysObj*> Spawn(const std::string& text, void (*tweak)(CDestructionEffect&) = nullptr) {
        CDestructionEffect request;
        request.effectText = text;
        if (tweak != nullptr) tweak(request);
        std::vector<CPhysObj*> pieces;
        CDestructionEffect::Spawn(request, &pieces);
        return pieces;
    }

    // Gives null for an object that is not a plain chunk, such as one made through "/obj:". Tests
    // use that to tell the two kinds apart.
    static CPhysObjSimple* Piece(CPhysObj* object) { return dynamic_cast<CPhysObjSimple*>(object); }

    // Counts live chunks in both worlds. Tests use it where Spawn's result says nothing, as with
    // deferred requests and console commands. Dead chunks still waiting for deletion are left out.
    static int PiecesInWorld() {
        int n = 0;
        for (EObjectList which : {kListAllObjects, kListAllObjects2}) {
            const CObjectList& list = objectList(which);
            for (int i = 0; i < list.Count(); ++i)
                if (dynamic_cast<CPhysObjSimple*>(list.At(i)) != nullptr && !list.At(i)->IsDead()) ++n;
        }
        return n;
    }
};

// ---------------------------------------------------------------------------
// The text

TEST(DestructionEffectDescription, InitAndFreeStrings) {
    // Needs no physics, hence no fixture. The fields first get values unlike their defaults, such
    // as team 3 and duration 9, so that the checks can tell FreeStrings, which leaves the team at
    // 3, from Init, which sets it back to 0.
    CDestructionEffect effect;
    effect.effectText = "/n:piece";
    effect.fxSymbol = "fx";
    effect.team = 3;
    effect.reclaimDuration = 9.0f;
    effect.FreeStrings();
    EXPECT_TRUE(effect.effectText.empty());
    EXPECT_TRUE(effect.fxSymbol.empty());
    EXPECT_EQ(effect.team, 3) << "only the texts go";
    effect.Init();
    EXPECT_EQ(effect.team, 0);
    EXPECT_EQ(effect.referenceNumber, 0);
    EXPECT_EQ(effect.modelInstance, nullptr);
    EXPECT_FLOAT_EQ(effect.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(effect.scale.z, 1.0f);
    EXPECT_FLOAT_EQ(effect.reclaimValue, 0.0f);
    EXPECT_FLOAT_EQ(effect.reclaimDuration, 1.0f);
    EXPECT_EQ(effect.sourceVisible, 1);
    EXPECT_EQ(effect.forceCosmetic, 0);
    // In a 4 by 4 matrix the diagonal elements are 0, 5, 10 and 15, the multiples of 5, so this
    // checks for the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(effect.transform.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

// An effect text is seven numbers followed by tags. With fewer than seven it makes nothing and
// reports nothing. The tags run even when the count is 0, so "/bogus" is reported there, while a
// failed /if_fxSym test stops the reading before a later "/bogus" is seen.
TEST_F(DestructionEffectTest, TextFormsAndTests) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    struct Case {
        const char* name;
        const char* text;
        const char* fxSymbol;
        int         pieces;
        const char* report;       // part of the last report, "" for none
    };
    const Case cases[] = {
        {"seven tokens", "3 1 2 2 0 5 0", "", 3, ""},
        {"six tokens: nothing", "3 1 2 2 0 5", "", 0, ""},
        {"empty text", "", "", 0, ""},
        {"count 0 still runs its tags", "0 1 2 2 0 5 0 /bogus", "", 0, "unknown Destruction Effect tag: /bogus"},
        {"negative count", "-4 1 2 2 0 5 0", "", 0, ""},
        {"tags without case", "2 1 2 2 0 5 0 /NOG /SimCol", "", 2, ""},
        {"a bracketed shape is one token", "1 1 2 2 0 5 0 /col [Box 0.25 0.5 1]", "", 1, ""},
        {"/col as the last token", "1 1 2 2 0 5 0 /col", "", 1, ""},
        {"fx symbol equals", "2 1 2 2 0 5 0 /if_fxSym==fire", "fire", 2, ""},
        {"fx symbol differs", "2 1 2 2 0 5 0 /if_fxSym==fire", "ice", 0, ""},
        {"an empty fx symbol fails ==", "2 1 2 2 0 5 0 /if_fxSym==fire", "", 0, ""},
        {"!= with the same symbol", "2 1 2 2 0 5 0 /if_fxSym!=fire", "fire", 0, ""},
        {"!= with another", "2 1 2 2 0 5 0 /if_fxSym!=fire", "ice", 2, ""},
        {"a failed test ends the effect at once", "2 1 2 2 0 5 0 /if_fxSym==x /bogus", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports add up across cases, so they are cleared first; otherwise the count and the last
        // report could come from the case before.
        clearConsoleReports();
        CDestructionEffect request;
        request.effectText = c.text;
        request.fxSymbol   = c.fxSymbol;
        std::vector<CPhysObj*> pieces;
        CDestructionEffect::Spawn(request, &pieces);
        EXPECT_EQ(static_cast<int>(pieces.size()), c.pieces);
        // An empty report string demands that no report was written at all, which is stricter than
        // not looking.
        if (c.report[0] == '\0')
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        else
            EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
        DestroyMadeObjects();
    }
}

// Without "/col" each chunk is a cube of edge `size` in group "Debris" with
// material "Chunks"; cosmetic chunks live in the secondary world.
TEST_F(DestructionEffectTest, DefaultCubePieces) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    struct Case {
        const char* name;
        const char* text;
        int         world;
        EObjectList syncList;
    };
    // The first four numbers are the count 1, the size 0.8, the damping 0.5 and the lifetime 3.
    // The last three are 0, so the piece starts exactly at the effect's position.
    const Case cases[] = {
        {"cosmetic", "1 0.8 0.5 3 0 0 0", kPhysWorldSecondary, kListPhysicsSync2},
        {"simulated", "1 0.8 0.5 3 0 0 0 /simcol", kPhysWorldPrimary, kListPhysicsSync},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CPhysObj*> pieces = Spawn(c.text, [](CDestructionEffect& r) {
            r.transform = matTranslation({1.0f, 2.0f, 3.0f});
        });
        ASSERT_EQ(pieces.size(), 1u);
        CPhysObjSimple* piece = Piece(pieces[0]);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->IsSecondary(), c.world == kPhysWorldSecondary);
        EXPECT_TRUE(objectList(c.syncList).Contains(piece));
        // One minus the world index is the other world, which works as long as the two indices are
        // 0 and 1. The piece must have its one body in its own world and none in the other.
        EXPECT_EQ(physBodyCount(piece, 1 - c.world), 0);
        ASSERT_EQ(physBodyCount(piece, c.world), 1);
        const CPhysBody* body = physFirstBody(piece, c.world);
        const auto* box = dynamic_cast<const btBoxShape*>(body->getCollisionShape());
        ASSERT_NE(box, nullptr);
        // Bullet keeps a box's half extents reduced by the collision margin. This call adds the
        // margin back, so a cube of edge 0.8 gives 0.4 on each axis.
        const btVector3 half = box->getHalfExtentsWithMargin();
        EXPECT_NEAR(half.x(), 0.4f, 1e-5f);
        EXPECT_NEAR(half.z(), 0.4f, 1e-5f);
        EXPECT_EQ(body->group, physGroupIndexByName("Debris"));
        // Fixes the number itself as well as the name, so a change in the order of the groups file
        // shows up here.
        EXPECT_EQ(body->group, 12);
        // The text has no "/mas:" tag, so this is the mass of 5 that a piece gets without one,
        // read back as its inverse, 0.2.
        EXPECT_NEAR(body->getInvMass(), 1.0f / 5.0f, 1e-6f);
        EXPECT_FLOAT_EQ(body->getLinearDamping(), 0.5f);
        EXPECT_FLOAT_EQ(body->getAngularDamping(), 0.5f);
        EXPECT_VEC3_NEAR(physVec3(body->getWorldTransform().getOrigin()), 1.0f, 2.0f, 3.0f);
        EXPECT_VEC3_NEAR(position(piece), 1.0f, 2.0f, 3.0f);
        EXPECT_FLOAT_EQ(piece->lifetime, 3.0f);
        EXPECT_FLOAT_EQ(piece->scale.x, 0.8f);
        EXPECT_FLOAT_EQ(piece->sinkTime, 1.5f);
        EXPECT_FLOAT_EQ(piece->sinkDistance, 0.9f);
        // Comparing the masked flags with the mask requires all three of its bits to be set. Other
        // bits are ignored.
        EXPECT_EQ(piece->flags & 0x18000800u, 0x18000800u);
        DestroyMadeObjects();
    }
    EXPECT_NE(physMaterialByName("Chunks"), 0) << "the game's materials name the debris material";
}

// Each case adds its tags to the same one-piece text and checks the fields or the body they should
// change. Tags act from left to right, so "/ntc" affects a "/mtl:" after it but not one before it.
TEST_F(DestructionEffectTest, TagsFillThePieces) {
    // Both the plain and the team-coloured material exist, so the name of the one a piece ends up
    // with shows whether the colour was appended.
    ASSERT_NO_FATAL_FAILURE(StartGame({{"data/materials/Rock.mtl", "new Rock\n"},
                                       {"data/materials/RockBlue.mtl", "new RockBlue\n"}}));
    struct Case {
        const char* name;
        const char* tags;
        void (*check)(const CPhysObjSimple& piece);
    };
    const Case cases[] = {
        {"decals, impact and sinking", "/dcl:Mark /dch:40 /rdc:Scorch /doi /skt:3 /skd:2",
         [](const CPhysObjSimple& p) {
             EXPECT_EQ(p.terrainDecalType, nameHashNoCase("Mark"));
             EXPECT_EQ(p.terrainDecalChance, 40);
             EXPECT_EQ(p.restDecalType, nameHashNoCase("Scorch"));
             EXPECT_TRUE(p.dieOnTerrainContact);
             EXPECT_FLOAT_EQ(p.sinkTime, 3.0f);
             EXPECT_FLOAT_EQ(p.sinkDistance, 2.0f);
         }},
        {"no decal names", "", [](const CPhysObjSimple& p) {
             EXPECT_EQ(p.terrainDecalType, 0u);
             EXPECT_EQ(p.restDecalType, 0u);
         }},
        {"mass, group and gravity", "/mas:8 /grp:Scenery /nog", [](const CPhysObjSimple& p) {
             const CPhysBody* body = physFirstBody(&p, kPhysWorldPrimary);
             // A fatal failure inside these lambdas returns from the lambda alone. It guards the
             // lines below from a null pointer, and the loop then goes on with the next case.
             ASSERT_NE(body, nullptr);
             EXPECT_NEAR(body->getInvMass(), 1.0f / 8.0f, 1e-6f);
             EXPECT_EQ(body->group, 2);
             EXPECT_FLOAT_EQ(body->getGravity().z(), 0.0f);
         }},
        {"a shape of its own", "/col [Sphere 0.7]", [](const CPhysObjSimple& p) {
             const CPhysBody* body = physFirstBody(&p, kPhysWorldPrimary);
             ASSERT_NE(body, nullptr);
             EXPECT_NE(dynamic_cast<const btSphereShape*>(body->getCollisionShape()), nullptr);
         }},
        {"team colour appended", "/mtl:Rock", [](const CPhysObjSimple& p) {
             ASSERT_NE(p.material, nullptr);
             EXPECT_EQ(p.material->name, "RockBlue");
         }},
        {"'<' keeps the name as it is", "/mtl:Rock<", [](const CPhysObjSimple& p) {
             ASSERT_NE(p.material, nullptr);
             EXPECT_EQ(p.material->name, "Rock");
         }},
        {"/ntc before /mtl:", "/ntc /mtl:Rock", [](const CPhysObjSimple& p) {
             ASSERT_NE(p.material, nullptr);
             EXPECT_EQ(p.material->name, "Rock");
         }},
        {"/ntc after /mtl: is too late", "/mtl:Rock /ntc", [](const CPhysObjSimple& p) {
             ASSERT_NE(p.material, nullptr);
             EXPECT_EQ(p.material->name, "RockBlue");
         }},
        {"an unknown model draws nothing", "/mdl:nothing.amf", [](const CPhysObjSimple& p) {
             EXPECT_EQ(p.model, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "/simcol" puts the body into the primary world, where the checks above look for it. Team
        // 1 makes the appended colour "Blue".
        const std::vector<CPhysObj*> pieces =
            Spawn(std::string("1 1 2 2 0 5 0 /simcol ") + c.tags, [](CDestructionEffect& r) { r.team = 1; });
        ASSERT_EQ(pieces.size(), 1u);
        ASSERT_NE(Piece(pieces[0]), nullptr);
        c.check(*Piece(pieces[0]));
        DestroyMadeObjects();
    }
}

// "/canReclaim" takes effect only with a reclaim value and without forceCosmetic. With 40 and no
// force the piece is in the primary world, carries 40 and 3 seconds, and is listed; in the two
// other cases it is cosmetic, with both values 0.
TEST_F(DestructionEffectTest, ReclaimablePieces) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    struct Case {
        const char* name;
        float       value;
        uint8_t     forceCosmetic;
        bool        reclaimable;
    };
    const Case cases[] = {
        {"a value", 40.0f, 0, true},
        {"no value", 0.0f, 0, false},
        {"forced cosmetic", 40.0f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDestructionEffect request;
        request.effectText      = "1 1 2 2 0 5 0 /nocol /canReclaim";
        request.reclaimValue    = c.value;
        request.reclaimDuration = 3.0f;
        request.forceCosmetic   = c.forceCosmetic;
        std::vector<CPhysObj*> pieces;
        CDestructionEffect::Spawn(request, &pieces);
        ASSERT_EQ(pieces.size(), 1u);
        CPhysObjSimple* piece = Piece(pieces[0]);
        EXPECT_EQ(piece->IsSecondary(), !c.reclaimable);
        EXPECT_EQ(piece->reclaimValue, c.reclaimable ? 40.0f : 0.0f);
        EXPECT_EQ(piece->reclaimTimeLeft, c.reclaimable ? 3.0f : 0.0f);
        // Counting instead of searching also catches a piece that was listed twice.
        EXPECT_EQ(std::count(reclaimableObjects().begin(), reclaimableObjects().end(), piece),
                  c.reclaimable ? 1 : 0);
        DestroyMadeObjects();
    }
}

// ---------------------------------------------------------------------------
// Direction, spin, bones

TEST_F(DestructionEffectTest, EmitMethodsGiveTheDirection) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    struct Case {
        const char* tag;
        Vec3        velocity;      // base (1, 0, 0) plus 5 along the direction
    };
    // The effect is turned 90 degrees about Z: X row (0, 1, 0), Y row (-1, 0, 0).
    const Case cases[] = {
        {"/emt:X", {1.0f, 5.0f, 0.0f}},
        {"/emt:Y", {-4.0f, 0.0f, 0.0f}},
        {"/emt:Z", {1.0f, 0.0f, 5.0f}},
        {"/emt:W", {1.0f, 0.0f, 5.0f}},
        {"/emt:Y /emt:Q", {-4.0f, 0.0f, 0.0f}},   // other characters leave it
    };
    // For "/emt:Y" the direction is the turned Y row (-1, 0, 0). Five along it is (-5, 0, 0), and
    // the base velocity (1, 0, 0) brings that to (-4, 0, 0). An "/emt:Q" after it changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The sixth number, 5, is the speed. No physics step runs before the velocity is read, so
        // neither gravity nor damping has changed it.
        const std::vector<CPhysObj*> pieces = Spawn(std::string("1 1 0 5 0 5 0 /simcol /nog ") + c.tag,
                                                    [](CDestructionEffect& r) {
                                                        r.transform    = matRotationZ(90.0f);
                                                        r.baseVelocity = {1.0f, 0.0f, 0.0f};
                                                    });
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_VEC3_NEAR(physGetLinearVelocity(pieces[0]), c.velocity.x, c.velocity.y, c.velocity.z);
        DestroyMadeObjects();
    }

    // The random forms: speed 5 in a random direction (a jittered one is
    // no longer of unit length), the upper half never downwards.
    struct Random {
        const char* tag;
        // False for "/wgl:", whose jitter changes the length of the direction, so that the speed
        // is no longer exactly 5.
        bool        unitSpeed;
        bool        upward;
    };
    const Random randoms[] = {
        {"", true, false},
        {"/emt:H", true, true},
        {"/emt:S", true, false},
        {"/wgl:30", false, false},
    };
    for (const Random& r : randoms) {
        SCOPED_TRACE(r.tag);
        // There is no base velocity here, so the length of a piece's velocity is the emission
        // speed itself. Twelve pieces give the random directions some spread.
        const std::vector<CPhysObj*> pieces = Spawn(std::string("12 1 0 5 0 5 0 /simcol ") + r.tag);
        ASSERT_EQ(pieces.size(), 12u);
        for (CPhysObj* piece : pieces) {
            const Vec3 v = physGetLinearVelocity(piece);
            if (r.unitSpeed) {
                EXPECT_NEAR(vec3Length(v), 5.0f, 1e-3f);
            }
            if (r.upward) {
                EXPECT_GE(v.z, 0.0f);
            }
        }
        DestroyMadeObjects();
    }
}

TEST_F(DestructionEffectTest, SpinRangesAndMinimum) {
    // The spin's three numbers are the start, the width of the range and the minimum size. From
    // -10 with width 20 the values run from -10 to 10. A minimum of 5 pushes any value between -5
    // and 5 out to one of those two.
    struct Case {
        const char* name;
        DebrisSpin  spin;
        float       low;
        float       high;
        float       gap;        // no value strictly inside (-gap, gap)
    };
    const Case cases[] = {
        {"/trq:-10", {-10.0f, 20.0f, 0.0f}, -10.0f, 10.0f, 0.0f},
        {"/trq:-10 /trm:5", {-10.0f, 20.0f, 5.0f}, -10.0f, 10.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are random, so many samples are taken. With no minimum about half would fall
        // inside the gap of 5, and 400 draws would hardly miss it.
        for (int i = 0; i < 400; ++i) {
            const float s = debrisSpinValue(c.spin, true);
            EXPECT_GE(s, c.low);
            EXPECT_LE(s, c.high);
            if (c.gap > 0.0f) {
                EXPECT_TRUE(s <= -c.gap || s >= c.gap) << s;
            }
        }
    }
    struct Fixed {
        DebrisSpin spin;
        float      value;
    };
    // With a width of 0 the result is exact. The minimum keeps the sign and raises just the size:
    // -3 becomes -5, 3 becomes 5, 7 is already large enough, and a minimum of 0 leaves -3 as it
    // is.
    const Fixed fixed[] = {
        {{0.0f, 0.0f, 5.0f}, 5.0f},      // 0 goes to +minimum
        {{-3.0f, 0.0f, 5.0f}, -5.0f},
        {{3.0f, 0.0f, 5.0f}, 5.0f},
        {{7.0f, 0.0f, 5.0f}, 7.0f},
        {{-3.0f, 0.0f, 0.0f}, -3.0f},
    };
    const LockstepLanes before = lockstepRandomLanes();
    for (const Fixed& f : fixed) EXPECT_EQ(debrisSpinValue(f.spin, false), f.value);
    const LockstepLanes after = lockstepRandomLanes();
    EXPECT_EQ(after.z, before.z) << "no range, no draw";
}

// The bone stands at (1, 2, 3), which the scale of 2 turns into (2, 4, 6); added to the request's
// (10, 0, 0) this is (12, 4, 6). "/boX:2" before "/bne:" adds 2 times 2 along X, giving 16. A
// missing bone yields a fixed offset instead of the plain position.
TEST_F(DestructionEffectTest, BonePlacement) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    CModel model;
    model.skeleton = std::make_unique<CSkeleton>();
    model.skeleton->AddRoot("Gun", matTranslation({1.0f, 2.0f, 3.0f}));
    model.skeleton->UpdateWorld();
    // Takes the address of the local model, so the model is declared first and is therefore
    // destroyed after the instance.
    CModelInstance instance(&model, 0, nullptr);

    struct Case {
        const char* name;
        const char* tags;
        bool        withInstance;
        Vec3        at;
    };
    // The request stands at (10, 0, 0), scaled by 2 on every axis.
    const Case cases[] = {
        {"no model instance: unchanged", "/bne:Gun", false, {10.0f, 0.0f, 0.0f}},
        {"the bone, offset along its X axis", "/boX:2 /bne:Gun", true, {16.0f, 4.0f, 6.0f}},
        {"offsets after /bne: come too late", "/bne:Gun /boX:2", true, {12.0f, 4.0f, 6.0f}},
        {"a missing bone", "/bne:Tail", true, {10.4f, 0.0f, 0.55f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDestructionEffect request;
        request.effectText    = std::string("1 1 2 2 0 0 0 /simcol /nog ") + c.tags;
        request.transform     = matTranslation({10.0f, 0.0f, 0.0f});
        request.scale         = {2.0f, 2.0f, 2.0f};
        request.modelInstance = c.withInstance ? &instance : nullptr;
        std::vector<CPhysObj*> pieces;
        CDestructionEffect::Spawn(request, &pieces);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_VEC3_NEAR(position(pieces[0]), c.at.x, c.at.y, c.at.z);
        DestroyMadeObjects();
    }
}

// ---------------------------------------------------------------------------
// Lite, particles, display chance and the lockstep draws

TEST_F(DestructionEffectTest, LitePiecesAndParticles) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    struct Case {
        const char* name;
        const char* lite;
        // Pieces that must keep their particles. The value -1 stands for "some but not all", used
        // where the outcome is drawn by chance.
        int         withParticles;   // of 20 pieces
        bool        draws;           // lockstep numbers drawn for the lite test
    };
    const Case cases[] = {
        {"no /lte:", "", 20, false},
        {"/lte:0", "/lte:0", 20, false},
        {"/lte:100", "/lte:100", 0, false},
        {"/lte:50", "/lte:50", -1, true},
    };
    // A first run without "/lte:" records where the lockstep lanes end. The cases start from the
    // same seed, so a different end state can only come from numbers drawn for the lite test.
    lockstepRandomReseed();
    Spawn("20 1 2 2 0 5 0 /simcol /rdc:Scorch Fire@fxSym@");
    const LockstepLanes plain = lockstepRandomLanes();
    DestroyMadeObjects();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lockstepRandomReseed();
        const std::vector<CPhysObj*> pieces =
            Spawn(std::string("20 1 2 2 0 5 0 /simcol /rdc:Scorch Fire@fxSym@ ") + c.lite,
                  [](CDestructionEffect& r) {
                      r.fxSymbol  = "Big";
                      r.transform = matTranslation({4.0f, 5.0f, 6.0f});
                  });
        ASSERT_EQ(pieces.size(), 20u);
        int full = 0;
        for (CPhysObj* object : pieces) {
            const CPhysObjSimple* piece = Piece(object);
            const bool hasParticles = !piece->emitters.empty();
            // The text gives each piece both particles and a rest decal, so a piece that has one
            // without the other was not made lite properly.
            EXPECT_EQ(hasParticles, piece->restDecalType != 0) << "lite takes both away";
            if (!hasParticles) continue;
            ++full;
            ASSERT_EQ(piece->emitters.size(), 1u);
            // "@fxSym@" in the particle name is replaced by the request's symbol, so "Fire@fxSym@"
            // with "Big" becomes "FireBig".
            EXPECT_EQ(particleEmitterName(piece->emitters[0]), "FireBig");
            EXPECT_VEC3_NEAR(piece->emitters[0]->nodeOffset, 4.0f, 5.0f, 6.0f);
        }
        if (c.withParticles >= 0)
            EXPECT_EQ(full, c.withParticles);
        else
            EXPECT_TRUE(full > 0 && full < 20) << full;
        const LockstepLanes lanes = lockstepRandomLanes();
        // At 0 and 100 percent the answer is already known and no number may be drawn. Only the 50
        // percent case moves the lanes away from the plain run.
        EXPECT_EQ(lanes.z != plain.z || lanes.w != plain.w, c.draws);
        DestroyMadeObjects();
    }
}

TEST_F(DestructionEffectTest, CosmeticDisplayChance) {
    // The expected counts fit a percentage of "/vcb:" plus the detail setting: 50 and 50 show all
    // pieces, 0 and 50 about half, 0 and 0 none. "/reqVis" drops cosmetic pieces of an unseen
    // source but leaves simulated ones alone.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    struct Case {
        const char* name;
        const char* tags;
        int         detail;
        uint8_t     visible;
        // Bounds instead of an exact number, since the pieces are drawn by chance. For 100 pieces
        // at one half the standard deviation is 5, so 30 to 70 allows four of them on either side.
        int         low;      // pieces made of 100
        int         high;
    };
    const Case cases[] = {
        {"chance 50 at detail 50: all", "/vcb:50", 50, 1, 100, 100},
        {"chance 0 at detail 50: about half", "/vcb:0", 50, 1, 30, 70},
        {"an empty /vcb: is ignored", "/vcb:50 /vcb:", 50, 1, 100, 100},
        {"detail 0 and chance 0: none", "", 0, 1, 0, 0},
        {"unseen source with /reqVis: none", "/reqVis", 100, 0, 0, 0},
        {"seen source with /reqVis: all", "/reqVis", 100, 1, 100, 100},
        {"unseen source, simulated pieces stay", "/reqVis /simcol", 100, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setGfxDestructionDetail(c.detail);
        CDestructionEffect request;
        request.effectText    = std::string("100 1 2 2 0 5 0 ") + c.tags;
        request.sourceVisible = c.visible;
        std::vector<CPhysObj*> pieces;
        CDestructionEffect::Spawn(request, &pieces);
        EXPECT_GE(static_cast<int>(pieces.size()), c.low);
        EXPECT_LE(static_cast<int>(pieces.size()), c.high);
        DestroyMadeObjects();
    }
}

// Every client draws the same lockstep numbers for an effect, whether it
// shows its cosmetic pieces, drops them for detail, or drops them because
// the source was not seen.
TEST_F(DestructionEffectTest, LockstepDrawsDoNotDependOnDroppedPieces) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // Combines the tags that can draw numbers: jitter, lite chance and a spin range with a
    // minimum. There is no "/simcol", so the pieces are cosmetic and may be dropped, and "/reqVis"
    // lets the third run drop them by visibility.
    const char* text = "8 0.5 2 1 2 4 3 /wgl:40 /lte:50 /trq:-6 /trQ:3 /reqVis Sparks";
    struct Run {
        const char* name;
        // At -100 the display chance is below zero, so no piece can slip through by luck.
        int         detail;
        uint8_t     visible;
        size_t      pieces;
    };
    const Run runs[] = {
        {"all shown", 100, 1, 8},
        {"all dropped for detail", -100, 1, 0},
        {"all dropped, source unseen", 100, 0, 0},
    };
    std::vector<LockstepLanes> lanes;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        setGfxDestructionDetail(r.detail);
        // Each run starts from the same seed. Equal lanes at the end then mean the same draws, and
        // a client that dropped pieces stays in step with one that shows them.
        lockstepRandomReseed();
        CDestructionEffect request;
        request.effectText    = text;
        request.sourceVisible = r.visible;
        std::vector<CPhysObj*> pieces;
        CDestructionEffect::Spawn(request, &pieces);
        EXPECT_EQ(pieces.size(), r.pieces);
        lanes.push_back(lockstepRandomLanes());
        DestroyMadeObjects();
    }
    // Without this check the comparison below would also pass if the effect drew nothing and the
    // lanes simply stayed at their seed.
    EXPECT_FALSE(lanes[0].z == kLockstepSeedZ && lanes[0].w == kLockstepSeedW) << "the effect drew numbers";
    for (size_t i = 1; i < lanes.size(); ++i) {
        EXPECT_EQ(lanes[i].z, lanes[0].z) << runs[i].name;
        EXPECT_EQ(lanes[i].w, lanes[0].w) << runs[i].name;
    }
}

// A mistyped count is cut to 1024 pieces, the same on every client.
TEST_F(DestructionEffectTest, HugeCountsAreCut) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    setGfxDestructionDetail(-100);                  // drop every piece: only the draws count
    std::vector<LockstepLanes> lanes;
    // The second count still fits a 32-bit int, so it is the cut that is tested and not the
    // reading of the number. Equal lanes afterwards show that both texts went through the same
    // 1024 pieces.
    for (const char* count : {"1024", "2000000000"}) {
        SCOPED_TRACE(count);
        // Cleared in each round, so the report checked after the loop can only come from the
        // second, oversized count.
        clearConsoleReports();
        lockstepRandomReseed();
        EXPECT_TRUE(Spawn(std::string(count) + " 1 2 2 0 5 0").empty());
        lanes.push_back(lockstepRandomLanes());
    }
    EXPECT_NE(lastConsoleReport().find("only 1024 made"), std::string::npos) << lastConsoleReport();
    EXPECT_EQ(lanes[0].z, lanes[1].z);
    EXPECT_EQ(lanes[0].w, lanes[1].w);
}

// ---------------------------------------------------------------------------
// Deferral

TEST_F(DestructionEffectTest, RequestsDuringTheStepWaitForTheSync) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    CModel model;
    model.skeleton = std::make_unique<CSkeleton>();
    model.skeleton->AddRoot("Gun", matTranslation({1.0f, 0.0f, 0.0f}));
    model.skeleton->UpdateWorld();
    // Made on the heap so that the test can delete it while requests that point to it are still
    // waiting.
    auto* instance = new CModelInstance(&model, 0, nullptr);

    // Two requests during the step wait, then spawn in arrival order.
    physStep(physFixedStep());
    // physStep leaves the step open until physSyncTransforms closes it, so this request and the
    // next are queued and make no pieces yet.
    Spawn("2 1 2 2 0 0 0 /simcol /nog");
    Spawn("1 1 2 2 0 0 0 /simcol /nog", [](CDestructionEffect& r) {
        r.transform = matTranslation({0.0f, 0.0f, 7.0f});
    });
    // Counts requests, not pieces: the first one asks for two pieces and the second for one.
    EXPECT_EQ(pendingDestructionEffectCount(), 2);
    EXPECT_EQ(PiecesInWorld(), 0);
    physSyncTransforms();
    EXPECT_EQ(pendingDestructionEffectCount(), 0);
    std::vector<float> heights;
    for (int i = 0; i < objectList(kListAllObjects).Count(); ++i)
        if (const CPhysObj* o = objectList(kListAllObjects).At(i); dynamic_cast<const CPhysObjSimple*>(o))
            heights.push_back(position(o).z);
    // New objects are listed in the order they were made, so the two pieces at height 0 before the
    // one at 7 prove that the first request was handled first.
    EXPECT_EQ(heights, (std::vector<float>{0.0f, 0.0f, 7.0f}));
    DestroyMadeObjects();

    // Queued with an instance that goes away before the step ends.
    physStep(physFixedStep());
    CDestructionEffect request;
    request.effectText    = "1 1 2 2 0 0 0 /simcol /nog /bne:Gun";
    request.transform     = matTranslation({0.0f, 0.0f, 7.0f});
    request.modelInstance = instance;
    CDestructionEffect::Spawn(request);
    // The same request goes in twice, so deleting the instance has to clear the pointer in both
    // waiting entries and not just in the first one it meets.
    CDestructionEffect::Spawn(request);
    EXPECT_EQ(pendingDestructionEffectCount(), 2);
    EXPECT_EQ(PiecesInWorld(), 0);
    // The waiting requests must forget the instance here, since reading it at the sync would touch
    // freed memory. Had the bone still been used, its offset of 1 along X would show in the
    // positions below.
    delete instance;
    physSyncTransforms();
    EXPECT_EQ(pendingDestructionEffectCount(), 0);
    ASSERT_EQ(PiecesInWorld(), 2);
    for (int i = 0; i < objectList(kListAllObjects).Count(); ++i) {
        const CPhysObj* o = objectList(kListAllObjects).At(i);
        if (dynamic_cast<const CPhysObjSimple*>(o) != nullptr)
            EXPECT_VEC3_NEAR(position(o), 0.0f, 0.0f, 7.0f);   // the forgotten instance: no bone
    }
    DestroyMadeObjects();

    // The level clear drops what waits.
    physStep(physFixedStep());
    Spawn("3 1 2 2 0 0 0 /simcol");
    EXPECT_EQ(pendingDestructionEffectCount(), 1);
    clearPendingDestructionEffects();
    // Closes the step with an empty queue, which shows that the cleared request does not come
    // back.
    physSyncTransforms();
    EXPECT_EQ(PiecesInWorld(), 0);
}

// An object that asks for an effect when something touches it.
class CBreakingObj : public CPhysObj {
public:
    // Counts contacts, but only the first one asks for an effect. A rock that touches the ground
    // several times in one step therefore still leaves exactly one request waiting.
    int requests = 0;
    CBreakingObj() : CPhysObj(false) {}
    bool OnContactBegin(CPhysObj*, const PhysBodyExtra*, const PhysContactRecord*) override {
        if (requests++ == 0) {
            CDestructionEffect request;
            request.effectText = "4 0.5 2 2 0 3 0 /simcol";
            // The effect takes the place and turn the rock has at the moment of contact.
            request.transform  = worldMatrix;
            CDestructionEffect::Spawn(request);
        }
        return true;
    }
};

TEST_F(DestructionEffectTest, AnEffectFromAContactSpawnsAfterTheStep) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    Build({"Box 10 10 1"}, 0.0f, {0.0f, 0.0f, -1.0f});            // the ground, top at z = 0
    auto* rock = new CBreakingObj();
    CPhysBodyDesc desc;
    // The rock is a box with half extent 0.5 centred at 0.6, so its underside starts 0.1 above the
    // ground and it soon falls onto it.
    desc.transform = matTranslation({0.0f, 0.0f, 0.6f});
    desc.mass      = 1.0f;
    desc.AddShape("Box 0.5", {1.0f, 1.0f, 1.0f});
    physCreateBodies(desc, rock);
    rock->RegisterPhysicsSync();

    int tick = 0;
    // Runs at most 120 ticks, so the test ends even if the rock never lands. The flag is checked
    // again inside the loop because the contact arrives during physStep.
    for (; tick < 120 && rock->requests == 0; ++tick) {
        physStep(physFixedStep());
        // Leaves before physSyncTransforms, so the step in which the contact came is still open
        // for the checks that follow.
        if (rock->requests > 0) break;
        physSyncTransforms();
    }
    ASSERT_GT(rock->requests, 0) << "the rock never touched the ground";
    // Inside the step: the request waits, nothing was added to the world.
    EXPECT_TRUE(physStepInProgress());
    EXPECT_EQ(pendingDestructionEffectCount(), 1);
    EXPECT_EQ(PiecesInWorld(), 0);

    physSyncTransforms();                                       // the same tick
    EXPECT_EQ(pendingDestructionEffectCount(), 0);
    EXPECT_EQ(PiecesInWorld(), 4);
    destroyPlacedObject(rock);
}

// ---------------------------------------------------------------------------
// Console commands

TEST_F(DestructionEffectTest, SpawnDestructionEffectAndDebrisOnSelf) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    auto* target = new CMadeObj();
    // The target is turned 90 degrees and stands at x = 5. Its own X axis then points along world
    // Y, so the offset 1 0 2 of the first case ends at (5, 1, 2).
    Matrix4 m = matRotationZ(90.0f);
    m.m[12] = 5.0f;
    target->SetWorldMatrix(m);
    target->team = 1;
    app->named["pBase1"] = target;

    struct Case {
        const char* name;
        const char* line;
        bool        withTarget;
        int         pieces;
        Vec3        at;
    };
    // The name "x" is registered nowhere, so the first case works through the target passed with
    // the line. "pBase1" is looked up by name and needs no target.
    const Case cases[] = {
        {"at the target, offset in its axes", "spawnDestructionEffect x 1 0 2 \"2 1 2 2 0 0 0 /simcol /nog\"", true,
         2, {5.0f, 1.0f, 2.0f}},
        {"by name through the game object", "spawnDestructionEffect pBase1 0 0 0 \"1 1 2 2 0 0 0 /simcol /nog\"",
         false, 1, {5.0f, 0.0f, 0.0f}},
        {"unknown name", "spawnDestructionEffect nobody 0 0 0 \"1 1 2 2 0 0 0 /simcol\"", false, 0, {}},
        {"too few tokens", "spawnDestructionEffect x 1 0 2", true, 0, {}},
        {"debrisOnSelf takes the rest of the line", "debrisOnSelf_a31pfnn 3 1 2 2 0 0 0 /simcol /nog", true, 3,
         {5.0f, 0.0f, 0.0f}},
        {"debrisOnSelf needs a target", "debrisOnSelf_a31pfnn 3 1 2 2 0 0 0 /simcol", false, 0, {}},
        {"debrisOnSelf without a text", "debrisOnSelf_a31pfnn", true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns true even for the lines that make nothing, so it tells that the command was
        // recognised; the number of pieces shows what it did.
        EXPECT_TRUE(consoleExecute(c.line, c.withTarget ? target : nullptr));
        ASSERT_EQ(PiecesInWorld(), c.pieces);
        for (int i = 0; i < objectList(kListAllObjects).Count(); ++i) {
            const CPhysObj* o = objectList(kListAllObjects).At(i);
            if (dynamic_cast<const CPhysObjSimple*>(o) != nullptr && !o->IsDead())
                EXPECT_VEC3_NEAR(position(o), c.at.x, c.at.y, c.at.z);
        }
        // DestroyMadeObjects cannot be used here: the target is a made object in the same list and
        // would be destroyed too, although the next cases need it. So only the chunks go.
        for (int i = 0; i < objectList(kListAllObjects).Count(); ++i) {
            CPhysObj* o = objectList(kListAllObjects).At(i);
            if (dynamic_cast<CPhysObjSimple*>(o) != nullptr) destroyPlacedObject(o);
        }
        deleteAllPending();
    }
    // Only local lines run them.
    EXPECT_FALSE(consoleExecute("debrisOnSelf_a31pfnn 1 1 2 2 0 0 0 /simcol", target, ConsoleOrigin::backend));
    // The backend line had a valid text and a target, so its origin alone kept it from making a
    // piece.
    EXPECT_EQ(PiecesInWorld(), 0);
    destroyPlacedObject(target);
}

TEST_F(DestructionEffectTest, SpawnCommand) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    Build({"Box 50 50 1"}, 0.0f, {0.0f, 0.0f, -1.0f});            // ground top at z = 0

    struct Case {
        const char* name;
        const char* line;
        bool        made;
        // Called only when an object was made, so the "unknown object" case may leave it null.
        void (*check)(const CMadeObj& object);
    };
    const Case cases[] = {
        {"position, turn, team and data lines", "spawn Thing /pos 1 2 3 /zrot 90 /team 2 /data \". foo 1\" /data x",
         true, [](const CMadeObj& o) {
             EXPECT_VEC3_NEAR(position(&o), 1.0f, 2.0f, 3.0f);
             EXPECT_NEAR(o.worldMatrix.m[1], 1.0f, 1e-6f);         // X row turned to +Y
             EXPECT_EQ(o.madeTeam, 2);
             // The values of repeated "/data" options are kept in order, and the quotes that hold
             // ". foo 1" together are removed.
             EXPECT_EQ(o.configLines, (std::vector<std::string>{". foo 1", "x"}));
             EXPECT_VEC3_NEAR(o.scale, 1.0f, 1.0f, 1.0f);
         }},
        {"defaults", "spawn Thing", true, [](const CMadeObj& o) {
             EXPECT_VEC3_NEAR(position(&o), 0.0f, 0.0f, 0.0f);
             EXPECT_EQ(o.madeTeam, -1);
             EXPECT_TRUE(o.configLines.empty());
         }},
        {"a circle onto the ground", "spawn Thing /pos 0 0 3 /circle 10", true, [](const CMadeObj& o) {
             // The object lands somewhere on a circle of radius 10 around the given position, so
             // its distance is checked and not its x and y. The height drops from the given 3 to
             // the top of the ground at 0.
             const Vec3 p = position(&o);
             EXPECT_NEAR(mSqrt(p.x * p.x + p.y * p.y), 10.0f, 1e-4f);
             EXPECT_NEAR(p.z, 0.0f, 1e-3f);
         }},
        {"options short of their values are skipped", "spawn Thing /pos 1 2", true, [](const CMadeObj& o) {
             // With two of its three values "/pos" has no effect at all; it does not place the
             // object at (1, 2, 0).
             EXPECT_VEC3_NEAR(position(&o), 0.0f, 0.0f, 0.0f);
         }},
        {"unknown object", "spawn Nope /pos 1 2 3", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        // True for the unknown object as well; that failure shows up in the console report.
        EXPECT_TRUE(consoleExecute(c.line));
        CMadeObj* made = nullptr;
        for (int i = 0; i < objectList(kListAllObjects).Count(); ++i)
            if (auto* o = dynamic_cast<CMadeObj*>(objectList(kListAllObjects).At(i)); o != nullptr && !o->IsDead())
                made = o;
        EXPECT_EQ(made != nullptr, c.made);
        if (made != nullptr) c.check(*made);
        if (!c.made) {
            EXPECT_NE(lastConsoleReport().find("Failed to find object: Nope"), std::string::npos);
        }
        DestroyMadeObjects();
    }

    // "/rshot" fits the shot camera to the object (radius 3).
    shotCamera().offset = {0.0f, -2.0f, 0.0f};
    // The pan starts away from 0 so that its reset by "/rshot" can be seen.
    shotCamera().pan[0] = 1.0f;
    EXPECT_TRUE(consoleExecute("spawn Thing /rshot"));
    // The offset keeps its direction, and its length goes from 2 to 9, three times the object's
    // radius of 3.
    EXPECT_VEC3_NEAR(shotCamera().offset, 0.0f, -9.0f, 0.0f);
    EXPECT_EQ(shotCamera().pan[0], 0.0f);
    EXPECT_FLOAT_EQ(shotCamera().distance, 0.45f);
}

// With "/obj:" the pieces are world objects made by the application instead of chunks. In the
// "/cfg" lines "#" becomes the team and "%" the reference number, so ". ref %" with 42 reads ".
// ref 42".
TEST_F(DestructionEffectTest, ObjectPieces) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const std::vector<CPhysObj*> pieces =
        Spawn("2 1.5 2 2 0 0 0 /obj:Thing /cfg [. team #] /cfg [. ref %]", [](CDestructionEffect& r) {
            r.team            = 1;
            r.referenceNumber = 42;
        });
    ASSERT_EQ(pieces.size(), 2u);
    const auto* made = dynamic_cast<const CMadeObj*>(pieces[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->configLines, (std::vector<std::string>{". team 1", ". ref 42"}));
    // The size 1.5 from the text becomes the scale on all three axes.
    EXPECT_VEC3_NEAR(made->scale, 1.5f, 1.5f, 1.5f);
    // The creation call itself gets -1 as the team, even though the request has team 1. The team
    // reaches the object only through the "#" in its config line.
    EXPECT_EQ(made->madeTeam, -1);
    EXPECT_EQ(made->flags & 0x800u, 0x800u);
    EXPECT_TRUE(objectList(kListPhysicsSync).Contains(pieces[0]));
    DestroyMadeObjects();

    // An object that cannot be made falls back to a chunk.
    const std::vector<CPhysObj*> chunks = Spawn("1 1 2 2 0 0 0 /obj:Nope");
    ASSERT_EQ(chunks.size(), 1u);
    // Piece gives null for anything but a chunk, so a result that is not null proves the fallback
    // was taken.
    EXPECT_NE(Piece(chunks[0]), nullptr);
}

}  // namespace
