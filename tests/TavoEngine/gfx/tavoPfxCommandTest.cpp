// The "pfx" command and the owned-emitter operations under it: emitters on
// a placed object's skeleton nodes, placed where a node is, free-standing
// at a turned offset, and detached by record name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

// A unit's rig: the turret node sits 1 ahead and 2 up of the root (the
// fixture turns it a quarter about Z, so its first axis is the model's +Y).
constexpr char kRig[] =
    "node Root\n"
    "node bone_turret Root 0 1 2\n"
    "node bone_barrel bone_turret 0 0.5 0\n"
    "box Root 1 1 1\n";

// A placed object with a model instance that records what it is told.
struct CRigged : public CPhysObj {
    // Stays null for an object without a rig, which is how the removal test gets one whose bone
    // line makes nothing.
    CModelInstance*              instance = nullptr;
    std::vector<CParticleEmitter*> attached;   // every AttachEmitters list, joined
    // Counted apart from the list, so a test can tell one call carrying two emitters from two
    // calls carrying one.
    int                          attachCalls = 0;
    std::vector<CParticleEmitter*> detached;
    CRigged() : CPhysObj(false) {}
    CModelInstance* GetModelInstance() override { return instance; }
    // Records the list and stops there. The base class is not called, so the unit's own emitters
    // list is filled in these tests through AttachEmitter and not by a command line.
    void AttachEmitters(std::vector<CParticleEmitter*>* added) override {
        ++attachCalls;
        if (added != nullptr) attached.insert(attached.end(), added->begin(), added->end());
    }
    // Recorded first and then passed on, so a test sees which emitters were detached and in what
    // order while the base class still does its own part.
    void DetachEmitter(CParticleEmitter* emitter) override {
        detached.push_back(emitter);
        CPhysObj::DetachEmitter(emitter);
    }
};

// The unit and the rig point at each other, so SetUp builds the unit first, hands it to the rig
// and links the rig back afterwards.
class Pfx : public script_test::ScriptTest {
protected:
    std::unique_ptr<CRigged>        unit;
    std::unique_ptr<CModelInstance> rig;

    void SetUp() override {
        ScriptTest::SetUp();
        model_test::resetModelCaches();
        particleDefinitionsResetForTest();
        // The four names below are the whole set of records, which is why NoSuchFx counts as
        // unknown in the tests.
        std::vector<std::string> lines = particleTemplateLines({"CullRadius type float"});
        for (const char* name : {"SmallSmoke", "FireBurnSmall", "SmokeBig", "Sparks"})
            addParticleRecord(lines, name, {"CullRadius 0"});
        loadParticleDefinitionsFromLines(lines);
        // Spawning is refused while kSessionSkipping is set, so the flags must be zero before a
        // test spawns anything.
        setSessionFlags(0);
        setParticlesEnabled(true);
        viewResetForTest();
        // High enough for the visibility test to go back 50 frames and still land on frame 50.
        frameCounter = 100;
        script_test::mountScripts({{"data/meshes/rig.amf", model_test::amf(kRig)}});
        unit = std::make_unique<CRigged>();
        rig  = std::make_unique<CModelInstance>(getModel("rig.amf"), 0, unit.get());
        ASSERT_NE(rig->model, nullptr);
        ModelNode* turret = Node("bone_turret");
        ASSERT_NE(turret, nullptr);
        // The pose is written by hand in the model's space. The translation comes second because
        // this assignment replaces the whole matrix.
        turret->world = matRotationZ(90.0f);
        matSetTranslation(turret->world, {0.0f, 1.0f, 2.0f});
        unit->instance = rig.get();
        // The unit is not turned, so the turret's place in the world is the plain sum (10, 20, 0)
        // + (0, 1, 2) = (10, 21, 2).
        Place(*unit, matTranslation({10.0f, 20.0f, 0.0f}));
        unit->lastVisibleFrame = frameCounter;
        clearConsoleReports();
    }
    // Emitters go first because they hold bare pointers to the unit and to nodes of the rig. The
    // rig goes before the model caches are emptied, since its model was fetched through them.
    void TearDown() override {
        clearParticleEmitters();
        unit.reset();
        rig.reset();
        model_test::resetModelCaches();
        particleDefinitionsResetForTest();
        frameCounter = 0;
        ScriptTest::TearDown();
    }

