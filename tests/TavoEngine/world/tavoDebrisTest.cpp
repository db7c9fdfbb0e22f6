// Debris pieces: lifetime and deletion, lists and switches set at
// construction, contacts never reaching a piece, the rest decal, sinking and
// drawing, and harvesting with StepReclaim.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoDebris.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "tests/support/decalFixtures.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "worldTestObjects.h"
#include "tests/support/particleFixtures.h"

namespace {

using world_test::log;
using world_test::note;

// A piece that notes its deletion.
class CLoggedPiece : public CPhysObjSimple {
public:
    CLoggedPiece(float scale, float lifetime, bool secondary, float reclaim)
        : CPhysObjSimple(scale, lifetime, secondary, reclaim) {}
    // The world frees the piece during a tick, after which its pointer must not be followed. The
    // log entry outlives it and can still be asked.
    ~CLoggedPiece() override { note("delete piece"); }
};

// Looks for the exact text that ~CLoggedPiece notes, so the two strings must change together.
bool deleted() {
    for (const std::string& e : log().events)
        if (e == "delete piece") return true;
    return false;
}

// Compares addresses and reads nothing through the pointer, because the construction test asks
// again after deleting the piece.
bool isReclaimable(const CPhysObjSimple* piece) {
    for (const CPhysObjSimple* p : reclaimableObjects())
        if (p == piece) return true;
    return false;
}

class DebrisTest : public world_test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        decalsResetForTest();
        useTestParticleRecords();
    }
    // The decal types "mark" and "scorch" (hashes `kMark` and `kScorch`).
    static void LoadDecals() {
        // The pack goes up before the types are loaded. TearDown takes both away again.
        test_packs::mountMembers({decal_test::kMaterialMember}, "debrisDecals");
        decal_test::loadTypes(decal_test::block("mark", "") + decal_test::block("scorch", ""));
    }
    // Covers what single tests set up on their own, such as the packs of LoadDecals and of the
    // drawing test, so that no cached material is carried into the next test.
    void TearDown() override {
        WorldTest::TearDown();
        useTestParticleRecords();
        decalsResetForTest();
        clearMaterialCache();
        unmountAllPacks();
    }

    // One tick as the world runs it: the deletion pass, then the updates.
    static void Tick(float dt) {
        // The order matters to the lifetime test: a piece killed in the update of step 4 first
        // meets the deletion pass in step 5, and is deleted by the pass of step 7.
        ++stepCounter;
        worldDeleteDeferred();
        worldUpdateObjects(dt);
    }
};

// ---------------------------------------------------------------------------
// Lifetime

TEST_F(DebrisTest, LifetimeEndKillsThePieceAndItIsDeletedThreeStepsLater) {
    // On the heap, because the world's deletion pass deletes it. Four ticks of 0.5 use up the
    // lifetime of 2 exactly, with no rounding.
    auto* piece = new CLoggedPiece(1.0f, 2.0f, false, 0.0f);
    uint32_t killedAt = 0;
    for (int tick = 1; tick <= 4; ++tick) {
        EXPECT_FALSE(piece->IsDead()) << "tick " << tick;
        Tick(0.5f);
    }
    // The update at which the lifetime reached exactly 0 killed and queued it.
    ASSERT_TRUE(piece->IsDead());
    // Kept in a local, since the piece is gone when the last check needs it.
    killedAt = piece->deathStep;
    EXPECT_EQ(killedAt, 4u);
    EXPECT_EQ(pendingDeleteCount(), 1);

    Tick(0.5f);
    Tick(0.5f);
    EXPECT_FALSE(deleted()) << "two steps after its death";
    Tick(0.5f);
    EXPECT_TRUE(deleted()) << "three steps after its death";
    EXPECT_EQ(stepCounter, killedAt + 3);
}

// ---------------------------------------------------------------------------
// Construction

TEST_F(DebrisTest, ConstructionListsSwitchesAndReclaimList) {
    struct Case {
        const char* name;
        bool        secondary;
        float       reclaim;
        EObjectList updateList;
        float       reclaimValue;
        bool        reclaimable;
    };
    // In the third case the same 50 is passed in, but a secondary piece stores 0 and stays off the
    // reclaim list.
    const Case cases[] = {
        {"simulated with a reclaim value", false, 50.0f, kListUpdate, 50.0f, true},
        {"simulated without", false, 0.0f, kListUpdate, 0.0f, false},
        {"cosmetic pieces are never reclaimable", true, 50.0f, kListUpdate2, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before construction, so the check at the end works whatever the list already
        // holds.
        const int listed = objectList(c.updateList).Count();
        auto* piece = new CPhysObjSimple(2.0f, 5.0f, c.secondary, c.reclaim);
        EXPECT_TRUE(objectList(c.updateList).Contains(piece));
        EXPECT_FALSE(objectList(kListEarlyUpdate).Contains(piece));
        EXPECT_EQ(piece->IsSecondary(), c.secondary);
        // Comparing with the mask demands both bits. A test for non-zero would pass with one of
        // them.
        EXPECT_EQ(piece->flags & 0x18000000u, 0x18000000u);
        EXPECT_EQ(piece->reclaimValue, c.reclaimValue);
        EXPECT_EQ(isReclaimable(piece), c.reclaimable);
        EXPECT_EQ(piece->GetKind(), 1);
        EXPECT_STREQ(piece->GetTypeName(), "PhysObj_Simple");
        EXPECT_FLOAT_EQ(piece->GetAimHeight(), 0.5f);
        EXPECT_FLOAT_EQ(piece->scale.z, 2.0f);
        // Deleted directly, without the deferred queue, so the destructor itself has to take the
        // piece off the update and reclaim lists.
        delete piece;
        EXPECT_FALSE(isReclaimable(piece));
        EXPECT_EQ(objectList(c.updateList).Count(), listed);
    }
}

// Both contact switches are set, so the game's contact callbacks never reach
// a piece: a terrain contact neither ends its life nor lays a decal, even
// with die-on-impact and a certain decal.
TEST_F(DebrisTest, ContactsNeverReachAPiece) {
    LoadDecals();
    CPhysObjSimple piece(1.0f, 5.0f, false, 0.0f);
    // With these three settings a contact that did get through would be sure to show, both in the
    // lifetime and as a decal.
    piece.dieOnTerrainContact = true;
    piece.terrainDecalChance  = 100;
    piece.terrainDecalType    = nameHashNoCase("mark");
    world_test::CTestObj ground("ground");
    ground.flags |= kObjTerrain;
    log().velocity = {3.0f, 0.0f, 0.0f};

    // A record names its two objects in either order, so the piece is tried in both places. The
    // casts give the two branches of the conditional a common type.
    for (bool pieceFirst : {true, false}) {
        PhysContactRecord record;
        record.objectA = pieceFirst ? static_cast<CPhysObj*>(&piece) : &ground;
        record.objectB = pieceFirst ? static_cast<CPhysObj*>(&ground) : &piece;
        physContactBeginToObjects(&record);
        physContactToObjects(&record, 0);
    }
    EXPECT_FLOAT_EQ(piece.lifetime, 5.0f);
    EXPECT_EQ(decal_test::live("mark"), 0u);

    // What the override would do if it were reached.
    piece.OnContactBegin(&ground, nullptr, nullptr);
    EXPECT_FLOAT_EQ(piece.lifetime, 0.0f);
    ASSERT_EQ(decal_test::live("mark"), 1u);
    EXPECT_FLOAT_EQ(decal_test::type("mark")->instances[0]->orientation, 270.0f);   // heading of +X
}

// ---------------------------------------------------------------------------
// Rest decal, sinking and drawing

TEST_F(DebrisTest, RestDecalOncePerRest) {
    LoadDecals();
    // The 11 updates take 2.75 s, far less than this lifetime, so the piece can neither die nor
    // start to sink meanwhile.
    auto* piece = new CPhysObjSimple(1.0f, 100.0f, false, 0.0f);
    piece->restDecalType = nameHashNoCase("scorch");
    piece->SetWorldMatrix(matTranslation({1.0f, 2.0f, 3.0f}));
    struct Step {
        float  velocity;
        size_t decals;     // after this update
    };
    // Updates are 0.25 s apart, so three make 0.75 s and the fourth, at 1.0 s, is the first past
    // 0.8 s. A speed of 0.2 counts as rest and 0.5 does not. The bounce starts the time from zero,
    // so the second decal again needs four updates.
    const Step steps[] = {
        {0.2f, 0}, {0.2f, 0}, {0.2f, 0}, {0.2f, 1},   // 0.8 s at rest: one decal
        {0.2f, 1}, {0.2f, 1},                          // still resting: no more
        {0.5f, 1},                                     // a bounce
        {0.2f, 1}, {0.2f, 1}, {0.2f, 1}, {0.2f, 2},   // at rest again: one more
    };
    int i = 0;
    for (const Step& s : steps) {
        // Set before the tick, because the update reads the velocity from the log.
        log().velocity = {s.velocity, 0.0f, 0.0f};
        Tick(0.25f);
        EXPECT_EQ(decal_test::live("scorch"), s.decals) << "update " << i++;
    }
    // Guards the access to the first instance below.
    ASSERT_FALSE(decal_test::live("scorch") == 0);
    EXPECT_FLOAT_EQ(decal_test::type("scorch")->instances[0]->position.z, 3.0f);
    destroyPlacedObject(piece);
}

TEST_F(DebrisTest, SinkingAndDrawing) {
    // A piece's model and material as the frame log shows them.
    unmountAllPacks();
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    test_packs::Members members = drawn_models::meshMaterialMembers({"mat_Debris"});
    members.push_back({"data/meshes/debris.amf", model_test::amf("box - 0.5 0.5 0.5\n")});
    test_packs::mountMembers(members, "debris");
    reloadShaders();
    CModel& model = *getModel("debris.amf");
    // Set by hand to differ from the 3.0 that a piece without a model reports, so the two sources
    // cannot be confused.
    model.radius = 2.5f;
    CMaterial& material = *getMaterial("mat_Debris");
    renderer::frame();
    CPhysObjSimple piece(2.0f, 2.0f, false, 0.0f);
    EXPECT_FLOAT_EQ(piece.GetBoundingRadius(), 3.0f);
    // Multiplied into the scale of 2 per axis, which gives 2, 2 and 1 on the diagonal of the drawn
    // matrix.
    piece.secondScale  = {1.0f, 1.0f, 0.5f};
    piece.sinkTime     = 1.0f;
    piece.sinkDistance = 0.9f;

    const Matrix4 at = matTranslation({4.0f, 5.0f, 6.0f});
    // Render returns true even when there is nothing to draw, so the empty frame below is the real
    // check.
    EXPECT_TRUE(piece.Render(&at));
    EXPECT_TRUE(piece.Render(&at));
    EXPECT_TRUE(drawn_models::closeFrame().empty()) << "no model, no material";

    piece.SetModel(&model);
    EXPECT_EQ(piece.modelInstance, nullptr) << "a rigid model has no instance";
    // The model's radius comes back as it is, not multiplied by the piece's scale of 2.
    EXPECT_FLOAT_EQ(piece.GetBoundingRadius(), 2.5f);
    piece.material = &material;

    // Sinking takes up the last second: with 0.5 s left, half of the distance 0.9 is 0.45. At
    // exactly 1.0 s it has not begun.
    const float sinks[] = {0.0f, 0.0f, 0.45f};   // lifetime 1.5, 1.0 (not below), 0.5
    for (float expected : sinks) {
        piece.Update(0.5f);
        EXPECT_FLOAT_EQ(piece.currentSink, expected);
    }
    ASSERT_TRUE(piece.Render(&at));
    const std::vector<drawn_models::CDrawnPart> parts = drawn_models::closeFrame();
    const std::vector<drawn_models::CDrawnPart> drawn = drawn_models::partsOf(parts, &model);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].materialPlace(), 0) << "its material";
    EXPECT_EQ(drawn[0].view, 2) << "no draw flags";
    EXPECT_EQ(drawn_models::inView(parts, 1).size(), 1u) << "and its shadow";
    const Matrix4& m = drawn[0].transform();
    EXPECT_FLOAT_EQ(m.m[0], 2.0f);
    EXPECT_FLOAT_EQ(m.m[5], 2.0f);
    EXPECT_FLOAT_EQ(m.m[10], 1.0f);
    EXPECT_FLOAT_EQ(m.m[12], 4.0f);
    // The sink is taken off the world height unscaled. With the z scale of 0.5 applied it would be
    // 0.225.
    EXPECT_FLOAT_EQ(m.m[14], 6.0f - 0.45f);
    // The piece lives until the end of the function, so it has to let go of the model before the
    // caches are reset.
    piece.SetModel(nullptr);
    model_test::resetModelCaches();
}