    // Both matrices get the same value, so an expected position holds whichever of the two the
    // tested code reads.
    static void Place(CPhysObj& object, const Matrix4& m) {
        object.worldMatrix  = m;
        object.renderMatrix = m;
    }
    // True means that the line was accepted, not that it made something: lastspawn gives true and
    // spawns nothing. Tests count live emitters for that.
    static bool Run(const std::string& line, CBaseObject* on) { return consoleExecute(line.c_str(), on); }
    // The counter moves on before the update, so a unit drawn at frame 100 is one frame old after
    // a single call.
    static void Frame(float dt) {
        ++frameCounter;
        updateParticleEmitters(dt);
    }
    static std::vector<std::string> Names(const std::vector<CParticleEmitter*>& list) {
        std::vector<std::string> out;
        for (const CParticleEmitter* e : list) out.push_back(particleEmitterName(e));
        return out;
    }
    ModelNode* Node(const char* name) { return rig->FindNodeByHash(nameHash(name)); }
};

// The left matrix acts first: mul(turn, move) turns about the object's own origin and then moves
// it. Swapped, a quarter turn about Z would also swing the place (10, 20, 0) round to (-20, 10,
// 0).
Matrix4 mul(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    matMultiply(r, a, b);
    return r;
}

// The tolerance absorbs the rounding of the quarter turns, whose cosine is not exactly zero in
// floats.
void expectNear(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// ------------------------------------------------------------ node emitters

TEST_F(Pfx, BoneLineRidesTheNodeAndFinishesWithTheUnit) {
    ASSERT_TRUE(Run("pfx bone \"SmallSmoke FireBurnSmall\" bone_turret", unit.get()));
    // Copied by value, because the pointers are read again after the unit is gone. That works as
    // no update runs in between to remove the finishing emitters.
    const std::vector<CParticleEmitter*> made = liveParticleEmitters();
    ASSERT_EQ(Names(made), (std::vector<std::string>{"SmallSmoke", "FireBurnSmall"}));
    EXPECT_EQ(unit->attachCalls, 1);
    EXPECT_EQ(unit->attached, made) << "the object hears of both";
    EXPECT_TRUE(unit->emitters.empty()) << "the command's list is its own, not the object's";
    for (CParticleEmitter* e : made) {
        EXPECT_EQ(e->owner, unit.get());
        EXPECT_EQ(e->node, Node("bone_turret"));
        EXPECT_TRUE(e->nodeWorldSpace);
        EXPECT_FALSE(e->finishing);
    }
    // World space: an update puts the emitter on the node, and it moves on
    // with the unit.
    Frame(0.02f);
    for (CParticleEmitter* e : made) expectNear(e->position, {10.0f, 21.0f, 2.0f}, "on the node");
    Place(*unit, matTranslation({-5.0f, 0.0f, 3.0f}));
    Frame(0.02f);
    for (CParticleEmitter* e : made) expectNear(e->position, {-5.0f, 1.0f, 5.0f}, "moved with the unit");

    unit.reset();
    for (CParticleEmitter* e : made) {
        EXPECT_TRUE(e->finishing) << particleEmitterName(e);
        EXPECT_EQ(e->owner, nullptr);
        EXPECT_EQ(e->node, nullptr);
    }
}

TEST_F(Pfx, NodeLineArguments) {
    const Vec3 none = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        const char* line;
        int         made;
        bool        worldSpace;
        Vec3        offset;
        bool        camera;
    } cases[] = {
        {"bone", "pfx bone Sparks bone_turret", 1, true, none, false},
        {"any case", "pfx BONE Sparks bone_turret", 1, true, none, false},
        {"bonelocal", "pfx bonelocal Sparks bone_turret", 1, false, none, false},
        {"offset", "pfx bone Sparks bone_turret 1 2 3", 1, true, {1.0f, 2.0f, 3.0f}, false},
        {"offset and camera", "pfx bonelocal Sparks bone_turret 1 2 3 4 5 6 7", 1, false, {1.0f, 2.0f, 3.0f}, true},
        {"offset cut short: none", "pfx bone Sparks bone_turret 1 2", 1, true, none, false},
        {"camera cut short: none", "pfx bone Sparks bone_turret 1 2 3 4 5 6", 1, true, {1.0f, 2.0f, 3.0f}, false},
        {"two records, one unknown", "pfx bone \"Sparks NoSuchFx\" bone_barrel", 1, true, none, false},
        {"node the rig lacks", "pfx bone Sparks bone_wing", 0, true, none, false},
        {"no node", "pfx bone Sparks", 0, true, none, false},
        {"no record", "pfx bone NoSuchFx bone_turret", 0, true, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearParticleEmitters();
        unit->attachCalls = 0;
        Run(c.line, unit.get());
        // A fatal check, because the code below reads element 0 of the live list.
        ASSERT_EQ(liveSpawnedEmitters(), c.made);
        EXPECT_EQ(lastConsoleReport(), "") << "nothing is reported";
        if (c.made == 0) continue;
        CParticleEmitter* e = liveParticleEmitters()[0];
        EXPECT_EQ(e->nodeWorldSpace, c.worldSpace);
        expectNear(e->nodeOffset, c.offset, "offset");
        // Numbers after the node count in groups, three for the offset and four for the camera,
        // and a group cut short is dropped whole: 1 to 6 gives the offset (1, 2, 3) and no camera
        // flag, 1 to 7 adds the camera values 4 to 7.
        EXPECT_EQ((e->flags & kPfxCameraOffsets) != 0, c.camera);
        if (c.camera) {
            EXPECT_EQ(e->cameraOffsets[0], 4.0f);
            EXPECT_EQ(e->cameraOffsets[3], 7.0f);
        }
        EXPECT_EQ(unit->attachCalls, 1);
    }
}

TEST_F(Pfx, WorldSpaceOffsetRunsAlongTheNodeAxes) {
    // The node's quarter turn takes (1, 0, 0) to (0, 1, 0), so the expected Y is 20 for the unit,
    // 1 for the node and 1 for the offset, 22 in sum.
    Run("pfx bone Sparks bone_turret 1 0 0", unit.get());
    ASSERT_EQ(liveSpawnedEmitters(), 1);
    Frame(0.02f);
    // The turret node's first axis is the model's +Y.
    expectNear(liveParticleEmitters()[0]->position, {10.0f, 22.0f, 2.0f}, "one along the node's first axis");
}

// The "ifvis" forms accept a unit drawn 2 frames ago and refuse one drawn 3 frames ago. The plain
// forms ignore the age, as the 50-frame rows show.
TEST_F(Pfx, OnlyIfDrawnLately) {
    struct Case {
        const char* line;
        uint32_t    framesSinceDrawn;
        int         made;
    } cases[] = {
        {"pfx boneifvis Sparks bone_turret", 2, 1},
        {"pfx boneifvis Sparks bone_turret", 3, 0},
        {"pfx bonelocalifvis Sparks bone_turret", 2, 1},
        {"pfx bonelocalifvis Sparks bone_turret", 3, 0},
        {"pfx bonespawnifvis Sparks bone_turret", 0, 1},
        {"pfx bonespawnifvis Sparks bone_turret", 3, 0},
        {"pfx bone Sparks bone_turret", 50, 1},
        {"pfx bonespawn Sparks bone_turret", 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " drawn " + std::to_string(c.framesSinceDrawn) + " frames ago");
        clearParticleEmitters();
        unit->lastVisibleFrame = frameCounter - c.framesSinceDrawn;
        Run(c.line, unit.get());
        EXPECT_EQ(liveSpawnedEmitters(), c.made);
    }
}

// The node is used once, at the spawn, so the position is right before an update has run. Since
// the emitter keeps an owner but no node, the next update moves it to the object's origin.
TEST_F(Pfx, BoneSpawnPlacesAtTheNodeThenFollowsTheObject) {
    Place(*unit, mul(matRotationZ(90.0f), matTranslation({10.0f, 20.0f, 0.0f})));
    ASSERT_TRUE(Run("pfx bonespawn \"Sparks SmallSmoke\" bone_turret 2 0 0", unit.get()));
    ASSERT_EQ(liveSpawnedEmitters(), 2);
    // The node at (0, 1, 2) with the offset 2 along its first axis (+Y) is
    // (0, 3, 2) in the model; the unit turned a quarter about Z takes +Y
    // to -X.
    for (CParticleEmitter* e : liveParticleEmitters()) {
        // The unit's turn takes (0, 3, 2) to (-3, 0, 2), and adding (10, 20, 0) gives (7, 20, 2).
        expectNear(e->position, {7.0f, 20.0f, 2.0f}, "at the node");
        EXPECT_EQ(e->owner, unit.get());
        EXPECT_EQ(e->node, nullptr);
    }
    EXPECT_EQ(unit->attachCalls, 1);
    Frame(0.02f);
    for (CParticleEmitter* e : liveParticleEmitters()) expectNear(e->position, {10.0f, 20.0f, 0.0f}, "follows");

    clearParticleEmitters();
    // A missing node stops "bone" but not "bonespawn". The offset is dropped with the node:
    // applied along the turned unit's axes it would have given (10, 22, 0).
    Run("pfx bonespawn Sparks bone_wing 2 0 0", unit.get());
    ASSERT_EQ(liveSpawnedEmitters(), 1);
    expectNear(liveParticleEmitters()[0]->position, {10.0f, 20.0f, 0.0f}, "no such node: the object itself");
}

// ------------------------------------------------------------ free-standing

TEST_F(Pfx, WorldSpawnTurnsTheOffsetWithTheObject) {
    // Turned a quarter about X: the object's third axis is the world's -Y.
    Place(*unit, mul(matRotationX(90.0f), matTranslation({1.0f, 2.0f, 3.0f})));
    // In the first row the offset (0, 0, 2) turns to (0, -2, 0), so (1, 2, 3) becomes (1, 0, 3).
    // Without an object the numbers are the world point itself.
    struct Case {
        const char*  what;
        const char*  line;
        CBaseObject* on;
        Vec3         at;
    } cases[] = {
        {"2 along the third axis", "pfx worldspawn \"Sparks SmallSmoke\" 0 0 2", unit.get(), {1.0f, 0.0f, 3.0f}},
        {"no offset", "pfx worldspawn \"Sparks SmallSmoke\"", unit.get(), {1.0f, 2.0f, 3.0f}},
        {"no object: the point", "pfx worldspawn \"Sparks SmallSmoke\" 4 5 6", nullptr, {4.0f, 5.0f, 6.0f}},
        {"no object, no point: the origin", "pfx worldspawn \"Sparks SmallSmoke\"", nullptr, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearParticleEmitters();
        Run(c.line, c.on);
        ASSERT_EQ(liveSpawnedEmitters(), 2);
        for (CParticleEmitter* e : liveParticleEmitters()) {
            expectNear(e->position, c.at, "placed");
            EXPECT_EQ(e->owner, nullptr) << "free-standing";
            // A null owner alone does not mean finished: a detached emitter has both marks, a
            // free-standing one just the null owner.
            EXPECT_FALSE(e->finishing);
        }
    }
    EXPECT_EQ(unit->attachCalls, 0);
    clearParticleEmitters();
    Run("pfx worldspawn", unit.get());
    EXPECT_EQ(liveSpawnedEmitters(), 0);
}

// ------------------------------------------------------------ detaching

TEST_F(Pfx, RemoveDetachesByPatternOrAll) {
    CRigged other;
    for (const char* line : {"pfx bone \"SmallSmoke SmokeBig FireBurnSmall\" bone_turret",
                             "pfx bonespawn Sparks bone_turret"})
        Run(line, unit.get());
    Run("pfx bone SmallSmoke bone_turret", &other);   // no rig: nothing
    // The spawn function fills the caller's list without needing a rig, which gives the other
    // object one emitter. With three and one on the unit that makes the five live ones.
    CEmitterList others;
    spawnParticleEmitters(others, "SmallSmoke", &other, 0, nullptr);
    ASSERT_EQ(liveSpawnedEmitters(), 5);
    const std::vector<CParticleEmitter*> all = liveParticleEmitters();

    // A pattern must fit the name from its start to its end: "Small*" takes SmallSmoke but not
    // FireBurnSmall, and "smoke*" takes SmokeBig but not SmallSmoke.
    struct Case {
        const char*              line;
        std::vector<std::string> detached;   // of the unit's, in live-list order
    } cases[] = {
        {"pfx remove Small*", {"SmallSmoke"}},
        {"pfx remove smoke*", {"SmokeBig"}},            // any case
        {"pfx remove *Big", {"SmokeBig"}},
        {"pfx remove Sparks", {"Sparks"}},
        {"pfx remove", {"SmallSmoke", "SmokeBig", "FireBurnSmall", "Sparks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The case before left its emitters finishing and without an owner. They are still live
        // because no update runs in this test, so their saved pointers can be used again.
        for (CParticleEmitter* e : all) {   // every emitter back on its owner
            if (e == others[0]) continue;
            e->SetOwner(unit.get());
            e->finishing = false;
        }
        unit->detached.clear();
        Run(c.line, unit.get());
        EXPECT_EQ(Names(unit->detached), c.detached);
        for (CParticleEmitter* e : unit->detached) {
            EXPECT_TRUE(e->finishing);
            EXPECT_EQ(e->owner, nullptr);
            EXPECT_EQ(e->node, nullptr);
            EXPECT_FALSE(e->nodeWorldSpace);
        }
        EXPECT_EQ(others[0]->owner, &other) << "another object's emitter stays";
        EXPECT_FALSE(others[0]->finishing);
    }
    EXPECT_EQ(lastConsoleReport(), "");
    unit->detached.clear();
    Run("pfx remove", nullptr);
    EXPECT_TRUE(unit->detached.empty()) << "no object: nothing";
}

TEST_F(Pfx, DetachedEmittersLeaveTheObjectsLists) {
    CEmitterList list;
    spawnParticleEmitters(list, "SmallSmoke Sparks", unit.get(), 0, nullptr);
    ASSERT_EQ(list.size(), 2u);
    // Spawning filled the local list alone, so the emitters are attached by hand to give the
    // unit's list something to lose.
    for (CParticleEmitter* e : list) unit->AttachEmitter(e);
    detachParticleEmittersMatching(unit.get(), "Sparks");
    EXPECT_EQ(unit->emitters, (std::vector<CParticleEmitter*>{list[0]}));
    // No owner names no emitter: free-standing ones (owned by nobody) go on.
    CEmitterList free;
    spawnParticleEmitters(free, "Sparks", nullptr, 0, nullptr);
    // Free-standing emitters have a null owner too, so simply comparing owners would end them
    // here. Both functions must take null as naming nothing.
    detachParticleEmitters(nullptr);
    detachParticleEmittersMatching(nullptr, "*");
    ASSERT_EQ(free.size(), 1u);
    EXPECT_FALSE(free[0]->finishing);

    detachParticleEmitters(unit.get());
    EXPECT_TRUE(unit->emitters.empty());
    for (CParticleEmitter* e : list) {
        EXPECT_TRUE(e->finishing);
        EXPECT_EQ(e->owner, nullptr);
    }
    // Detached, the emitters outlive the object without a way back to it,
    // and go at the next update (finishing, nothing alive).
    unit.reset();
    // This update removes the two finishing emitters, so the pointers in the local list must not
    // be read past this line.
    Frame(0.02f);
    EXPECT_EQ(liveParticleEmitters(), free);
}

// ------------------------------------------------------------ the command itself

TEST_F(Pfx, SubCommandTableAndReports) {
    const CConsoleEntry* entry = consoleFindWord("pfx");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->levelBound) << "its pending lines go with the level";

    EXPECT_TRUE(Run("pfx lastspawn", unit.get()));
    EXPECT_TRUE(Run("pfx LastSpawn extra words", nullptr));
    EXPECT_EQ(lastConsoleReport(), "") << "lastspawn is accepted silently";
    EXPECT_EQ(liveSpawnedEmitters(), 0);

    Run("pfx explode Sparks bone_turret", unit.get());
    // The message quotes the sub-command as typed, and shows empty brackets when none was given.
    // Searching for a part of it leaves the start of the text open.
    EXPECT_NE(lastConsoleReport().find(" - unknown Arg [1], [explode]"), std::string::npos) << lastConsoleReport();
    clearConsoleReports();
    Run("pfx", unit.get());
    EXPECT_NE(lastConsoleReport().find(" - unknown Arg [1], []"), std::string::npos) << lastConsoleReport();
    EXPECT_EQ(liveSpawnedEmitters(), 0);

    // A context that is not a placed object runs no node line.
    CBaseObject plain;
    clearConsoleReports();
    Run("pfx bone Sparks bone_turret", &plain);
    Run("pfx remove", &plain);
    EXPECT_EQ(liveSpawnedEmitters(), 0);
    EXPECT_EQ(lastConsoleReport(), "");
}

TEST_F(Pfx, SpawnOptionsAndSuffix) {
    CEmitterList list;
    // The suffix goes on a name before it is looked up: Small becomes SmallSmoke, which exists,
    // while Sparks becomes SparksSmoke, which does not.
    spawnParticleEmitters(list, "Small,Sparks \"x\"", unit.get(), kSpawnEmittersStayPut, "Smoke");
    ASSERT_EQ(Names(list), (std::vector<std::string>{"SmallSmoke"})) << "suffixed; short and unknown names skipped";
    EXPECT_NE(list[0]->flags & kEmitterNoFollowOwner, 0u);
    EXPECT_EQ(list[0]->owner, unit.get());

    CEmitterList byHash;
    // The zero and the unknown hash are passed over, leaving one emitter from three entries.
    spawnParticleEmittersByHash(byHash, {nameHash("Sparks"), 0u, nameHash("NoSuchFx")}, nullptr, 0);
    ASSERT_EQ(Names(byHash), (std::vector<std::string>{"Sparks"}));
    EXPECT_EQ(byHash[0]->flags & kEmitterNoFollowOwner, 0u);
    EXPECT_FALSE(byHash[0]->finishing) << "no owner: free-standing, not finished";

    setSessionFlags(kSessionSkipping);
    CEmitterList refused;
    spawnParticleEmitters(refused, "Sparks", unit.get(), 0, nullptr);
    EXPECT_TRUE(refused.empty()) << "nothing while frames are skipped";
    // The flags are global, so they are put back for tests that do not use this fixture.
    setSessionFlags(0);
}

}  // namespace