// ---------------------------------------------------------------------------
// Reclaim

TEST_F(DebrisTest, StepReclaimRunsOnEveryFourthStepOnly) {
    CPhysObjSimple piece(1.0f, 10.0f, false, 50.0f);
    // Reclaiming is set up by hand: the time left starts at the full duration.
    piece.reclaimTimeLeft = piece.reclaimDuration = 2.0f;
    float carry = 0.0f;
    for (uint32_t step = 1; step <= 3; ++step) {
        stepCounter = step;
        const ReclaimStep r = piece.StepReclaim(35.0f, &carry);
        EXPECT_EQ(r.amount, 0.0f);
        EXPECT_FALSE(r.finished);
        EXPECT_EQ(piece.reclaimed, 0.0f);
        EXPECT_EQ(carry, 0.0f);
        // On steps 1 to 3 the clock stands still as well, so the calls in between cost no reclaim
        // time.
        EXPECT_EQ(piece.reclaimTimeLeft, 2.0f);
    }
    stepCounter = 4;
    piece.StepReclaim(35.0f, &carry);
    EXPECT_FLOAT_EQ(piece.reclaimed, 1.25f);
    EXPECT_FLOAT_EQ(carry, 1.25f);
    // One advancing call uses up four steps of 1/60 s, standing in for the three that did nothing.
    EXPECT_FLOAT_EQ(piece.reclaimTimeLeft, 2.0f - 4.0f / 60.0f);
}

// Value 50, duration 2, rate 35: every advancing call adds
// (4/60) / 2 x 50 x 0.75 = 1.25 to the total and to the carry; when the time
// runs out the rest of the value and the carry are paid, and sinking starts.
TEST_F(DebrisTest, StepReclaimUntilFinished) {
    CPhysObjSimple piece(1.0f, 10.0f, false, 50.0f);
    // Shorter than the lifetime of 10, so the jump to 1.5 at the finish can be seen.
    piece.sinkTime = 1.5f;
    piece.reclaimTimeLeft = piece.reclaimDuration = 2.0f;
    float carry = 0.0f;
    ReclaimStep last;
    int calls = 0;
    // Going up in fours makes every call an advancing one. The limit of 100 ends the loop if the
    // reclaim never finishes.
    for (stepCounter = 4; calls < 100; stepCounter += 4) {
        const float before = piece.reclaimed;
        const float carryBefore = carry;
        last = piece.StepReclaim(35.0f, &carry);
        ++calls;
        if (last.finished) {
            // The carry grows in step with the total and never reaches 100 here, so the rest and
            // the carry add up to the full 50.
            EXPECT_FLOAT_EQ(last.amount, 50.0f - before + carryBefore);
            break;
        }
        EXPECT_EQ(last.amount, 0.0f);
        EXPECT_NEAR(piece.reclaimed - before, 1.25f, 1e-4f);
        EXPECT_NEAR(carry - carryBefore, 1.25f, 1e-4f);
    }
    ASSERT_TRUE(last.finished);
    // 2 / (4/60) is 30. Rounding in the repeated subtraction may move the end by one call.
    EXPECT_NEAR(calls, 30, 1);                 // 2 s of reclaim time, 4/60 s a call
    EXPECT_EQ(carry, 0.0f);
    EXPECT_TRUE(piece.reclaimFinished);
    EXPECT_FLOAT_EQ(piece.lifetime, 1.5f) << "sinking starts at once";

    // The break skipped the loop's own increment. Moving to another multiple of four makes sure
    // that the finished flag, and not the step, is what stops this call.
    stepCounter += 4;
    const ReclaimStep after = piece.StepReclaim(35.0f, &carry);
    EXPECT_EQ(after.amount, 0.0f);
    EXPECT_FALSE(after.finished);
}

TEST_F(DebrisTest, StepReclaimPaysTheCarryInHundreds) {
    // 22.5 a call: the fifth call takes the carry to 112.5 and pays 100.
    CPhysObjSimple piece(1.0f, 10.0f, false, 900.0f);
    // (4/60) / 2 x 900 x 0.75 gives the 22.5 of each call.
    piece.reclaimTimeLeft = piece.reclaimDuration = 2.0f;
    float carry = 0.0f;
    std::vector<float> amounts;
    for (stepCounter = 4; stepCounter <= 24; stepCounter += 4)
        amounts.push_back(piece.StepReclaim(35.0f, &carry).amount);
    EXPECT_EQ(amounts, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f}));
    // The payment leaves 12.5 in the carry, and the sixth call adds 22.5.
    EXPECT_NEAR(carry, 35.0f, 1e-3f);
}

TEST_F(DebrisTest, StepReclaimShowsDotsWhenSeen) {
    CPhysObjSimple piece(1.0f, 10.0f, false, 50.0f);
    piece.reclaimTimeLeft = piece.reclaimDuration = 2.0f;
    float carry = 0.0f;
    frameCounter = 100;
    struct Case {
        uint32_t step;
        uint32_t lastSeen;
        int      emitters;
    };
    // All three steps are multiples of four, so the reclaim advances in each and only the dots
    // differ. Steps 20 and 32 fail one condition apiece and meet the other.
    const Case cases[] = {
        {16, 100, 1},   // seen, a multiple of 16
        {20, 100, 0},   // not a multiple of 16
        {32, 90, 0},    // not seen within two frames
    };
    for (const Case& c : cases) {
        // Starts each case with fresh records, so emitters of the case before are not counted.
        useTestParticleRecords();
        stepCounter = c.step;
        piece.lastVisibleFrame = c.lastSeen;
        piece.StepReclaim(35.0f, &carry);
        EXPECT_EQ(liveSpawnedEmitters(), c.emitters) << "step " << c.step;
    }
}

}  // namespace
